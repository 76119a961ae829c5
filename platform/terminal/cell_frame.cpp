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

namespace {

// The same look with the colours the other way round, or no symbol when
// there is none.
Cell Swapped(const Cell &cell) {
  switch (cell.Symbol) {
    case LowerHalfBlock:
      return Cell{UpperHalfBlock, cell.Background, cell.Foreground};
    case U' ':
      if (cell.Foreground == AnyColour && cell.Background != AnyColour) {
        return Cell{FullBlock, cell.Background, AnyColour};
      }
      break;
    default:
      break;
  }
  return Cell{0, 0, 0};
}

}  // namespace

void CellFrame::Resize(int columns, int rows) {
  columns_ = std::max(0, columns);
  rows_ = std::max(0, rows);
  shown_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), Cell{});
  wanted_ = shown_;
  changedIn_.assign(shown_.size(), 0);
  waitingSince_.assign(shown_.size(), 0);
  unfinished_.assign(shown_.size(), false);
  rowChanged_.assign(static_cast<std::size_t>(rows_), false);
  changedRows_ = 0;
  resumeRow_ = 0;
}

void CellFrame::AssumeShown(const Cell &cell) {
  shown_.assign(shown_.size(), cell);
  // What was set and not shown yet is still wanted.
  for (std::size_t index = 0; index < wanted_.size(); ++index) {
    if (wanted_[index].Symbol == 0) {
      wanted_[index] = cell;
    }
  }
}

void CellFrame::Set(int column, int row, const Cell &cell, bool unfinished) {
  if (column < 0 || column >= columns_ || row < 0 || row >= rows_) {
    return;
  }
  const std::size_t index = Index(column, row);
  unfinished_[index] = unfinished;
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

bool CellFrame::Compose(std::string &out, const CellWriter &writer, int left, int top,
                        std::size_t budget, bool settle) {
  const std::uint32_t call = call_++;
  const std::size_t start = out.size();
  bool wrote = false;
  bool foregroundKnown = false;
  bool backgroundKnown = false;
  Cell pen;  // the colours in force
  // Where the cursor stands on the terminal, if known.
  int cursorColumn = -1;
  int cursorRow = -1;
  for (int step = 0; step < rows_ && changedRows_ > 0; ++step) {
    const int row = (resumeRow_ + step) % rows_;
    if (!rowChanged_[static_cast<std::size_t>(row)]) {
      continue;
    }
    bool unsettled = false;
    for (int column = 0; column < columns_; ++column) {
      const std::size_t index = Index(column, row);
      const Cell &cell = wanted_[index];
      if (cell == shown_[index]) {
        continue;
      }
      if (settle) {
        const std::uint32_t waited = call - waitingSince_[index];
        const bool changing = call - changedIn_[index] < QuietCalls && waited < SettleCalls;
        if (changing || (unfinished_[index] && waited < UnfinishedCalls)) {
          unsettled = true;  // shown in a later call
          continue;
        }
      }
      if (out.size() - start >= budget) {
        resumeRow_ = row;  // this row is not done: it goes first next time
        if (wrote) {
          writer.ResetAttributes(out);
        }
        return true;
      }
      const int x = left + column;
      const int y = top + row;
      if (cursorColumn < 0) {
        writer.MoveTo(out, x, y);
      } else if (cursorColumn != x || cursorRow != y) {
        writer.MoveFrom(out, cursorColumn, cursorRow, x, y);
      }
      const auto needs = [&](const Cell &form) {
        return (form.Foreground != AnyColour &&
                (!foregroundKnown || form.Foreground != pen.Foreground)) +
               (form.Background != AnyColour &&
                (!backgroundKnown || form.Background != pen.Background));
      };
      Cell form = cell;
      if (interchangeable_) {
        const Cell other = Swapped(cell);
        if (other.Symbol != 0 && needs(other) < needs(form)) {
          form = other;
        }
      }
      // Only the colours that matter and differ from the pen's.
      const bool foreground =
          form.Foreground != AnyColour && (!foregroundKnown || form.Foreground != pen.Foreground);
      const bool background =
          form.Background != AnyColour && (!backgroundKnown || form.Background != pen.Background);
      if (foreground && background) {
        writer.Colours(out, form.Foreground, form.Background);
      } else if (foreground) {
        writer.Foreground(out, form.Foreground);
      } else if (background) {
        writer.Background(out, form.Background);
      }
      if (foreground) {
        pen.Foreground = form.Foreground;
        foregroundKnown = true;
      }
      if (background) {
        pen.Background = form.Background;
        backgroundKnown = true;
      }
      AppendUtf8(out, form.Symbol);
      shown_[index] = cell;
      cursorColumn = x + 1 < screenColumns_ ? x + 1 : -1;
      cursorRow = y;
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
  return false;
}

}  // namespace pc
