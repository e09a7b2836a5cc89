// sonalyx-cli render: the view's own OnDraw (or OnPrint) into a PNG, SVG or PDF.
#include <QSize>
#include <optional>

#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "cli/PictureOutput.h"

namespace cli {

namespace {

// What holds the whole drawing: on screen the plot and its labels end near (630, 290).
constexpr QSize kScreenSize(640, 300);

} // namespace

int RunRender(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Draws the window's picture of a WAVE file into a PNG, SVG or PDF.");
    parser.addPositionalArgument("FILE", "WAVE file (omit with --idle)");
    parser.addOption({"window", "Window KIND (0..5 or a name; default rectangle).", "KIND", "0"});
    parser.addOption({"pos", "Frame position, PERCENT 0..100 (default 20).", "PERCENT", "20"});
    AddRangeOptions(parser);
    AddPictureOptions(parser);
    parser.addOption({"idle", "The screen before any file is loaded; no FILE."});
    if (!ParseOrReport(parser, args))
        return kUsageError;

    const QStringList files = parser.positionalArguments();
    const bool idle = parser.isSet("idle");
    if (idle ? !files.isEmpty() : files.size() != 1) {
        PrintError(idle ? "render: --idle takes no FILE" : "render: give exactly one FILE (or --idle)");
        return kUsageError;
    }
    const std::optional<PictureRequest> picture = ReadPictureOptions(parser, "render", kScreenSize);
    if (!picture)
        return kUsageError;
    const std::optional<int> kind = ParseWindowKind(parser.value("window"));
    if (!kind) {
        PrintError("render: unknown window kind '" + parser.value("window") + "'");
        return kUsageError;
    }
    const std::optional<int> pos = ParsePercent(parser.value("pos"));
    if (!pos) {
        PrintError("render: PERCENT must be an integer from 0 to 100, not '" + parser.value("pos") + "'");
        return kUsageError;
    }
    const std::optional<RangeOptions> ranges = ReadRangeOptions(parser, "render");
    if (!ranges)
        return kUsageError;
    CSonalyxView view;
    if (!idle) {
        if (!LoadOrReport(view, files.front()))
            return kFileError;
        ranges->ApplyTo(view);
    }
    view.m_nWinType = *kind;
    view.m_nFftPos = *pos;

    return WritePicture(view, *picture);
}

} // namespace cli
