/*
 * Checks both ends of a span and prints a warning for an end that is silent or unsteady. The edges
 * come from the analysis in frames and are turned into seconds, so that the suggested option can
 * be typed as printed. Nothing is returned: the command carries on with its span unchanged.
 */
#include "cli/SpanEdgeWarning.h"

#include "analysis/SpanEdges.h"
#include "cli/CliCommon.h"
#include "plot/NumberFormat.h"

namespace cli {

namespace {

QString Seconds(std::int64_t frames, double rate)
{
    return QString::fromStdString(FormatFixed(static_cast<double>(frames) / rate, 0, 3));
}

} // namespace

void WarnAboutSpanEdges(const QString& path, const SignalSource& source, const ChannelChoice& channel, std::int64_t start,
                        std::int64_t count)
{
    const analysis::SpanEdges edges = analysis::CheckSpanEdges(source, channel, start, count);
    const double rate = source.Facts().sampleRateHz;
    const auto warn = [&](const analysis::SpanEdge& e, bool head) {
        if (e.kind == analysis::EdgeKind::kSteady)
            return;
        const QString what = e.kind == analysis::EdgeKind::kSilent ? "silent" : "not steady (a fade?)";
        // The head is cut at its end, the tail at its start. At 48000 Hz a head of 24000 frames
        // from 0 suggests --from at 0.5 s.
        const QString cut = head ? "--from " + Seconds(e.start + e.count, rate) : "--to " + Seconds(e.start, rate);
        PrintFileError(path, QString("warning: the span's %1 %2 s (%3 to %4 s) are %5 and count in its figures; %6 leaves "
                                     "them out")
                                 .arg(head ? "first" : "last", Seconds(e.count, rate), Seconds(e.start, rate),
                                      Seconds(e.start + e.count, rate), what, cut));
    };
    warn(edges.head, true);
    warn(edges.tail, false);
}

} // namespace cli
