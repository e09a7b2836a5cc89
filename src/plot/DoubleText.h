// A double as the shortest text that reads back as the same value at 17 digits.
#pragma once

#include <string>

namespace exporting {

// As %.17g in the C locale, whatever the process's locale; "nan", "inf", "-inf".
std::string FormatDouble17(double value);
// The same text appended to text, with no string of its own: long tables write millions.
void AppendDouble17(std::string& text, double value);

} // namespace exporting
