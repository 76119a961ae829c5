#include "cell_frame.h"

#include <algorithm>
#include <utility>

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

namespace {

// The colours a cell shows, whichever way round it may go out: cells of one
// pair need no colour set between them.
std::uint64_t PairOf(const Cell &cell, bool interchangeable) {
  auto first = static_cast<std::uint32_t>(cell.Foreground);
  auto second = static_cast<std::uint32_t>(cell.Background);
  if (interchangeable && first > second) {
    std::swap(first, second);
  }
  return (std::uint64_t{first} << 32) | second;
}

// One of the pair's colours is in force where it would go: either way round
// when colours are interchangeable.
bool SharesPen(std::uint64_t pair, bool interchangeable, const CellFrame::PenState &state) {
  const auto first = static_cast<std::int32_t>(static_cast<std::uint32_t>(pair >> 32));
  const auto second = static_cast<std::int32_t>(static_cast<std::uint32_t>(pair));
  const auto foreground = [&](std::int32_t colour) {
    return colour != AnyColour && state.ForegroundKnown && colour == state.Pen.Foreground;
  };
  const auto background = [&](std::int32_t colour) {
    return colour != AnyColour && state.BackgroundKnown && colour == state.Pen.Background;
  };
  if (interchangeable) {
    return foreground(first) || background(first) || foreground(second) || background(second);
  }
  return foreground(first) || background(second);
}

}  // namespace

int CellFrame::Needs(const Cell &form, const PenState &state) {
  return static_cast<int>(form.Foreground != AnyColour &&
                          (!state.ForegroundKnown || form.Foreground != state.Pen.Foreground)) +
         static_cast<int>(form.Background != AnyColour &&
                          (!state.BackgroundKnown || form.Background != state.Pen.Background));
}

void CellFrame::WriteCell(std::string &out, const CellWriter &writer, std::size_t index, int left,
                          int top, PenState &state) const {
  const int x = left + static_cast<int>(index % static_cast<std::size_t>(columns_));
  const int y = top + static_cast<int>(index / static_cast<std::size_t>(columns_));
  if (state.CursorColumn < 0) {
    writer.MoveTo(out, x, y);
  } else if (state.CursorColumn != x || state.CursorRow != y) {
    writer.MoveFrom(out, state.CursorColumn, state.CursorRow, x, y);
  }
  Cell form = wanted_[index];
  if (interchangeable_) {
    const Cell other = Swapped(form);
    if (other.Symbol != 0 && Needs(other, state) < Needs(form, state)) {
      form = other;
    }
  }
  // Only the colours that matter and differ from the pen's.
  const bool foreground = form.Foreground != AnyColour &&
                          (!state.ForegroundKnown || form.Foreground != state.Pen.Foreground);
  const bool background = form.Background != AnyColour &&
                          (!state.BackgroundKnown || form.Background != state.Pen.Background);
  if (foreground && background) {
    writer.Colours(out, form.Foreground, form.Background);
  } else if (foreground) {
    writer.Foreground(out, form.Foreground);
  } else if (background) {
    writer.Background(out, form.Background);
  }
  if (foreground) {
    state.Pen.Foreground = form.Foreground;
    state.ForegroundKnown = true;
  }
  if (background) {
    state.Pen.Background = form.Background;
    state.BackgroundKnown = true;
  }
  AppendUtf8(out, form.Symbol);
  state.CursorColumn = x + 1 < screenColumns_ ? x + 1 : -1;
  state.CursorRow = y;
}

std::size_t CellFrame::WriteInOrder(std::string &out, const CellWriter &writer, int left, int top,
                                    std::size_t budget, PenState &state) const {
  const std::size_t start = out.size();
  std::size_t count = 0;
  for (; count < candidates_.size() && out.size() - start < budget; ++count) {
    WriteCell(out, writer, candidates_[count], left, top, state);
  }
  return count;
}

