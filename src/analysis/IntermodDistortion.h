// Intermodulation distortion of a two-tone test signal, by the standards' definitions:
// SMPTE RP120 / DIN 45403 (IEC 60268-3 modulation distortion: a low tone f1 and a high
// tone f2, 4:1, the sidebands f2 +- n f1 against f2), CCIF (19 + 20 kHz, the difference
// tone f2 - f1 against f2) and IEC 60268-3 difference-frequency distortion (the products
// f2 - f1, 2 f1 - f2 and 2 f2 - f1 against f1 + f2). The two strongest tones of the
// frame are the test tones; each product's amplitude is a least-squares fit at its exact
// frequency, beside the tones' own.
#pragma once

#include <string>
#include <vector>

#include "analysis/Frame.h"

namespace analysis {

enum class ImdStandard { kSmpte, kCcif, kDfd };

enum class ImdError {
    kNone,
    kTooShort,      // fewer samples than a fit needs
    kNoTwoTones,    // the frame holds fewer than two tones
    kUnresolved,    // the products lie closer to the tones than the frame resolves
    kTonesTooClose  // the products the standard counts would lie at or below 0 Hz
};

struct ImdComponent {
    std::string name;  // "f1", "f2", "f2-f1", "f2+2f1", "2f1-f2", ...
    int order = 1;     // 1 for the tones
    double frequencyHz = 0.0;
    double amplitude = 0.0;  // peak, in the frame's sample units
    double levelDbfs = 0.0;
    bool counted = true;     // false for a product above half the rate
};

struct ImdOrder {
    int order = 2;
    double ratio = 0.0;  // of amplitudes, as the standard forms it
};

struct ImdResult {
    ImdError error = ImdError::kNone;
    std::vector<ImdComponent> tones;     // f1 (the lower), f2
    std::vector<ImdComponent> products;  // as the standard lists them
    std::vector<ImdOrder> orders;        // each order's ratio
    double ratio = 0.0;                  // the figure: root sum of squares of the orders' ratios
};

// The standard's name as the CLI takes it ("smpte", "ccif", "dfd").
const char* ImdStandardName(ImdStandard standard);

// The IMD of frame under the standard; quantum: the samples' rounding step (0 for none).
ImdResult MeasureImd(const Frame& frame, ImdStandard standard, double quantum);

} // namespace analysis
