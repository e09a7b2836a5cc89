// A byte count as people read it ("7.6 GB", "812 MB"), in decimal units and without the
// C locale's decimal point.
#pragma once

#include <cstdint>
#include <string>

std::string ByteSizeText(std::int64_t bytes);
