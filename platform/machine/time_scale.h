// How fast Landform's own clock runs against the world's. A few times are
// the program's own: the pace the picture grows at, and how long it gives a
// terminal or a display that has stopped answering or taking output before
// it gives up (the stall limit, the answers' deadlines, the end's). They are
// all multiplied by one scale, 1 unless LANDFORM_TIME_SCALE says otherwise,
// so that tests can wait a fraction of them. The scale changes no picture
// and no order of events: the same picture grows in fewer frames, at the
// screen's own frame rate. Times that are about the world, not the program
// (how long the rest of an escape sequence may take, how often a wait looks
// for a signal or a frame is shown, how a link's speed is judged), stay as
// they are.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace pc {

inline constexpr const char *TimeScaleVariable = "LANDFORM_TIME_SCALE";
inline constexpr double SmallestTimeScale = 0.01;
inline constexpr double LargestTimeScale = 100.0;

// Takes the scale from text such as "0.25": false, with the reason, when it
// is not a plain decimal number from SmallestTimeScale to LargestTimeScale.
[[nodiscard]] bool ParseTimeScale(const char *text, double &scale, std::string &reason);
// Takes the scale from LANDFORM_TIME_SCALE when it is set: false, with the
// reason, when its value will not do. Called once, before anything is timed.
[[nodiscard]] bool TakeTimeScaleFromEnvironment(std::string &reason);
void SetTimeScale(double scale);
[[nodiscard]] double TimeScale();

// One of the program's own times at the scale; a time that is not zero stays
// at least a millisecond. Async-signal-safe.
[[nodiscard]] int ScaledMilliseconds(int milliseconds);
[[nodiscard]] std::chrono::nanoseconds ScaledTime(std::chrono::nanoseconds time);

}  // namespace pc
