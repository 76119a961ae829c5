#include "cell_frame.h"

#include <algorithm>

namespace pc {

void AppendUtf8(std::string &out, char32_t character) {
  const auto byte = [&out](std::uint32_t value) { out.push_back(static_cast<char>(value)); };
  const auto code = static_cast<std::uint32_t>(character);
  if (code < 0x80) {
    byte(code);
  } else if (code < 0x800) {
    byte(0xC0 | (code >> 6));
    byte(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    byte(0xE0 | (code >> 12));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  } else {
    byte(0xF0 | (code >> 18));
    byte(0x80 | ((code >> 12) & 0x3F));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  }
}

void CellFrame::Resize(int columns, int rows) {
  columns_ = std::max(0, columns);
  rows_ = std::max(0, rows);
  shown_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), Cell{});
  wanted_ = shown_;
  firstChangedRow_ = 0;
  lastChangedRow_ = -1;
}

void CellFrame::Set(int column, int row, const Cell &cell) {
  if (column < 0 || column >= columns_ || row < 0 || row >= rows_) {
    return;
  }
  Cell &wanted = wanted_[Index(column, row)];
  if (wanted == cell) {
    return;
  }
  wanted = cell;
  if (lastChangedRow_ < firstChangedRow_) {
    firstChangedRow_ = lastChangedRow_ = row;
  } else {
    firstChangedRow_ = std::min(firstChangedRow_, row);
    lastChangedRow_ = std::max(lastChangedRow_, row);
  }
}

void CellFrame::Compose(std::string &out, const CellWriter &writer, int left, int top) {
  bool wrote = false;
  bool coloursKnown = false;
  Cell pen;  // the colours in force
  for (int row = firstChangedRow_; row <= lastChangedRow_; ++row) {
    int cursor = -1;  // column the cursor stands at, if known
    for (int column = 0; column < columns_; ++column) {
      const std::size_t index = Index(column, row);
      const Cell &cell = wanted_[index];
      if (cell == shown_[index]) {
        continue;
      }
      if (cursor != column) {
        writer.MoveTo(out, left + column, top + row);
      }
      // Only the colours that differ from the pen's, both when it is unknown.
      const bool foreground = !coloursKnown || cell.Foreground != pen.Foreground;
      const bool background = !coloursKnown || cell.Background != pen.Background;
      if (foreground && background) {
        writer.Colours(out, cell.Foreground, cell.Background);
      } else if (foreground) {
        writer.Foreground(out, cell.Foreground);
      } else if (background) {
        writer.Background(out, cell.Background);
      }
      coloursKnown = true;
      pen = cell;
      AppendUtf8(out, cell.Symbol);
      shown_[index] = cell;
      cursor = column + 1;
      wrote = true;
    }
  }
  if (wrote) {
    writer.ResetAttributes(out);
  }
  firstChangedRow_ = 0;
  lastChangedRow_ = -1;
}

}  // namespace pc
