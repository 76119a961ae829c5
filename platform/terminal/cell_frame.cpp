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
  changedIn_.assign(shown_.size(), 0);
  waitingSince_.assign(shown_.size(), 0);
  rowChanged_.assign(static_cast<std::size_t>(rows_), false);
  changedRows_ = 0;
  resumeRow_ = 0;
}

void CellFrame::Set(int column, int row, const Cell &cell) {
  if (column < 0 || column >= columns_ || row < 0 || row >= rows_) {
    return;
  }
  const std::size_t index = Index(column, row);
  Cell &wanted = wanted_[index];
  if (wanted == cell) {
    return;
  }
  if (wanted == shown_[index]) {
    waitingSince_[index] = call_;
  }
  wanted = cell;
  changedIn_[index] = call_;
  if (!rowChanged_[static_cast<std::size_t>(row)]) {
    rowChanged_[static_cast<std::size_t>(row)] = true;
    ++changedRows_;
  }
}

void CellFrame::Compose(std::string &out, const CellWriter &writer, int left, int top,
                        std::size_t budget, bool settle) {
  const std::uint32_t call = call_++;
  const std::size_t start = out.size();
  bool wrote = false;
  bool foregroundKnown = false;
  bool backgroundKnown = false;
  Cell pen;  // the colours in force
  for (int step = 0; step < rows_ && changedRows_ > 0; ++step) {
    const int row = (resumeRow_ + step) % rows_;
    if (!rowChanged_[static_cast<std::size_t>(row)]) {
      continue;
    }
    int cursor = -1;  // column the cursor stands at, if known
    bool unsettled = false;
    for (int column = 0; column < columns_; ++column) {
      const std::size_t index = Index(column, row);
      const Cell &cell = wanted_[index];
      if (cell == shown_[index]) {
        continue;
      }
      if (settle && changedIn_[index] == call && call - waitingSince_[index] < SettleCalls) {
        unsettled = true;  // still changing: shown next time
        continue;
      }
      if (out.size() - start >= budget) {
        resumeRow_ = row;  // this row is not done: it goes first next time
        if (wrote) {
          writer.ResetAttributes(out);
        }
        return;
      }
      if (cursor != column) {
        writer.MoveTo(out, left + column, top + row);
      }
      // Only the colours that matter and differ from the pen's.
      const bool foreground =
          cell.Foreground != AnyColour && (!foregroundKnown || cell.Foreground != pen.Foreground);
      const bool background =
          cell.Background != AnyColour && (!backgroundKnown || cell.Background != pen.Background);
      if (foreground && background) {
        writer.Colours(out, cell.Foreground, cell.Background);
      } else if (foreground) {
        writer.Foreground(out, cell.Foreground);
      } else if (background) {
        writer.Background(out, cell.Background);
      }
      if (foreground) {
        pen.Foreground = cell.Foreground;
        foregroundKnown = true;
      }
      if (background) {
        pen.Background = cell.Background;
        backgroundKnown = true;
      }
      AppendUtf8(out, cell.Symbol);
      shown_[index] = cell;
      cursor = column + 1;
      wrote = true;
    }
    if (!unsettled) {
      rowChanged_[static_cast<std::size_t>(row)] = false;
      --changedRows_;
    }
  }
  resumeRow_ = 0;
  if (wrote) {
    writer.ResetAttributes(out);
  }
}

}  // namespace pc
