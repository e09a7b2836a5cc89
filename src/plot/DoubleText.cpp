#include "plot/DoubleText.h"

#include <cmath>

#include "plot/NumberFormat.h"

namespace exporting {

std::string FormatDouble17(double value)
{
    if (std::isnan(value))
        return "nan";
    return FormatGeneral(value, 0, 17);
}

} // namespace exporting
