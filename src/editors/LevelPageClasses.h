#pragma once
#include "editors/DelayPage.h"
#include "editors/GainPage.h"
#include "editors/LimiterPage.h"
#include "editors/MixerPage.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

// The named gain, delay, limiter and mixer pages: each picks its row of the editor table and
// behaves as its kind.

// The row of the page class with this name (the first gain page's row for an unknown name).
const EditorPageRow& PageRowNamed(std::string_view className);

// A class name as a template argument.
template <size_t N> struct PageName
{
    char text[N]{};
    constexpr PageName(const char (&name)[N]) { std::copy_n(name, N, text); }
    constexpr std::string_view View() const { return {text, N - 1}; }
};

template <class Page, PageName Name> class CNamedPage : public Page
{
public:
    CNamedPage(CDevicePanel& panel, EditorRequest& request, QWidget* parent = nullptr)
        : Page(panel, request, PageRowNamed(Name.View()), parent)
    {}
};

using CDsp24GainDlg = CNamedPage<CGainPage, "CDsp24GainDlg">;
using CDsp36InGainDlg = CNamedPage<CGainPage, "CDsp36InGainDlg">;
using C48InGainDlg = CNamedPage<CGainPage, "C48InGainDlg">;
using CDsp24OutGainDlg = CNamedPage<CGainPage, "CDsp24OutGainDlg">;
using CDsp26OutGainDlg = CNamedPage<CGainPage, "CDsp26OutGainDlg">;
using CDsp48OutGainDlg = CNamedPage<CGainPage, "CDsp48OutGainDlg">;

using CDsp24DelayDlg = CNamedPage<CDelayPage, "CDsp24DelayDlg">;
using CDsp36InDelayDlg = CNamedPage<CDelayPage, "CDsp36InDelayDlg">;
using CDsp48InDelayDlg = CNamedPage<CDelayPage, "CDsp48InDelayDlg">;
using CDsp24OutDelayDlg = CNamedPage<CDelayPage, "CDsp24OutDelayDlg">;
using CDsp26OutDelayDlg = CNamedPage<CDelayPage, "CDsp26OutDelayDlg">;
using CDsp48OutDelayDlg = CNamedPage<CDelayPage, "CDsp48OutDelayDlg">;

using CDsp24LimitDlg = CNamedPage<CLimiterPage, "CDsp24LimitDlg">;
using CDsp26OutLimitDlg = CNamedPage<CLimiterPage, "CDsp26OutLimitDlg">;
using CDsp48OutLimtDlg = CNamedPage<CLimiterPage, "CDsp48OutLimtDlg">;

using CDsp24MixerDlg = CNamedPage<CMixerPage, "CDsp24MixerDlg">;
using CDsp26MixerDlg = CNamedPage<CMixerPage, "CDsp26MixerDlg">;
using CDsp36MixerDlg = CNamedPage<CMixerPage, "CDsp36MixerDlg">;
using CDsp48OutMixerDlg = CNamedPage<CMixerPage, "CDsp48OutMixerDlg">;
