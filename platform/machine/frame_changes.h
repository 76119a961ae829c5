// What changed on the machine's screen since the last frame. Noting a pixel
// is one store, a mark beside it, so that a video write costs two stores: the
// marks are gathered into the rows' spans only when a frame is made or asked
// about, once in hundreds or thousands of pixels.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "frame.h"

namespace pc {

class FrameChanges {
 public:
  static constexpr int Width = 320;   // mode 13h
  static constexpr int Height = 200;  // rows

  FrameChanges();

  // One pixel at this video memory offset; offsets past the picture are not shown.
  void NotePixel(std::uint16_t offset) { written_[offset] = 1; }
  // count pixels of row y from column x on, within the row.
  void NoteRun(int y, int x, int count) {
    RowSpan &row = rows_[static_cast<std::size_t>(y)];
    if (x < row.Left) {
      row.Left = static_cast<std::int16_t>(x);
    }
    if (x + count > row.Right) {
      row.Right = static_cast<std::int16_t>(x + count);
    }
  }
  void NoteWholePicture();
  void NotePalette() { palette_ = true; }
  void NoteModeSet() { modeSet_ = true; }
  void NoteConsole(const ConsoleEvent &event) { console_.push_back(event); }

  // Anything to show.
  [[nodiscard]] bool Pending() { return modeSet_ || palette_ || !console_.empty() || AnyPixel(); }
  // The frame of these changes, valid until Clear.
  [[nodiscard]] Frame Make(std::uint8_t mode);
  void Clear();

 private:
  // The pixels marked since the last gathering, into their rows' spans.
  void GatherPixels();
  // Whether any row holds a change.
  [[nodiscard]] bool AnyPixel();

  // One mark for each offset a write can reach; those past the picture are
  // never read.
  std::array<std::uint8_t, 65536> written_{};
  std::array<RowSpan, Height> rows_{};
  bool palette_ = false;
  bool modeSet_ = false;
  std::vector<ConsoleEvent> console_;
};

}  // namespace pc
