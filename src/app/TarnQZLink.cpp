/*
 * Brings the application up and takes it down. InitInstance starts the skin, registers one start
 * template and four panel templates, builds the main frame wired to them, restores the frame's
 * last geometry and opens the start page maximised. ExitInstance saves the geometry, destroys the
 * frame and stops the skin. The destructor calls ExitInstance too; after a first call the frame is
 * gone and the flag is false, so a second call saves and stops nothing.
 */
#include "app/TarnQZLink.h"

#include "app/AboutDlg.h"
#include "app/Commands.h"
#include "app/MainFrm.h"
#include "app/PanelFactory.h"
#include "app/TarnQZLinkView.h"
#include "device/Settings.h"
#include "link/Trace.h"
#include "platform/Skin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

const char* const g_strAppTitle = "VRK";

namespace {

void ExpectOne(int result, const char* what)
{
    // The skin's results are diagnostics only; start-up goes on the same way.
    if (result != 1) Trace(std::string("skin: ") + what + " returned " + std::to_string(result));
}

} // namespace

CTarnQZLinkApp::CTarnQZLinkApp() = default;

CTarnQZLinkApp::~CTarnQZLinkApp()
{
    ExitInstance();
}

const CDocTemplate* CTarnQZLinkApp::PanelTemplate(int modelIndex) const
{
    // Indexes outside 0 to 3 give null instead of reading past the array.
    return modelIndex >= 0 && modelIndex < 4 ? m_pPanelTemplate[modelIndex] : nullptr;
}

void CTarnQZLinkApp::RegisterTemplates()
{
    // The start template goes first, with -1 as its model. Models 0 to 3 follow, so Templates()
    // lists five in that order.
    m_templates.push_back(std::make_unique<CDocTemplate>(
        IDR_MAINFRAME, -1, QStringLiteral("CTarnQZLinkView"),
        [](QWidget* parent) { return new CTarnQZLinkView(parent); }));
    m_pStartTemplate = m_templates.back().get();
    for (int model = 0; model < 4; ++model) {
        // model is captured by value, so each factory keeps its own index.
        m_templates.push_back(std::make_unique<CDocTemplate>(
            IDR_PANEL, model, PanelViewClass(model),
            [model](QWidget* parent) { return CreatePanelView(model, parent); }));
        m_pPanelTemplate[model] = m_templates.back().get();
    }
}

bool CTarnQZLinkApp::InitInstance()
{
    ExpectOne(SkinStart(), "start");
    // Set whatever SkinStart returned, so ExitInstance stops the skin even after a reported
    // failure.
    m_bSkinStarted = true;
    ExpectOne(SkinLoadFile("xpsteel.smf"), "load xpsteel.smf");
    QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QCoreApplication::setApplicationName(QString::fromLatin1(g_strAppTitle));

    RegisterTemplates();

    m_pMainFrame = std::make_unique<CMainFrame>();
    m_pMainFrame->setWindowTitle(QString::fromLatin1(g_strAppTitle));
    // The callback captures this, so the frame must not outlive the application; ExitInstance
    // resets the frame before the application goes.
    m_pMainFrame->panelTemplate = [this](int model) { return PanelTemplate(model); };
    m_pMainFrame->onAbout = [this] { OnAppAbout(); };
    ExpectOne(SkinMainWindow(m_pMainFrame.get(), "MainFrame"), "skin main window");
    ExpectOne(SkinDialogs("Dialog"), "skin dialogs");

    // The place and size the frame had when the program last ended, if it did.
    if (const QByteArray geometry = CSettings().MainGeometry(); !geometry.isEmpty())
        m_pMainFrame->restoreGeometry(geometry);
    QMdiSubWindow* start = m_pMainFrame->OpenStartPage(*m_pStartTemplate);

    // The icon file in the current directory; without it there is no icon and nothing is said.
    if (QFileInfo(QStringLiteral("QzDrive.ico")).isFile())
        m_hIcon = QIcon(QStringLiteral("QzDrive.ico"));
    // The frame gets the icon before it is shown and the start page after; both happen only when
    // the icon loaded.
    if (!m_hIcon.isNull()) m_pMainFrame->setWindowIcon(m_hIcon);
    m_pMainFrame->show();
    if (!m_hIcon.isNull()) start->setWindowIcon(m_hIcon);
    start->showMaximized();

    if (!QFileInfo::exists(QStringLiteral("MusicFile")))
        QDir().mkdir(QStringLiteral("MusicFile")); // failure is ignored
    return true;
}

void CTarnQZLinkApp::ExitInstance()
{
    // Geometry is read while the frame still exists, just before it is destroyed.
    if (m_pMainFrame) CSettings().SetMainGeometry(m_pMainFrame->saveGeometry());
    m_pMainFrame.reset();
    if (m_bSkinStarted) SkinStop();
    m_bSkinStarted = false;
}

void CTarnQZLinkApp::OnAppAbout()
{
    CAboutDlg about(m_pMainFrame.get());
    about.exec();
}
