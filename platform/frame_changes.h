// What changed on the machine's screen since the last frame. Noting a pixel
// is a few compares, so that a video write stays a store and this.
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
  void NotePixel(std::uint16_t offset) {
    if (offset >= Width * Height) {
      return;
    }
    const int y = offset / Width;
    NoteRun(y, offset - y * Width, 1);
  }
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
  [[nodiscard]] bool Pending() const {
    return modeSet_ || palette_ || !console_.empty() || AnyPixel();
  }
  // The frame of these changes, valid until Clear.
  [[nodiscard]] Frame Make(std::uint8_t mode) const;
  void Clear();

 private:
  // Whether any row holds a change. The rows are looked over once a frame,
  // not at every pixel: a pixel only widens its row's span.
  [[nodiscard]] bool AnyPixel() const;

  std::array<RowSpan, Height> rows_{};
  bool palette_ = false;
  bool modeSet_ = false;
  std::vector<ConsoleEvent> console_;
};

}  // namespace pc
