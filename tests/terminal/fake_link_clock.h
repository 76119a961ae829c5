// What the terminal screen's tests stand in for the terminal's link with: a
// clock the test moves by hand (the screen judges the link by it), and the
// status request each frame ends with and the terminal's answer to it.
#pragma once

#include <string_view>

#include "machine/pacer.h"

using Clock = pc::Pacer::Clock;

inline Clock::time_point fakeNow{};
inline Clock::time_point FakeNow() { return fakeNow; }

inline constexpr std::string_view StatusRequest = "\x1b[5n";
inline constexpr std::string_view StatusAnswer = "\x1b[0n";
