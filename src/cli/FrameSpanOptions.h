// The options that choose what a command analyses, beyond --window and --pos:
// the frame length, the window's shape parameter, a frame to the sample, and a span
// whose frames are averaged. Shared by every command that analyses frames.
//
//   --length N            frame length 16..1048576 (default 256)
//   --beta B, --sigma S, --alpha A   the parameter of the kaiser, gaussian, tukey window
//   --at SECONDS          the frame starts at floor(SECONDS x rate + 0.5)
//   --at-sample N         the frame starts at sample N
//   --whole               average the frames of the whole file
//   --from S, --to S      average the frames of a span, in seconds
//   --overlap R           of consecutive frames, 0 <= R < 1 (default 0.5)
//   --average KIND        mean (default), median or max
#pragma once

#include <QCommandLineParser>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/AnalysisRequest.h"
#include "analysis/LongAnalysis.h"
#include "source/SignalSource.h"
#include "analysis/WelchAverage.h"
#include "analysis/WindowTable.h"

namespace cli {

// Which of the options a command offers.
enum FrameSpanFeature : unsigned {
    kFrameLength = 1u << 0,     // --length
    kWindowParameter = 1u << 1, // --beta, --sigma, --alpha
    kFrameAt = 1u << 2,         // --at, --at-sample
    kSpan = 1u << 3,            // --whole, --from, --to, --overlap, --average
    kAllFrameSpanFeatures = kFrameLength | kWindowParameter | kFrameAt | kSpan,
};

struct FrameSpanOptions {
    enum class Start { Percent, Seconds, Sample };
    enum class Span { Frame, Range, Whole };

    int kind = 0;  // as --window gives it; kinds beyond 0..9 act as the rectangle
    analysis::WindowParameters parameters;
    int length = 256;
    Start start = Start::Percent;
    int pos = 20;
    double atSeconds = 0.0;
    std::int64_t atSample = 0;
    Span span = Span::Frame;
    std::optional<double> fromSeconds;  // unset: the file's start
    std::optional<double> toSeconds;    // unset: the file's end
    double overlap = 0.5;
    analysis::AverageKind average = analysis::AverageKind::Mean;

    // The frame of the plain view: 256 points at a percentage, under one of the six kinds.
    bool IsPlainFrame() const;
    // One frame of 256 points, wherever it starts and whichever window: the plain 256 bins.
    bool IsFrameOf256() const;
    bool IsAverage() const { return span != Span::Frame; }

    // The coefficients of the window at the frame length.
    std::vector<double> Window() const;
    // The same choice as the analysis takes it (the window's dialog fills one too).
    analysis::LongAnalysisSettings Settings(const SignalFacts& facts) const;
    // The sample the single frame starts at in a signal of that many frames and rate.
    std::int64_t FrameStart(const SignalFacts& facts) const;
    // The samples analysed: the frame, or the span clamped to the signal.
    struct Samples {
        std::int64_t start = 0;
        std::int64_t count = 0;
    };
    Samples AnalysedSamples(const SignalFacts& facts) const;
    // What to average (a single frame is an average of one).
    analysis::AverageRequest Request(const SignalFacts& facts, const ChannelChoice& channel) const;
    // The request the analysis's front door (analysis/AnalysisProducts.h) takes.
    analysis::AnalysisRequest AnalysisRequestFor(const SignalFacts& facts, const ChannelChoice& channel) const;
};

// Adds the options of features; --window and --pos are added as before, by
// AddWindowOption and AddPosOption.
void AddFrameSpanOptions(QCommandLineParser& parser, unsigned features = kAllFrameSpanFeatures);

// The values of --window, --pos (where the command has them, as withWindow and withPos
// say) and of the options of features. A command without --window names its kind (the
// one --beta, --sigma or --alpha may shape). On a bad value or a bad combination prints
// why, prefixed with the command's name, and returns nullopt (a usage error).
std::optional<FrameSpanOptions> ReadFrameSpanOptions(const QCommandLineParser& parser, const char* command,
                                                     unsigned features, bool withWindow = true, bool withPos = true,
                                                     int kind = 0);

// Whether the options fit a signal with these facts (a frame or a span that starts
// inside it); prints why not, as ReadFrameSpanOptions does.
// Whether the window of kind, with its parameter, weighs anything at length samples (a
// gaussian narrower than a sample weighs nothing, and its spectrum would be no number);
// says why not, prefixed with the command's name.
bool CheckWindowWeight(int kind, const analysis::WindowParameters& parameters, int length, const char* command);
// "COMMAND: the span holds no samples of the signal (N samples, D s)", a usage error.
void ComplainEmptySpan(const SignalFacts& facts, const char* command);
bool CheckAgainstSignal(const FrameSpanOptions& options, const SignalFacts& facts, const char* command);

} // namespace cli
