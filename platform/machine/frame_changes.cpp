/*
 * Collects what changed on the mode 13h picture as one column span per row and hands it out as a
 * frame with the mode, palette and console changes. Make and AnyPixel first turn pixel marks into
 * spans through GatherPixels. Spans, flags and console events then accumulate until Clear, which
 * follows once the frame has been used.
 */
#include "frame_changes.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

// Left at its highest and Right at its lowest let the first NoteRun set both ends: x 10, count 3
// gives [10, 13).
constexpr RowSpan Unchanged{FrameChanges::Width, 0};

}  // namespace

void Area::Include(const Area &other) {
  if (other.Empty()) {
    return;
  }
  // Merging into an empty area at 0, 0 would drag Left and Top to 0.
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

void FrameChanges::GatherPixels() {
  for (int y = 0; y < Height; ++y) {
    std::uint8_t *row = &written_[static_cast<std::size_t>(y) * Width];
    // Most rows of most frames hold no mark: looked over a word at a time.
    std::uint64_t any = 0;
    for (int x = 0; x < Width; x += 8) {
      std::uint64_t word;
      std::memcpy(&word, row + x, sizeof word);
      any |= word;
    }
    if (any == 0) {
      continue;
    }
    int left = 0;
    // Needs no bound, since a mark is known to exist.
    while (row[left] == 0) {
      ++left;
    }
    int right = Width;
    while (row[right - 1] == 0) {
      --right;
    }
    // Gaps are covered too: marks at 5 and 9 give [5, 10).
    NoteRun(y, left, right - left);
    std::fill(row + left, row + right, std::uint8_t{0});
  }
}

bool FrameChanges::AnyPixel() {
  GatherPixels();
  return std::any_of(rows_.begin(), rows_.end(),
                     [](const RowSpan &row) { return row.Left < row.Right; });
}

Frame FrameChanges::Make(std::uint8_t mode) {
  GatherPixels();
  Frame frame;
  frame.Mode = mode;
  frame.ModeSet = modeSet_;
  frame.PaletteChanged = palette_;
  // A view of rows_, not a copy.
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
  if (left < right) {
    frame.Changed = Area{left, top, right, bottom};
  }
  return frame;
}

void FrameChanges::Clear() {
  // The marks were taken into the rows when the frame was made.
  rows_.fill(Unchanged);
  palette_ = false;
  modeSet_ = false;
  console_.clear();
}

}  // namespace pc
