// The picture's shape on the monitor it was made for: the 320 x 200 pixels
// fill a 4:3 screen, so each pixel is 5 wide and 6 high. Every screen that
// sizes the picture (the window, the terminal's cells and images, the web
// page's canvas, the screenshot) works from this one ratio.
#pragma once

#include <numeric>

#include "machine/frame.h"  // VideoWidth, VideoHeight

namespace pc {

struct Shape {
  int Width;
  int Height;
};

// The whole picture, width to height.
inline constexpr Shape DisplayAspect{4, 3};

// One picture pixel, width to height, in lowest terms: 5:6.
inline constexpr Shape PixelAspect{
    DisplayAspect.Width * VideoHeight /
        std::gcd(DisplayAspect.Width * VideoHeight, DisplayAspect.Height *VideoWidth),
    DisplayAspect.Height *VideoWidth /
        std::gcd(DisplayAspect.Width *VideoHeight, DisplayAspect.Height *VideoWidth)};

// The picture one screen pixel wide for each of its columns: 320 x 240.
inline constexpr Shape DisplayAtVideoWidth{VideoWidth,
                                           VideoWidth *DisplayAspect.Height / DisplayAspect.Width};
static_assert(VideoWidth * DisplayAspect.Height % DisplayAspect.Width == 0,
              "the picture's width gives a whole height at its shape");

}  // namespace pc
