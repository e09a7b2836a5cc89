// Takes the README tour's pictures of the window itself, as a user sees it: the main
// window with the demo sound on the logarithmic frequency axis, zoomed in on its weak tone,
// and with the rectangle window's trace held under the Blackman-Harris one. Runs on Qt's
// offscreen platform (scripts/window-shots) with its settings in a scratch folder, so the
// user's are never touched.
//   sonalyx-window-shots DEMO.wav OUTPUT_DIR
#include <cstdio>
#include <string>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

#include "docview/CWinApp.h"
#include "explore/ViewExplorer.h"
#include "plot/PlotAxes.h"
#include "qt/QtPlatform.h"
#include "qt/docview/QtFrameHost.h"
#include "qt/docview/QtMainWindow.h"
#include "qt/docview/QtViewWidget.h"
#include "res/ResourceTables.h"
#include "res/SonalyxResources.h"
#include "view/SonalyxView.h"

namespace {

// The window as it is now on screen, saved as dir/name; false when it could not be written.
bool Shoot(QtMainWindow& window, const QString& dir, const char* name)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    window.ViewWidget()->repaint();
    const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString path = QDir(dir).filePath(QString::fromUtf8(name));
    // Quality 0 is PNG's strongest compression.
    if (picture.isNull() || !picture.save(path, "PNG", 0)) {
        std::fprintf(stderr, "sonalyx-window-shots: %s: cannot write\n", path.toLocal8Bit().constData());
        return false;
    }
    std::printf("sonalyx-window-shots: wrote %s\n", path.toLocal8Bit().constData());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: sonalyx-window-shots DEMO.wav OUTPUT_DIR\n", stderr);
        return 2;
    }
    const std::string demo = argv[1];
    AfxSetResourceLoader(&SonalyxResources());
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return 1;

    QApplication qapp(argc, argv);
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    QTemporaryDir settings;
    if (!settings.isValid() || !QDir().mkpath(outDir)) {
        std::fprintf(stderr, "sonalyx-window-shots: %s: cannot make the folder\n", argv[2]);
        return 1;
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    QApplication::setQuitOnLastWindowClosed(false);
    QtPlatform platform(qapp);
    app->SetPlatform(&platform);
    char name[] = "sonalyx";
    char* args[] = {name};
    app->SetCommandLine(1, args);
    if (!app->InitInstance() || app->m_pMainWnd == nullptr)
        return 1;
    platform.AttachMainWindow(app->m_pMainWnd);

    bool ok = false;
    QtMainWindow* window = QtFrameHost::WindowOf(app->m_pMainWnd);
    ViewExplorer* explorer = ViewExplorer::Of(window);
    CSonalyxView* view = explorer != nullptr ? explorer->View() : nullptr;
    if (view == nullptr || !view->LoadWave(demo.c_str())) {
        std::fprintf(stderr, "sonalyx-window-shots: %s: cannot load\n", demo.c_str());
    } else {
        window->show();
        // The weak tone shows under Blackman-Harris (key 4) only.
        view->SetWindowKind(4);
        explorer->SetLogFrequency(true);
        ok = Shoot(*window, outDir, "window-log-freq.png");
        explorer->SetLogFrequency(false);
        PlotAxes zoom;
        zoom.freqMinHz = 4000.0;
        zoom.freqMaxHz = 7000.0;
        zoom.dbTop = -20.0;
        zoom.dbBottom = -140.0;
        view->SetPlotAxes(zoom);
        ok = ok && Shoot(*window, outDir, "window-zoom.png");
        view->SetPlotAxes(PlotAxes{});
        view->SetWindowKind(0);
        view->HoldTrace();
        view->SetWindowKind(4);
        ok = ok && Shoot(*window, outDir, "window-overlay.png");
    }
    app->ExitInstance();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ok ? 0 : 1;
}
