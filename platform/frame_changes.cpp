/*
 * Keeps one span of changed columns per picture row and, when asked, turns the spans into a frame
 * with their bounding box. Make only reads, so the same changes are reported again until Clear
 * empties them.
 */
#include "frame_changes.h"

#include <algorithm>

namespace pc {

namespace {

// Left at the far edge and Right at 0 let the first run pass both compares in NoteRun: 5 pixels
// from x = 10 give [10, 15).
constexpr RowSpan Unchanged{FrameChanges::Width, 0};

}  // namespace

void Area::Include(const Area &other) {
  // An empty area must not reach the min and max: a default one would pull Left and Top to 0.
  if (other.Empty()) {
    return;
  }
  if (Empty()) {
    *this = other;
    return;
  }
  Left = std::min(Left, other.Left);
  Top = std::min(Top, other.Top);
  Right = std::max(Right, other.Right);
  Bottom = std::max(Bottom, other.Bottom);
}

FrameChanges::FrameChanges() {
  rows_.fill(Unchanged);
  console_.reserve(128);
}

void FrameChanges::NoteWholePicture() { rows_.fill(RowSpan{0, Width}); }

bool FrameChanges::AnyPixel() const {
  return std::any_of(rows_.begin(), rows_.end(),
                     [](const RowSpan &row) { return row.Left < row.Right; });
}

Frame FrameChanges::Make(std::uint8_t mode) const {
  Frame frame;
  frame.Mode = mode;
  frame.ModeSet = modeSet_;
  frame.PaletteChanged = palette_;
  frame.Rows = rows_;
  frame.Console = console_;
  int left = Width;
  int right = 0;
  int top = Height;
  int bottom = 0;
  for (int y = 0; y < Height; ++y) {
    const RowSpan &row = rows_[static_cast<std::size_t>(y)];
    if (row.Left < row.Right) {
      left = std::min<int>(left, row.Left);
      right = std::max<int>(right, row.Right);
      top = std::min(top, y);
      bottom = y + 1;
    }
  }
  // With no changed row, left is still 320 and right 0, and Changed stays empty.
  if (left < right) {
    frame.Changed = Area{left, top, right, bottom};
  }
  return frame;
}

void FrameChanges::Clear() {
  rows_.fill(Unchanged);
  palette_ = false;
  modeSet_ = false;
  console_.clear();
}

}  // namespace pc
