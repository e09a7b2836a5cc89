// sonalyx-cli render: the view's own OnDraw (or OnPrint) into a PNG, SVG or PDF.
#include <QFileInfo>
#include <QSize>
#include <optional>

#include "cli/ChannelOption.h"
#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "cli/FrameSpanOptions.h"
#include "cli/SpanAnalysis.h"
#include "cli/PictureOutput.h"
#include "cli/ViewPicture.h"
#include "view/SonalyxView.h"

namespace cli {

namespace {

// The settings beyond the plain frame for the view that shows source, and the span's
// average the picture draws (a frame the paint analyses itself).
int ShowLongAnalysis(CSonalyxView& view, const QString& path, const SignalSource& source, const FrameSpanOptions& options)
{
    // The options are checked before Settings turns them into the view's terms; a misfit with this
    // signal is a usage error, not a file error.
    if (!CheckAgainstSignal(options, source.Facts(), "render"))
        return kUsageError;
    // Must come before LongAverageRequest, which asks the view for the request that belongs to
    // these settings.
    view.SetLongAnalysis(options.Settings(source.Facts()));
    int exitCode = kOk;
    const std::optional<analysis::AveragedSpectrum> spectrum =
        RunOrReport(source, view.LongAverageRequest(), "render", path, exitCode);
    if (!spectrum)
        return exitCode;
    // Only an average is handed to the view. For a single long frame the result is dropped, but
    // the run above has still reported any failure before painting starts.
    if (view.EffectiveLongAnalysis().IsAverage())
        view.AdoptAverage(view.EffectiveLongAnalysis(), *spectrum);
    return kOk;
}

// --overlay FILE[:POS]: the file and the position of the held trace (the picture's own
// position unless POS, 0..100, follows the last colon).
struct OverlayOption {
    QString path;
    int pos = 0;
};

OverlayOption ParseOverlay(const QString& value, int pos)
{
    // The last colon counts, so "take:5:0" means the file "take:5" at 0 percent.
    const qsizetype colon = value.lastIndexOf(u':');
    // A colon in first place would leave an empty path, so such a value is taken whole. So is one
    // whose tail is no percentage: "a:b.wav" stays a file name at the default position.
    if (colon > 0) {
        if (const std::optional<int> percent = ParsePercent(value.mid(colon + 1)))
            return {value.left(colon), *percent};
    }
    return {value, pos};
}

// The held trace of the overlay: what the view would hold of that file at that position.
std::optional<HeldTrace> OverlayTrace(const OverlayOption& overlay, const FrameSpanOptions& options, const FrameOptions& frame,
                                      const ChannelChoice& channel, int& exitCode)
{
    // The overlay is read with the same channel choice as the main file, so that the two traces
    // are comparable.
    const std::unique_ptr<SoundFileSource> source = OpenOrReport(overlay.path, channel);
    if (!source) {
        exitCode = kFileError;
        return std::nullopt;
    }
    // A plain frame is read here so that a failure is reported under the overlay's own name; a
    // long frame or span is read by ShowLongAnalysis below.
    if (options.IsPlainFrame() && !ReadFrameOrReport(overlay.path, *source, overlay.pos, channel)) {
        exitCode = kFileError;
        return std::nullopt;
    }
    // A second view, never painted, carries the overlay through the same steps as the main one. It
    // ends with this function, so the trace is copied out of it into held.
    CSonalyxView other;
    ShowInView(other, *source, channel);
    // Keeps the frame kind of the main picture and changes only the position.
    ApplyFrame(other, FrameOptions{frame.kind, overlay.pos});
    if (!options.IsPlainFrame()) {
        exitCode = ShowLongAnalysis(other, overlay.path, *source, options);
        if (exitCode != kOk)
            return std::nullopt;
    }
    HeldTrace held;
    // For "/tmp/b.wav:50" the label reads "b.wav 50 %", without the directory.
    held.label = QFileInfo(overlay.path).fileName().toStdString() + " " + std::to_string(overlay.pos) + " %";
    // A long analysis fills oneSided and a plain frame fills magnitudes; only one of the two is
    // set.
    if (other.ShowsLongAnalysis()) {
        const std::shared_ptr<const OneSidedTrace> trace = other.LongTrace();
        if (trace == nullptr) {
            exitCode = kFileError;
            return std::nullopt;
        }
        held.oneSided = *trace;
    } else {
        held.magnitudes = other.AnalysedSpectrum().magnitudes;
    }
    return held;
}

} // namespace

int RunRender(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Draws the window's picture of a WAVE file into a PNG, SVG or PDF.");
    parser.addPositionalArgument("FILE", "sound file (omit with --idle)");
    AddWindowOption(parser);
    AddPosOption(parser);
    AddFrameSpanOptions(parser);
    AddChannelOption(parser);
    AddRangeOptions(parser);
    AddPictureOptions(parser);
    parser.addOption({"idle", "The screen before any file is loaded; no FILE."});
    parser.addOption({"peaks", "Mark the N strongest tones on the plot, as the window's peak marks do (1 to 4).", "N"});
    parser.addOption({"overlay", "Draw FILE's trace (at POS percent, else at --pos) under this one, as the window's 保持 does.",
                      "FILE[:POS]"});
    parser.addOption({"difference", "With --overlay, draw the difference of the two traces too."});
    parser.addOption({"harmonics", "Mark the harmonics of the frame's fundamental with THD, THD+N, SNR and SINAD, as the window's harmonic marks do."});
    // A value here means the run ends now with that exit code; without one the parsing went
    // through and the command goes on.
    if (const std::optional<int> done = ParseCommandLine(parser, args))
        return *done;

    const QStringList files = parser.positionalArguments();
    const bool idle = parser.isSet("idle");
    // With --idle any file is one too many; without it exactly one is needed, so both none and two
    // are refused.
    if (idle ? !files.isEmpty() : files.size() != 1) {
        PrintError(idle ? "render: --idle takes no FILE" : "render: give exactly one FILE (or --idle)");
        return kUsageError;
    }
    // The options are read and checked before the sound file is opened, so a mistyped one costs no
    // reading.
    const std::optional<PictureRequest> picture = ReadPictureOptions(parser, "render", exporting::kViewScreenSize);
    if (!picture)
        return kUsageError;
    const std::optional<FrameSpanOptions> options = ReadFrameSpanOptions(parser, "render", kAllFrameSpanFeatures);
    if (!options)
        return kUsageError;
    if (idle && !options->IsPlainFrame()) {
        PrintError("render: --idle draws no frame: it takes no frame or span options");
        return kUsageError;
    }
    const FrameOptions frame{options->kind, options->pos};
    const std::optional<ChannelChoice> channel = ReadChannelOption(parser, "render");
    if (!channel)
        return kUsageError;
    const std::optional<RangeOptions> ranges = ReadRangeOptions(parser, "render");
    if (!ranges)
        return kUsageError;
    // Zero stands for no marks, which is why an explicit --peaks starts at 1.
    int peakMarks = 0;
    if (parser.isSet("peaks")) {
        bool ok = false;
        peakMarks = parser.value("peaks").toInt(&ok);
        // toInt gives 0 for text that is no integer, and ok tells that apart from a typed 0; both
        // are refused.
        if (!ok || peakMarks < 1 || peakMarks > CSonalyxView::kMaxPeakMarks) {
            PrintError(QString("render: --peaks takes an integer from 1 to %1, not '%2'")
                           .arg(CSonalyxView::kMaxPeakMarks)
                           .arg(parser.value("peaks")));
            return kUsageError;
        }
    }
    CSonalyxView view;
    // Declared outside the block below because the view can still read from the source while
    // WritePicture paints.
    std::unique_ptr<SoundFileSource> source;
    if (!idle) {
        if (!CheckOutputIsNotInput(files.front(), *picture))
            return kUsageError;
        // The view reads its one frame from the file in place of a loaded record.
        source = OpenOrReport(files.front(), *channel);
        if (!source)
            return kFileError;
        if (options->IsPlainFrame() && !ReadFrameOrReport(files.front(), *source, frame.pos, *channel))
            return kFileError;
        ShowInView(view, *source, *channel);
        ApplyRanges(view, *ranges);
        // The axes can be checked only now, when the view knows both the signal and the requested
        // ranges.
        if (!CheckAxes(view, "render"))
            return kUsageError;
    }
    ApplyFrame(view, frame);
    // Follows ApplyFrame, as it does for the overlay's view, so that the long analysis is set up
    // on the chosen frame kind and position.
    if (!idle && !options->IsPlainFrame()) {
        if (const int status = ShowLongAnalysis(view, files.front(), *source, *options); status != kOk)
            return status;
    }
    view.SetPeakMarks(peakMarks);
    view.SetHarmonicMarks(parser.isSet("harmonics"));
    if (parser.isSet("difference") && !parser.isSet("overlay")) {
        PrintError("render: --difference needs --overlay");
        return kUsageError;
    }
    if (parser.isSet("overlay")) {
        if (idle) {
            PrintError("render: --idle draws no trace to overlay");
            return kUsageError;
        }
        // OverlayTrace sets this when it returns nothing, so the code is read only in that case.
        int exitCode = kOk;
        std::optional<HeldTrace> held =
            OverlayTrace(ParseOverlay(parser.value("overlay"), frame.pos), *options, frame, *channel, exitCode);
        if (!held)
            return exitCode;
        view.SetHeldTrace(std::move(held));
        view.SetOverlayDifference(parser.isSet("difference"));
    }

    // Errors in the options and in reading have returned by now, so the Qt application is started
    // and the output touched only for a view that is ready to paint.
    return WritePicture(view, *picture);
}

} // namespace cli
