/*
 * Turns the command-line options that pick a frame or a span into one checked FrameSpanOptions
 * value and hands that choice on to the analysis. A command registers the options with
 * AddFrameSpanOptions, parses its arguments, then calls ReadFrameSpanOptions with the same
 * features, since reading asks the parser for options that must have been added. Whatever depends
 * on the signal waits until a file is open, when CheckAgainstSignal compares the choice with the
 * frame count and the rate. FrameStart, AnalysedSamples, Request and AnalysisRequestFor go through
 * Settings, so they agree on which samples are meant.
 */
#include "cli/FrameSpanOptions.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "analysis/RealFft.h"
#include "cli/CliCommon.h"

namespace cli {

namespace {

void Complain(const char* command, const QString& text) { PrintError(QString(command) + ": " + text); }

// Ties an option name to the one window kind it applies to and to the parameter it sets, so that a
// single loop in ReadFrameSpanOptions serves every entry of kParameters.
struct ParameterOption {
    const char* name;
    int kind;
    // A pointer to member: the reader stores the value with o.parameters.*p.field, without a
    // branch per option.
    double analysis::WindowParameters::*field;
};

constexpr ParameterOption kParameters[] = {
    {"beta", analysis::kKaiserWindow, &analysis::WindowParameters::kaiserBeta},
    {"sigma", analysis::kGaussianWindow, &analysis::WindowParameters::gaussianSigma},
    {"alpha", analysis::kTukeyWindow, &analysis::WindowParameters::tukeyAlpha},
};

// The C locale keeps the decimal point a dot whatever the user's language. Up to ten significant
// digits are kept and trailing zeros dropped, so 0.5 prints as 0.5.
QString Seconds(double s) { return QLocale::c().toString(s, 'g', 10); }

} // namespace

// Stricter than IsFrameOf256: a frame of 256 placed by --at-sample passes that test but fails this
// one, as does a long-frame kind placed by --pos.
bool FrameSpanOptions::IsPlainFrame() const
{
    return length == 256 && span == Span::Frame && start == Start::Percent && !analysis::IsLongFrameKind(kind);
}

bool FrameSpanOptions::IsFrameOf256() const { return length == 256 && span == Span::Frame; }

// The table is built anew on each call, so a caller that needs it repeatedly should keep the
// result.
std::vector<double> FrameSpanOptions::Window() const { return analysis::MakeWindowTable(kind, length, parameters); }

// The facts matter here for the sampling rate alone, which turns a start in seconds into a sample
// number. Nothing is clamped to the signal at this step.
analysis::LongAnalysisSettings FrameSpanOptions::Settings(const SignalFacts& facts) const
{
    analysis::LongAnalysisSettings settings;
    settings.kind = kind;
    settings.parameters = parameters;
    settings.length = length;
    // A start by percentage leaves atSample as the settings initialise it. The percentage itself
    // travels beside the settings, as pos, in each call that needs it.
    if (start == Start::Sample)
        settings.atSample = atSample;
    else if (start == Start::Seconds)
        settings.atSample = analysis::SampleAtSeconds(atSeconds, facts.sampleRateHz);
    // The two enums are matched name by name instead of by a cast, so the order of their values
    // need not agree.
    settings.span = span == Span::Frame ? analysis::SpanKind::Frame
                    : span == Span::Range ? analysis::SpanKind::Range
                                          : analysis::SpanKind::Whole;
    settings.fromSeconds = fromSeconds;
    settings.toSeconds = toSeconds;
    settings.overlap = overlap;
    settings.average = average;
    return settings;
}

std::int64_t FrameSpanOptions::FrameStart(const SignalFacts& facts) const
{
    return analysis::AnalysedSamples(Settings(facts), facts, pos).start;
}

FrameSpanOptions::Samples FrameSpanOptions::AnalysedSamples(const SignalFacts& facts) const
{
    const analysis::SampleSpan samples = analysis::AnalysedSamples(Settings(facts), facts, pos);
    return {samples.start, samples.count};
}

analysis::AverageRequest FrameSpanOptions::Request(const SignalFacts& facts, const ChannelChoice& channel) const
{
    return analysis::MakeAverageRequest(Settings(facts), facts, pos, channel);
}

analysis::AnalysisRequest FrameSpanOptions::AnalysisRequestFor(const SignalFacts& facts, const ChannelChoice& channel) const
{
    analysis::AnalysisRequest request;
    request.settings = Settings(facts);
    request.percent = pos;
    request.channel = channel;
    return request;
}

void AddFrameSpanOptions(QCommandLineParser& parser, unsigned features)
{
    // The defaults registered here for length, overlap and average are what parser.value returns
    // when the option is absent, so the reader parses a default the same way as a typed value.
    if (features & kFrameLength)
        parser.addOption({"length", "Frame length N, 16..1048576 (default 256).", "N", "256"});
    if (features & kWindowParameter) {
        // These three carry no registered default. Unless one is set, the initial value in
        // WindowParameters stands.
        parser.addOption({"beta", "The kaiser window's beta, 0..700 (default 8.6).", "B"});
        parser.addOption({"sigma", "The gaussian window's standard deviation over half the frame (default 0.4).", "S"});
        parser.addOption({"alpha", "The tukey window's tapered fraction, 0..1 (default 0.5).", "A"});
    }
    if (features & kFrameAt) {
        parser.addOption({"at", "The frame starts at SECONDS (rounded to the nearest sample).", "SECONDS"});
        parser.addOption({"at-sample", "The frame starts at sample N (0 is the first).", "N"});
    }
    if (features & kSpan) {
        parser.addOption({"whole", "Average the frames of the whole file."});
        parser.addOption({"from", "Average the frames from S seconds on (default: the start).", "S"});
        parser.addOption({"to", "Average the frames up to S seconds (default: the end).", "S"});
        parser.addOption({"overlap", "Overlap R of consecutive averaged frames, 0 <= R < 1 (default 0.5).", "R", "0.5"});
        parser.addOption({"average", "How frames are averaged: mean (of power), median or max (default mean).", "KIND",
                          "mean"});
    }
}

// The order of the steps matters: the window kind comes first because the shape parameters are
// checked against it, and the weight check comes last because it needs the kind, the parameter and
// the length together. The first problem found is reported and ends the reading.
std::optional<FrameSpanOptions> ReadFrameSpanOptions(const QCommandLineParser& parser, const char* command,
                                                     unsigned features, bool withWindow, bool withPos, int kind)
{
    FrameSpanOptions o;
    // Stays in force only for a command without --window; otherwise the chosen kind replaces it
    // below.
    o.kind = kind;
    if (withWindow) {
        const std::optional<int> chosen = ReadWindowOption(parser, command);
        if (!chosen)
            return std::nullopt;
        o.kind = *chosen;
    }
    if (withPos) {
        const std::optional<int> pos = ReadPosOption(parser, command);
        if (!pos)
            return std::nullopt;
        o.pos = *pos;
    }

    if (features & kFrameLength) {
        bool ok = false;
        // toInt clears ok for empty text, a fraction or a number too large for int, so 256.5 is
        // refused and not cut to 256.
        const int length = parser.value("length").trimmed().toInt(&ok);
        if (!ok || !analysis::kFrameLengthRange.Accepts(length)) {
            Complain(command, QString("--length takes an integer from %1 to %2, not '%3'")
                                  .arg(analysis::RealFft::kMinLength)
                                  .arg(analysis::RealFft::kMaxLength)
                                  .arg(parser.value("length")));
            return std::nullopt;
        }
        o.length = length;
    }

    if (features & kWindowParameter) {
        for (const ParameterOption& p : kParameters) {
            if (!parser.isSet(p.name))
                continue;
            // A parameter for another window is an error instead of being ignored, so --beta with
            // the gaussian window stops here.
            if (o.kind != p.kind) {
                Complain(command, QString("--%1 applies to the %2 window only").arg(p.name, analysis::LongFrameKindName(p.kind)));
                return std::nullopt;
            }
            // The range is dereferenced without a test, so each kind listed in kParameters must
            // have one.
            const analysis::ParameterRange& range = *analysis::WindowParameterRange(p.kind);
            const std::optional<double> v = ParseFiniteNumber(parser.value(p.name));
            if (!v || !range.Accepts(*v)) {
                Complain(command, QString("--%1 takes a number %2 %3 and at most %4, not '%5'")
                                      .arg(p.name, range.lowOpen ? "above" : "of at least", Seconds(range.low),
                                           Seconds(range.high), parser.value(p.name)));
                return std::nullopt;
            }
            o.parameters.*p.field = *v;
        }
    }

    // Testing withPos and the feature bits first avoids asking the parser about an option the
    // command did not add.
    const bool posSet = withPos && parser.isSet("pos");
    const bool atSet = (features & kFrameAt) && parser.isSet("at");
    const bool atSampleSet = (features & kFrameAt) && parser.isSet("at-sample");
    // Each set option counts as 1, so --at 1 with --at-sample 0 sums to 2 and is refused even
    // though one value is zero.
    if (int(posSet) + int(atSet) + int(atSampleSet) > 1) {
        Complain(command, "give only one of --pos, --at and --at-sample");
        return std::nullopt;
    }
    // Only the sign can be judged here; whether the start lies inside the signal is left to
    // CheckAgainstSignal.
    if (atSet) {
        const std::optional<double> v = ParseFiniteNumber(parser.value("at"));
        if (!v || *v < 0.0) {
            Complain(command, "--at takes a number of seconds of at least 0, not '" + parser.value("at") + "'");
            return std::nullopt;
        }
        o.start = FrameSpanOptions::Start::Seconds;
        o.atSeconds = *v;
    }
    if (atSampleSet) {
        bool ok = false;
        // Read as 64 bits, since a long file can hold more samples than an int can count.
        const qlonglong v = parser.value("at-sample").trimmed().toLongLong(&ok);
        if (!ok || v < 0) {
            Complain(command, "--at-sample takes a sample number of at least 0, not '" + parser.value("at-sample") + "'");
            return std::nullopt;
        }
        o.start = FrameSpanOptions::Start::Sample;
        o.atSample = v;
    }

    if (features & kSpan) {
        const bool whole = parser.isSet("whole");
        const bool range = parser.isSet("from") || parser.isSet("to");
        if (whole && range) {
            Complain(command, "give either --whole or --from/--to");
            return std::nullopt;
        }
        // A span places its own frames, so a start position beside it would have no meaning.
        if ((whole || range) && (posSet || atSet || atSampleSet)) {
            Complain(command, "a span (--whole, --from, --to) takes no frame position");
            return std::nullopt;
        }
        // Both options have registered defaults, so their values are never empty; isSet is what
        // tells that the user typed one.
        if (!whole && !range && (parser.isSet("overlap") || parser.isSet("average"))) {
            Complain(command, "--overlap and --average apply to a span (--whole or --from/--to)");
            return std::nullopt;
        }
        for (const char* name : {"from", "to"}) {
            if (!parser.isSet(name))
                continue;
            const std::optional<double> v = ParseFiniteNumber(parser.value(name));
            if (!v || *v < 0.0) {
                Complain(command, QString("--%1 takes a number of seconds of at least 0, not '%2'").arg(name, parser.value(name)));
                return std::nullopt;
            }
            (QString(name) == "from" ? o.fromSeconds : o.toSeconds) = *v;
        }
        // Applies when both ends are given, and equal ends are refused: --from 2 --to 2 would hold
        // nothing. With one end missing, the span is open on that side.
        if (o.fromSeconds && o.toSeconds && *o.toSeconds <= *o.fromSeconds) {
            Complain(command, "--to must lie after --from");
            return std::nullopt;
        }
        // Parsed even when a single frame was asked for; the registered defaults 0.5 and mean then
        // pass through.
        const std::optional<double> overlap = ParseFiniteNumber(parser.value("overlap"));
        if (!overlap || !analysis::kOverlapRange.Accepts(*overlap)) {
            Complain(command, "--overlap takes a number R with 0 <= R < 1, not '" + parser.value("overlap") + "'");
            return std::nullopt;
        }
        o.overlap = *overlap;
        const QString average = parser.value("average").trimmed().toLower();
        if (average == "mean")
            o.average = analysis::AverageKind::Mean;
        else if (average == "median")
            o.average = analysis::AverageKind::Median;
        else if (average == "max")
            o.average = analysis::AverageKind::Max;
        else {
            Complain(command, "--average takes mean, median or max, not '" + parser.value("average") + "'");
            return std::nullopt;
        }
        // The earlier test has ruled out whole and range together, so the order of this choice
        // decides nothing.
        o.span = whole ? FrameSpanOptions::Span::Whole : range ? FrameSpanOptions::Span::Range : FrameSpanOptions::Span::Frame;
    }
    // A command without --length skips this check and keeps the default length.
    if ((features & kFrameLength) && !CheckWindowWeight(o.kind, o.parameters, o.length, command))
        return std::nullopt;
    return o;
}

// Builds the window and adds up its coefficients; a sum that is zero, negative or not finite
// fails.
bool CheckWindowWeight(int kind, const analysis::WindowParameters& parameters, int length, const char* command)
{
    double sum = 0.0;
    for (const double w : analysis::MakeWindowTable(kind, length, parameters))
        sum += w;
    if (std::isfinite(sum) && sum > 0.0)
        return true;
    const char* parameter = analysis::WindowParameterName(kind);
    // A null name means that the kind has no shape parameter, and the message then leaves that
    // part out.
    Complain(command, QString("the %1 window%2 weighs nothing at %3 samples")
                          .arg(WindowName(kind))
                          .arg(parameter != nullptr ? QString(" with --%1 %2").arg(parameter).arg(analysis::WindowParameterOf(kind, parameters)) : QString())
                          .arg(length));
    return false;
}

// Needs the facts of an opened file, so it runs after ReadFrameSpanOptions. It looks at where a
// frame starts, not where it ends: in a signal of 1000 samples a start at 999 passes and one at
// 1000 fails. A start by percentage is not tested.
bool CheckAgainstSignal(const FrameSpanOptions& options, const SignalFacts& facts, const char* command)
{
    // A rate of zero gives a duration of 0 instead of a division by zero; the number serves the
    // message alone.
    const double duration = facts.sampleRateHz > 0.0 ? static_cast<double>(facts.frames) / facts.sampleRateHz : 0.0;
    if (options.span == FrameSpanOptions::Span::Frame) {
        // Taking at least 1 as the limit lets a start at sample 0 pass for an empty signal,
        // leaving that case to the code that reads the frame.
        if (options.start != FrameSpanOptions::Start::Percent && options.FrameStart(facts) >= std::max<std::int64_t>(facts.frames, 1)) {
            Complain(command, QString("the frame would start at sample %1, past the signal's end (%2 samples, %3 s)")
                                  .arg(options.FrameStart(facts))
                                  .arg(facts.frames)
                                  .arg(Seconds(duration)));
            return false;
        }
        return true;
    }
    // The span has been clamped to the signal by now, so one that lies wholly past the end shows
    // up as a count below 1.
    if (options.AnalysedSamples(facts).count < 1) {
        ComplainEmptySpan(facts, command);
        return false;
    }
    return true;
}

void ComplainEmptySpan(const SignalFacts& facts, const char* command)
{
    const double duration = facts.sampleRateHz > 0.0 ? static_cast<double>(facts.frames) / facts.sampleRateHz : 0.0;
    Complain(command, QString("the span holds no samples of the signal (%1 samples, %2 s)").arg(facts.frames).arg(Seconds(duration)));
}

} // namespace cli
