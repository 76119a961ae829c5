// A landscape's name: the clock reading that seeds its random source, written
// HH:MM:SS.hh (hours, minutes, seconds, hundredths), the form a user can type
// back to grow the same landscape again. 8,640,000 names, one landscape each.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "seam/core_services.h"

namespace pc {

// The keyword of the PNG text that holds a screenshot's landscape name.
inline constexpr std::string_view LandscapeTextKeyword = "Landscape";

// "12:34:56.78".
std::string LandscapeName(const ClockReading &clock);
// The same for a file name, where colons are awkward: "12-34-56-78".
std::string LandscapeFileName(const ClockReading &clock);

// The reading a name stands for: exactly two digits to each field, in range
// (hours 0..23, minutes and seconds 0..59, hundredths 0..99). Empty, with
// what is wrong in words, for anything else.
std::optional<ClockReading> ParseLandscapeName(std::string_view text, std::string &error);

}  // namespace pc
