#include "frame_changes.h"

#include <algorithm>

namespace pc {

namespace {

constexpr RowSpan Unchanged{FrameChanges::Width, 0};

}  // namespace

void Area::Include(const Area &other) {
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

void FrameChanges::NoteWholePicture() {
  rows_.fill(RowSpan{0, Width});
  top_ = 0;
  bottom_ = Height;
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
  for (int y = top_; y < bottom_; ++y) {
    const RowSpan &row = rows_[static_cast<std::size_t>(y)];
    left = std::min<int>(left, row.Left);
    right = std::max<int>(right, row.Right);
  }
  if (left < right) {
    frame.Changed = Area{left, top_, right, bottom_};
  }
  return frame;
}

void FrameChanges::Clear() {
  std::fill(rows_.begin() + top_, rows_.begin() + std::max(top_, bottom_), Unchanged);
  top_ = Height;
  bottom_ = 0;
  palette_ = false;
  modeSet_ = false;
  console_.clear();
}

}  // namespace pc
