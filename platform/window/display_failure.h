// Why the display could not be opened, in words that name the real cause:
// the driver the user asked for and the display it looks for, or a process
// with too few descriptors left for the connection.
#pragma once

#include <string>

namespace pc {

// Before trying: a reason not to, when the driver asked for cannot work here
// (and its library would print its own complaint), or too few descriptors
// are left for a window that works (its title, a screenshot); empty otherwise.
std::string DisplayCannotOpen();

// After SDL failed to start its video with sdlError.
std::string DisplayOpenFailure(const char *sdlError);

}  // namespace pc
