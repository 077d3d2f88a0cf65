#pragma once
#include "app/DocTemplate.h"

#include <QIcon>

#include <array>
#include <memory>
#include <vector>

class CMainFrame;

// The application: the skin, the five document templates, the main frame with the start page,
// the icon, "MusicFile"; and at the end the skin stopped again.
class CTarnQZLinkApp
{
public:
    CTarnQZLinkApp();
    ~CTarnQZLinkApp();

    // Start-up; false ends the program. The command line is not read here: whatever it holds,
    // the start page opens.
    bool InitInstance();
    // Shutdown: stops the skin.
    void ExitInstance();

    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    const CDocTemplate* StartTemplate() const { return m_pStartTemplate; }
    const CDocTemplate* PanelTemplate(int modelIndex) const;
    // The templates in the order they were registered.
    const std::vector<std::unique_ptr<CDocTemplate>>& Templates() const { return m_templates; }
    const QIcon& Icon() const { return m_hIcon; }

    void OnAppAbout();

private:
    void RegisterTemplates();

    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    const CDocTemplate* m_pStartTemplate = nullptr;
    std::array<const CDocTemplate*, 4> m_pPanelTemplate{};
    std::unique_ptr<CMainFrame> m_pMainFrame;
    QIcon m_hIcon;
    bool m_bSkinStarted = false;
};

// The program's title: "VRK".
extern const char* const g_strAppTitle;
