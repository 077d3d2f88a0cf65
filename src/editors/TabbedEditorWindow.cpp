/*
 * Makes one tab per page row over pages that are all created up front and hidden, and sizes the
 * window once to fit the largest page below the tab bar. ShowEditor and tab clicks both end in
 * ShowPage. ShowPage hides the shown page, moves the bar's selection with its signals blocked,
 * then loads and shows the new page. m_nShown starts at -1, so the first ShowEditor always
 * switches.
 */
#include "editors/TabbedEditorWindow.h"

#include "app/EditorRequest.h"
#include "editors/EditorPage.h"
#include "editors/EditorWindows.h"

#include <QSignalBlocker>
#include <QTabBar>

#include <algorithm>

namespace {
// Pages stand at the tab control's client rectangle moved down by this much.
constexpr int kPageDrop = 20;
} // namespace

CTabbedEditorWindow::CTabbedEditorWindow(CDevicePanel& panel, const EditorWindowRow& row,
                                         EditorRequest& request)
    : CEditorWindow(panel, row, request)
{
    m_tabs = new QTabBar(this);
    m_tabs->setDrawBase(true);
    QSize size(0, 0);
    for (int i = 0; i < row.pageCount; ++i) {
        const EditorPageRow& pageRow = *row.pages[static_cast<size_t>(i)];
        m_tabs->addTab(
            QString::fromUtf8(pageRow.tab.data(), static_cast<qsizetype>(pageRow.tab.size())));
        CEditorPage* page = MakeEditorPage(panel, request, pageRow, this).release();
        // Pages sit 2 px under the 20-px bar, and the window height set below adds the same 22 px.
        page->move(0, kPageDrop + 2);
        page->hide();
        m_pages.push_back(page);
        size = size.expandedTo(page->size());
    }
    const int width = std::max(size.width(), m_tabs->sizeHint().width());
    m_tabs->setGeometry(0, 0, width, kPageDrop);
    setFixedSize(width, size.height() + kPageDrop + 2);
    // Connected only after every tab is added, since adding the first tab makes the bar emit
    // currentChanged.
    connect(m_tabs, &QTabBar::currentChanged, this, &CTabbedEditorWindow::OnTabChanged);
}

CEditorPage* CTabbedEditorWindow::Page(int index) const
{
    return index >= 0 && index < static_cast<int>(m_pages.size())
               ? m_pages[static_cast<size_t>(index)]
               : nullptr;
}

void CTabbedEditorWindow::ShowEditor()
{
    SetDeviceCaption();
    // A request for page 5 in a four-page window shows page 3. When the chosen page is already
    // shown, it is only reloaded.
    const int page = std::clamp(Request().m_nPage, 0, static_cast<int>(m_pages.size()) - 1);
    if (page != m_nShown) {
        ShowPage(page);
    } else if (CEditorPage* shown = Page(m_nShown)) {
        shown->Load();
    }
}

void CTabbedEditorWindow::OnTabChanged(int index)
{
    // Written back so that a later ShowEditor keeps the tab the operator picked.
    Request().m_nPage = index;
    ShowPage(index);
}

void CTabbedEditorWindow::ShowPage(int index)
{
    if (CEditorPage* shown = Page(m_nShown)) shown->hide();
    m_nShown = index;
    {
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    if (CEditorPage* page = Page(index)) {
        page->Load();
        page->show();
    }
}
