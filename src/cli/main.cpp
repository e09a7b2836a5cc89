// sonalyx-cli: the analysis of the Sonalyx window, for scripts.
#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "analysis/OnCores.h"

#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "cli/PictureCommands.h"
#include "res/SonalyxResources.h"

namespace {

// One command of the program: the word that selects it, the function that runs it and returns the
// exit code, and its text in the usage. The function receives the arguments with the command's own
// name in front.
struct Command {
    const char* name;
    int (*run)(const QStringList&);
    const char* summary;
};

// This table serves both the dispatch in Run and the list in PrintUsage, so a new row makes a
// command callable and documented at once, and the order of the rows is the order in the help.
// PrintUsage indents only the first line of a summary, which is why the further lines carry their
// own spaces.
const Command kCommands[] = {
    {"info", cli::RunInfo, "info FILE [--json]                 the header facts of a sound file"},
    {"window", cli::RunWindow, "window KIND                        the 256 window coefficients\n"
                               "  window KIND|--all --figures [--json]   gain, noise bandwidth, main lobe, side lobes"},
    {"spectrum", cli::RunSpectrum, "spectrum FILE [--window KIND] [--pos PERCENT] [--channel CHANNEL]   the 256 bins as CSV"},
    {"peaks", cli::RunPeaks, "peaks FILE [--window KIND] [--pos PERCENT] [--channel CHANNEL] [--count N] [--json]   the strongest tones:\n"
                             "         frequency, level, amplitude, phase"},
    {"measure", cli::RunMeasure, "measure FILE [--window KIND] [--pos PERCENT] [--channel CHANNEL] [--fundamental HZ] [--harmonics H] [--band LO HI|full]\n"
                                 "         [--weighting W] [--aliased] [--reference LEVEL] [--track SECONDS] [--json]\n"
                                 "         THD, THD+N, SNR, SINAD, ENOB, SFDR and the harmonics' levels"},
    {"imd", cli::RunImd, "imd FILE [--standard smpte|ccif|dfd] [--channel CHANNEL] [--json]   intermodulation distortion of a\n"
                         "         two-tone signal: the tones, the products counted, the figure in dB and %"},
    {"render", cli::RunRenderFromModule, "render FILE|--idle -o OUT [--window KIND] [--pos PERCENT] [--channel CHANNEL] [--freq-max HZ] [--db-max DB]\n"
                               "         [--print-layout] [--size WxH] [--peaks N]   the window's picture as PNG, SVG or PDF"},
    {"compare", cli::RunCompareFromModule, "compare FILE -o OUT [--pos PERCENT] [--channel CHANNEL] [--windows LIST] [--freq-max HZ] [--db-max DB]\n"
                                 "         [--print-layout] [--size WxH]   one frame under several windows (all six by default) in one plot"},
    {"spectrogram", cli::RunSpectrogramFromModule, "spectrogram FILE -o OUT [--size WxH] [--window KIND] [--length N] [--from S] [--to S]\n"
                                         "         [--channel CH] [--db-range LO HI] [--freq-max HZ]   the file's spectrogram as PNG, SVG,\n"
                                         "         PDF or CSV"},
    {"batch", cli::RunBatch, "batch PATH... -o REPORT.jsonl|REPORT.csv [--do info,peaks,measure,average,spectrogram] [--jobs N]\n"
                             "         [--recursive] [--resume REPORT] [--pictures DIR] [the products' options]   many files, a row each"},
};

// The caller chooses the stream: stdout when the help was asked for, stderr when it accompanies an
// error, so that a script reading stdout never takes the usage for results.
void PrintUsage(FILE* out)
{
    std::fprintf(out, "Usage: sonalyx-cli COMMAND [OPTIONS]\n\nCommands:\n");
    for (const Command& c : kCommands)
        std::fprintf(out, "  %s\n", c.summary);
    std::fprintf(out,
                 "\nKIND is 0..5 or rectangle, hanning (hann), hamming, blackman, blackman-harris, bartlett.\n"
                 "Frames of any length from 16 to 1048576, frames at a time or sample, and averages of a span\n"
                 "or the whole file: see sonalyx-cli spectrum --help; there KIND may also be 6..9 or flat-top,\n"
                 "kaiser, gaussian, tukey.\n"
                 "Each command takes --help. Exit status: 0 success, 1 a file cannot be opened, is refused or\n"
                 "cannot be written (an existing OUT is then left as it was), 2 usage error.\n");
}

// Handles what belongs to the program as a whole, then hands over to the command named by the
// first argument. Its return value is the exit code before stdout has been flushed.
int Run(int argc, char** argv)
{
    if (argc < 2) {
        PrintUsage(stderr);
        return cli::kUsageError;
    }
    const char* name = argv[1];
    // The first argument is compared as raw bytes. The help and version words come before the
    // table, so a command of the same name would never be reached.
    if (std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0 || std::strcmp(name, "help") == 0) {
        PrintUsage(stdout);
        return cli::kOk;
    }
    if (std::strcmp(name, "--version") == 0) {
        std::printf("sonalyx-cli %s\n", SONALYX_VERSION);
        return cli::kOk;
    }
    // File names are bytes; DecodeArgument keeps those that are not UTF-8.
    QStringList args;
    // The loop starts at 1, leaving out the program's path. For "sonalyx-cli peaks a.wav --json"
    // args is "peaks", "a.wav", "--json": the command's name stands where QCommandLineParser
    // expects the program's name, which it skips.
    for (int i = 1; i < argc; ++i)
        args << cli::DecodeArgument(argv[i]);
    // The match is exact and minds case, so "Peaks" or a shortened name ends as an unknown
    // command.
    for (const Command& c : kCommands)
        if (std::strcmp(name, c.name) == 0)
            return c.run(args);
    // args is not empty here, since argc is at least 2, so front() holds the name that was not
    // found.
    cli::PrintError(QString("unknown command '%1'").arg(args.front()));
    PrintUsage(stderr);
    return cli::kUsageError;
}

} // namespace

