// --landscape VALUE: the landscape to grow, by its name (HH:MM:SS.hh) or by a
// screenshot whose PNG text holds the name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "seam/core_services.h"

namespace pc {

// The clock reading that VALUE names. A value of digits, colons and points
// only is a name; one that ends in .png, holds a / or is there is a file.
// Empty, with a message for the
// user (the value in it made safe for a terminal), when it names none.
std::optional<ClockReading> ReadLandscapeOption(std::string_view value, std::string &message);

// When argv[i] is --landscape (its value next) or --landscape=VALUE: takes
// it, moves i past it and gives true; a value that names no landscape ends
// the process with the message and exit code 2. False for other arguments.
bool TakeLandscapeOption(int argc, char **argv, int &i, std::optional<ClockReading> &landscape);

}  // namespace pc
