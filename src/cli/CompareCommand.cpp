// sonalyx-cli compare: one frame under several windows in one plot, as PNG, SVG or PDF.
#include <QSize>
#include <vector>

#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "cli/PictureOutput.h"
#include "view/SpectrumComparisonView.h"

namespace cli {

int RunCompare(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Draws one frame of a WAVE file under several windows in one plot.");
    parser.addPositionalArgument("FILE", "WAVE file");
    AddPosOption(parser);
    AddRangeOptions(parser);
    parser.addOption({"windows", "Comma-separated window KINDs, in drawing order (default all six).", "LIST"});
    AddPictureOptions(parser);
    if (const std::optional<int> done = ParseCommandLine(parser, args))
        return *done;
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1) {
        PrintError("compare: give exactly one FILE");
        return kUsageError;
    }
    const std::optional<PictureRequest> picture = ReadPictureOptions(parser, "compare", exporting::kComparisonScreenSize);
    if (!picture)
        return kUsageError;
    const std::optional<int> pos = ReadPosOption(parser, "compare");
    if (!pos)
        return kUsageError;
    const std::optional<RangeOptions> ranges = ReadRangeOptions(parser, "compare");
    if (!ranges)
        return kUsageError;

    CSpectrumComparisonView view;
    if (parser.isSet("windows")) {
        std::vector<int> kinds;
        for (const QString& item : parser.value("windows").split(',')) {
            const std::optional<int> kind = ParseWindowKind(item);
            if (!kind) {
                PrintError("compare: unknown window kind '" + item + "' in --windows");
                return kUsageError;
            }
            kinds.push_back(*kind);
        }
        switch (view.SetWindows(kinds)) {
        case ComparisonWindowsResult::Ok:
            break;
        case ComparisonWindowsResult::Empty:
            PrintError("compare: --windows names no window");
            return kUsageError;
        case ComparisonWindowsResult::Repeated:
            PrintError("compare: --windows names a window twice");
            return kUsageError;
        }
    }
    if (!CheckOutputIsNotInput(files.front(), *picture))
        return kUsageError;
    const std::unique_ptr<FileSignalSource> source = OpenOrReport(files.front());
    if (!source || !ReadFrameOrReport(files.front(), *source, *pos))
        return kFileError;
    view.ShowSource(source->Header(), *source);
    ranges->ApplyTo(view);
    view.m_nFftPos = *pos;
    return WritePicture(view, *picture);
}

} // namespace cli