// Prepares the process, runs one command and turns its outcome into the exit status. The
// preparations come first because the commands rely on them: the application's name and version,
// the resource loader, the signal setting and the buffer of stdout.
int main(int argc, char** argv)
{
    QCoreApplication::setApplicationName("sonalyx-cli");
    QCoreApplication::setApplicationVersion(SONALYX_VERSION);
    AfxSetResourceLoader(&SonalyxResources());  // the view's font face
    // Under a file-size limit a write must fail with EFBIG and be reported, not end the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Every command's output fits this buffer, so it reaches the stream in the final flush,
    // whose failure then comes with its errno.
    static char outputBuffer[1 << 16];
    // setvbuf has to be called before the first output to stdout. The buffer is static because the
    // stream may still use it when the C library closes its files after main has returned.
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    // A memory limit met anywhere (a long frame's tables, a large CSV) is a failure to
    // report, not an end by std::terminate.
    int status = cli::kFileError;
    try {
        // The command's code goes through FinishStdout, and what that returns becomes the status,
        // so output that cannot be delivered at the end can still count as a failure.
        status = cli::FinishStdout(Run(argc, argv));
    } catch (const std::bad_alloc&) {
        cli::PrintError("not enough memory");
        // stdout is finished on this path too, this time with kFileError, as the command never got
        // to return a code of its own.
        status = cli::FinishStdout(cli::kFileError);
    }
    // For those who check that the analysis keeps to the cores it is granted.
    if (std::getenv("SONALYX_REPORT_WORKERS") != nullptr)
        std::fprintf(stderr, "sonalyx-cli: workers: %d\n",
                     std::max(analysis::ThreadBudget::PeakWorkers(), cli::PicturePeakWorkers()));
    // The line about workers goes to stderr and leaves status alone, so setting the variable
    // changes neither the CSV or JSON on stdout nor the result a script sees.
    return status;
}
