// Screenshots of the mode 13h picture: a paletted PNG with the exact colours
// of the DAC, each pixel repeated 5 wide and 6 high so that the 1600 x 1200
// image has the 4:3 shape of the picture on a VGA monitor. The landscape's
// name, once known, is in the file's name and in its PNG text, from where
// --landscape takes it back.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>

#include "machine/frame.h"
#include "picture/display_shape.h"

namespace pc {

inline constexpr int ScreenshotPixelWidth = PixelAspect.Width;                // 5
inline constexpr int ScreenshotPixelHeight = PixelAspect.Height;              // 6
inline constexpr int ScreenshotWidth = VideoWidth * ScreenshotPixelWidth;     // 1600
inline constexpr int ScreenshotHeight = VideoHeight * ScreenshotPixelHeight;  // 1200

// "landform-HH-MM-SS-hh-YYYYMMDD-HHMMSS.png" for this landscape and local
// time (without the landscape's part before it is known), with "-N" before
// the extension for N > 0.
std::string ScreenshotName(const std::optional<ClockReading> &landscape, const std::tm &local,
                           int attempt);

// Creates a file in directory that did not exist before (never overwriting
// one) and names it after the landscape and the time; -1, with the reason,
// when none can be made.
int CreateScreenshotFile(const std::string &directory, const std::optional<ClockReading> &landscape,
                         std::time_t when, std::string &path, std::string &error);

// Writes the picture (the first 64,000 bytes of video) as PNG to a file
// descriptor, which it closes, with the landscape's name as its text.
// False, with the reason, when it fails.
bool WriteScreenshotPng(int fd, const std::uint8_t *video, std::span<const Rgb6, DacEntries> dac,
                        const std::optional<ClockReading> &landscape, std::string &error);

// Saves the picture a frame shows (its Video and Dac) of this landscape into
// directory; on failure the partial file is removed. Returns the path, or
// empty with the reason.
std::string SaveScreenshot(std::span<const std::uint8_t> video,
                           std::span<const Rgb6, DacEntries> dac,
                           const std::optional<ClockReading> &landscape,
                           const std::string &directory, std::string &error);

}  // namespace pc
