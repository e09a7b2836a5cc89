// One tone of the tone fit: a cos(omega t) + b sin(omega t), t counted from the frame's
// middle, omega in radians a sample.
#pragma once

namespace analysis {

struct FitTone {
    double a = 0.0;
    double b = 0.0;
    double omega = 0.0;
};

} // namespace analysis
