// sonalyx-cli: the analysis of the Sonalyx window, for scripts.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>

#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "res/SonalyxResources.h"

namespace {

struct Command {
    const char* name;
    int (*run)(const QStringList&);
    const char* summary;
};

const Command kCommands[] = {
    {"info", cli::RunInfo, "info FILE [--json]                 the header facts of a WAVE file"},
    {"window", cli::RunWindow, "window KIND                        the 256 window coefficients\n"
                               "  window KIND|--all --figures [--json]   gain, noise bandwidth, main lobe, side lobes"},
    {"spectrum", cli::RunSpectrum, "spectrum FILE [--window KIND] [--pos PERCENT]   the 256 bins as CSV"},
    {"render", cli::RunRender, "render FILE|--idle -o OUT [--window KIND] [--pos PERCENT] [--freq-max HZ] [--db-max DB]\n"
                               "         [--print-layout] [--size WxH]   the window's picture as PNG, SVG or PDF"},
    {"compare", cli::RunCompare, "compare FILE -o OUT [--pos PERCENT] [--windows LIST] [--freq-max HZ] [--db-max DB]\n"
                                 "         [--print-layout] [--size WxH]   one frame under several windows (all six by default) in one plot"},
};

void PrintUsage(FILE* out)
{
    std::fprintf(out, "Usage: sonalyx-cli COMMAND [OPTIONS]\n\nCommands:\n");
    for (const Command& c : kCommands)
        std::fprintf(out, "  %s\n", c.summary);
    std::fprintf(out,
                 "\nKIND is 0..5 or rectangle, hanning (hann), hamming, blackman, blackman-harris, bartlett.\n"
                 "Exit status: 0 success, 1 file cannot be opened or is refused, 2 usage error.\n");
}

} // namespace

int main(int argc, char** argv)
{
    AfxSetResourceLoader(&SonalyxResources());  // the view's font face
    QCoreApplication::setApplicationName("sonalyx-cli");
    QCoreApplication::setApplicationVersion(SONALYX_VERSION);
    if (argc < 2) {
        PrintUsage(stderr);
        return cli::kUsageError;
    }
    const char* name = argv[1];
    if (std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0 || std::strcmp(name, "help") == 0) {
        PrintUsage(stdout);
        return cli::kOk;
    }
    if (std::strcmp(name, "--version") == 0) {
        std::printf("sonalyx-cli %s\n", SONALYX_VERSION);
        return cli::kOk;
    }
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    for (const Command& c : kCommands)
        if (std::strcmp(name, c.name) == 0)
            return c.run(args);
    cli::PrintError(QString("unknown command '%1'").arg(QString::fromLocal8Bit(name)));
    PrintUsage(stderr);
    return cli::kUsageError;
}
