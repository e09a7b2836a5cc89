// sonalyx-cli compare: one frame under several windows in one plot, as PNG, SVG or PDF.
#include <QSize>
#include <vector>

#include "cli/ChannelOption.h"
#include "cli/CliCommon.h"
#include "analysis/SampleFullScale.h"
#include "cli/Commands.h"
#include "cli/FrameSpanOptions.h"
#include "cli/SpanAnalysis.h"
#include "cli/PictureOutput.h"
#include "cli/ViewPicture.h"
#include "plot/SpectrumComparison.h"
#include "view/ComparisonSceneOf.h"
#include "view/SonalyxView.h"
#include "plot/WindowKind.h"

namespace cli {

namespace {

// The first item of the list that acts as the same window as one before it, and why:
// "6 and 0 both act as the rectangle", or "hann" when it is written the same way twice.
QString RepeatedWindowText(const QStringList& items, const std::vector<int>& kinds)
{
    // The outer loop walks the later item, so the earliest repeat in the list is the one named.
    // items and kinds must match index by index.
    for (std::size_t i = 1; i < kinds.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            // Kinds are compared after Normal, since different numbers can act as the same window.
            const int kind = WindowKind::Normal(kinds[i]);
            if (WindowKind::Normal(kinds[j]) != kind)
                continue;
            const QString later = items.at(static_cast<qsizetype>(i)).trimmed();
            const QString earlier = items.at(static_cast<qsizetype>(j)).trimmed();
            // The spelling is compared trimmed and without case: "Hann, hann" yields just "hann",
            // where "hann and hann" would explain nothing.
            if (later.compare(earlier, Qt::CaseInsensitive) == 0)
                return later;
            const QString name = QString::fromLatin1(WindowName(kind));
            return later + " and " + earlier + " both act as the " + name +
                   (kind == WindowKind::kRectangle ? "" : " window");
        }
    }
    return QString();
}

} // namespace

// Options are read and checked before the sound file is opened, so a wrong option ends with
// kUsageError without the cost of a decode. The checks on the axes and on the span come later, as
// they need the view or the facts of the opened file.
int RunCompare(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Draws one frame of a WAVE file under several windows in one plot.");
    parser.addPositionalArgument("FILE", "sound file (WAVE, FLAC, MP3, Ogg, AAC, ...)");
    AddPosOption(parser);
    AddFrameSpanOptions(parser, kFrameLength | kFrameAt | kSpan);
    AddChannelOption(parser);
    AddRangeOptions(parser);
    parser.addOption({"windows", "Comma-separated window KINDs, in drawing order (default all six).", "LIST"});
    AddPictureOptions(parser);
    if (const std::optional<int> done = ParseCommandLine(parser, args))
        return *done;
    const QStringList files = parser.positionalArguments();
    if (!IsOneFile(files, "compare"))
        return kUsageError;
    const std::optional<PictureRequest> picture = ReadPictureOptions(parser, "compare", exporting::kComparisonScreenSize);
    if (!picture)
        return kUsageError;
    // The flags must be the same as those given to AddFrameSpanOptions above, so that the options
    // read are the ones the parser knows.
    const std::optional<FrameSpanOptions> options =
        ReadFrameSpanOptions(parser, "compare", kFrameLength | kFrameAt | kSpan, false, true);
    if (!options)
        return kUsageError;
    const std::optional<int> pos = options->pos;
    const std::optional<ChannelChoice> channel = ReadChannelOption(parser, "compare");
    if (!channel)
        return kUsageError;
    const std::optional<RangeOptions> ranges = ReadRangeOptions(parser, "compare");
    if (!ranges)
        return kUsageError;

    // Without --windows the comparison keeps the windows it starts with.
    SpectrumComparison comparison;
    if (parser.isSet("windows")) {
        std::vector<int> kinds;
        const QStringList items = parser.value("windows").split(',');
        for (const QString& item : items) {
            const std::optional<int> kind = ParseWindowKind(item);
            if (!kind) {
                PrintError("compare: unknown window kind '" + item + "' in --windows");
                return kUsageError;
            }
            // One kind is added per item, which keeps the two lists in step for
            // RepeatedWindowText.
            kinds.push_back(*kind);
        }
        switch (comparison.SetWindows(kinds)) {
        case ComparisonWindowsResult::Ok:
            break;
        case ComparisonWindowsResult::Empty:
            PrintError("compare: --windows names no window");
            return kUsageError;
        case ComparisonWindowsResult::Repeated:
            PrintError("compare: --windows names a window twice: " + RepeatedWindowText(items, kinds));
            return kUsageError;
        }
    }
    // Comes before the open and well before WritePicture, so a request to draw over the sound file
    // ends here with the file untouched.
    if (!CheckOutputIsNotInput(files.front(), *picture))
        return kUsageError;
    const std::unique_ptr<SoundFileSource> source = OpenOrReport(files.front(), *channel);
    if (!source)
        return kFileError;
    // The frame itself is thrown away; the read is made so that a failure is reported and gives
    // kFileError instead of a picture. A long frame or a span is read by AnalyseOrReport below.
    if (options->IsPlainFrame() && !ReadFrameOrReport(files.front(), *source, *pos, *channel))
        return kFileError;
    CSonalyxView view;
    ShowInView(view, *source, *channel);
    // Ranges go in after the signal, because a load resets them, and the axes are checked once
    // both are in place.
    ApplyRanges(view, *ranges);
    if (!CheckAxes(view, "compare"))
        return kUsageError;
    // Set before the scene is taken from the view, as are the signal and the ranges.
    view.m_nFftPos = *pos;
    ComparisonScene scene = ComparisonSceneOf(view);
    if (!options->IsPlainFrame()) {
        // Each window's spectrum of the long frame or the span's average.
        if (!CheckAgainstSignal(*options, source->Facts(), "compare"))
            return kUsageError;
        for (const int kind : comparison.GetWindows()) {
            // A copy in which just the window differs, so that the traces cover the same samples
            // and can be compared.
            FrameSpanOptions windowed = *options;
            windowed.kind = kind;
            int exitCode = kOk;
            const std::optional<analysis::AveragedSpectrum> spectrum =
                AnalyseOrReport(*source, windowed, *channel, "compare", files.front(), exitCode);
            if (!spectrum)
                return exitCode;
            // Traces are added in the order of GetWindows, one for each window; a failure on the
            // way returns without writing a picture.
            scene.oneSided.push_back(OneSidedTraceOf(*spectrum, analysis::SampleFullScale(source->Facts())));
        }
    }
    // The function draws from comparison and scene by reference, and both live until WritePicture
    // has returned. The print layout and the screen layout show the same scene.
    return WritePicture(
        [&](CDC* pDC, bool printLayout) {
            if (printLayout)
                comparison.Print(pDC, scene);
            else
                comparison.Draw(pDC, scene);
        },
        *picture);
}

} // namespace cli