void CellFrame::WriteByColours(std::string &out, const CellWriter &writer, int left, int top,
                               std::size_t budget, PenState &state) {
  // The candidates by pair, each pair's in their order.
  byPair_.clear();
  for (std::size_t position = 0; position < candidates_.size(); ++position) {
    byPair_.push_back({PairOf(wanted_[candidates_[position]], interchangeable_), position});
  }
  std::sort(byPair_.begin(), byPair_.end());
  groups_.clear();
  for (std::size_t at = 0; at < byPair_.size();) {
    std::size_t next = at;
    while (next < byPair_.size() && byPair_[next].Pair == byPair_[at].Pair) {
      ++next;
    }
    groups_.push_back({byPair_[at].Pair, at, next});
    at = next;
  }
  const std::size_t start = out.size();
  const auto take = [&](Group &group) {
    for (std::size_t at = group.Begin; at < group.End && out.size() - start < budget; ++at) {
      const std::size_t index = candidates_[byPair_[at].Position];
      WriteCell(out, writer, index, left, top, state);
      sent_.push_back(index);
    }
    group.End = group.Begin;  // taken
  };
  // First the pair of the cell that has waited longest (the first in order),
  // then, for as long as there is room, the largest pair that keeps a colour
  // in force, else the largest.
  for (Group &group : groups_) {
    if (byPair_[group.Begin].Position == 0) {
      take(group);
      break;
    }
  }
  while (out.size() - start < budget) {
    Group *best = nullptr;
    bool bestShares = false;
    for (Group &group : groups_) {
      if (group.End == group.Begin) {
        continue;
      }
      const bool shares = SharesPen(group.Pair, interchangeable_, state);
      if (best == nullptr || (shares && !bestShares) ||
          (shares == bestShares && group.End - group.Begin > best->End - best->Begin)) {
        best = &group;
        bestShares = shares;
      }
    }
    if (best == nullptr) {
      break;
    }
    take(*best);
  }
}

bool CellFrame::Compose(std::string &out, const CellWriter &writer, int left, int top,
                        std::size_t budget, bool settle) {
  const std::uint32_t call = call_++;
  // The cells to send now, row by row from where the last call stopped.
  candidates_.clear();
  for (int step = 0; step < rows_ && changedRows_ > 0; ++step) {
    const int row = (resumeRow_ + step) % rows_;
    if (!rowChanged_[static_cast<std::size_t>(row)]) {
      continue;
    }
    for (int column = 0; column < columns_; ++column) {
      const std::size_t index = Index(column, row);
      if (wanted_[index] == shown_[index]) {
        continue;
      }
      if (settle) {
        const std::uint32_t waited = call - waitingSince_[index];
        const bool changing = call - changedIn_[index] < QuietCalls && waited < SettleCalls;
        if (changing || (unfinished_[index] && waited < UnfinishedCalls)) {
          continue;  // shown in a later call
        }
      }
      candidates_.push_back(index);
    }
  }

  const std::size_t start = out.size();
  PenState state;
  const std::size_t written = WriteInOrder(out, writer, left, top, budget, state);
  const bool full = written < candidates_.size();
  sent_.clear();
  if (full) {
    // More changed than the link takes now: the cells that share colours go
    // together, so that the frame carries as many of them as it can.
    out.resize(start);
    state = PenState{};
    WriteByColours(out, writer, left, top, budget, state);
  } else {
    sent_.assign(candidates_.begin(), candidates_.end());
  }
  for (const std::size_t index : sent_) {
    shown_[index] = wanted_[index];
  }
  if (!sent_.empty()) {
    writer.ResetAttributes(out);
  }

  // A row is done once it shows all it should; a call that stopped early
  // goes on next time from the first row it left cells in.
  int resume = -1;
  for (int step = 0; step < rows_ && changedRows_ > 0; ++step) {
    const int row = (resumeRow_ + step) % rows_;
    if (!rowChanged_[static_cast<std::size_t>(row)]) {
      continue;
    }
    bool differs = false;
    for (int column = 0; column < columns_ && !differs; ++column) {
      const std::size_t index = Index(column, row);
      differs = wanted_[index] != shown_[index];
    }
    if (!differs) {
      rowChanged_[static_cast<std::size_t>(row)] = false;
      --changedRows_;
    }
  }
  if (full) {
    for (const std::size_t index : candidates_) {
      if (wanted_[index] != shown_[index]) {
        resume = static_cast<int>(index / static_cast<std::size_t>(columns_));
        break;
      }
    }
  }
  resumeRow_ = std::max(0, resume);
  return full;
}

}  // namespace pc
