// The program's entry: the static application object already exists. Registers the
// program's resources, creates the QApplication, gives the application its Qt platform, runs
// InitInstance and then the event loop until the main window closes.
#include <cstdio>
#include <cstring>

#include <QApplication>

#include "docview/CWinApp.h"
#include "qt/QtPlatform.h"
#include "res/ResourceTables.h"
#include "res/SonalyxResources.h"
#include "res/resource.h"

namespace {

// Whether option (before any "--") is on the command line.
bool HasOption(int argc, char** argv, const char* option)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strcmp(argv[i], option) == 0)
            return true;
    }
    return false;
}

constexpr const char* kUsage =
    "usage: sonalyx [FILE] [--load WAVE]\n"
    "  FILE         opened as the document (nothing is read from it)\n"
    "  --load WAVE  loads the WAVE file into the view once the window is up\n"
    "  --version    prints the version and ends\n";

} // namespace

int main(int argc, char** argv)
{
    AfxSetResourceLoader(&SonalyxResources());
    if (HasOption(argc, argv, "--help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (HasOption(argc, argv, "--version")) {
        const VersionResource& version = GetVersionResource();
        std::printf("%s %u.%u.%u.%u\n", LoadResourceString(AFX_IDS_APP_TITLE), version.fileVersion[0],
                    version.fileVersion[1], version.fileVersion[2], version.fileVersion[3]);
        return 0;
    }

    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        std::fprintf(stderr, "no application object\n");
        return 1;
    }

    QApplication qapp(argc, argv);  // takes Qt's own options out of argv
    // The main window's end ends the loop, not the last window closed (a message box may be last).
    QApplication::setQuitOnLastWindowClosed(false);
    QtPlatform platform(qapp);
    app->SetPlatform(&platform);

    app->SetCommandLine(argc, argv);
    const bool started = app->InitInstance() != FALSE;
    int loopStatus = 0;
    if (started && app->m_pMainWnd != nullptr) {
        platform.AttachMainWindow(app->m_pMainWnd);
        loopStatus = QApplication::exec();
    }
    const int exitStatus = app->ExitInstance();
    // The windows closed above are deleted by Qt's deferred deletion; let it run now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    if (!started)
        return 1;
    return loopStatus != 0 ? loopStatus : exitStatus;
}
