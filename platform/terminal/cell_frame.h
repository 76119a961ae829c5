// The character cells of the picture as last sent to the terminal, and the
// output that brings the terminal from there to a new set of cells: only the
// runs of cells that changed, each after a cursor move; when a frame cannot
// hold them all, those of the same colours together.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace pc {

// A colour that does not matter: the foreground of a blank, the background
// of a full block. The terminal keeps whichever it has.
inline constexpr std::int32_t AnyColour = -1;

// U+2584: the lower half block; its foreground is the bottom, its background the top.
inline constexpr char32_t LowerHalfBlock = U'\u2584';
inline constexpr char32_t UpperHalfBlock = U'\u2580';
inline constexpr char32_t FullBlock = U'\u2588';

struct Cell {
  char32_t Symbol = 0;  // 0: nothing sent yet
  std::int32_t Foreground = 0;
  std::int32_t Background = 0;

  bool operator==(const Cell &) const = default;
};

// Writes the terminal's control sequences for cells.
class CellWriter {
 public:
  virtual ~CellWriter() = default;
  // Cursor to a 0-based column and row.
  virtual void MoveTo(std::string &out, int column, int row) const = 0;
  // Cursor from where it is known to stand to a 0-based column and row; a
  // writer may take a shorter way than MoveTo.
  virtual void MoveFrom(std::string &out, int fromColumn, int fromRow, int column, int row) const {
    static_cast<void>(fromColumn);
    static_cast<void>(fromRow);
    MoveTo(out, column, row);
  }
  virtual void Colours(std::string &out, std::int32_t foreground,
                       std::int32_t background) const = 0;
  virtual void Foreground(std::string &out, std::int32_t colour) const = 0;
  virtual void Background(std::string &out, std::int32_t colour) const = 0;
  virtual void ResetAttributes(std::string &out) const = 0;
};

class CellFrame {
 public:
  // A new size: nothing is known to be on the terminal.
  void Resize(int columns, int rows);
  // Every cell is known to show this (the terminal cleared them to it).
  void AssumeShown(const Cell &cell);
  // The terminal's width: a cell written in its last column leaves the
  // cursor there (lines do not wrap), else just after the cell.
  void SetScreenColumns(int columns) { screenColumns_ = columns; }
  // Every colour can be a foreground and a background alike: a lower half
  // block may go out as the upper one with its colours swapped, and a blank
  // as a full block, whichever keeps more of the colours in force.
  void SetColoursInterchangeable(bool interchangeable) { interchangeable_ = interchangeable; }

  // The cell the next Compose is to show; unfinished when part of the
  // picture under it is still to be drawn.
  void Set(int column, int row, const Cell &cell, bool unfinished = false);
  // Appends what changes the terminal from the cells it shows to the cells
  // set, the picture's top-left cell at (left, top), and takes those as shown.
  // Leaves the attributes reset when it wrote anything. Stops once it has
  // written about budget bytes, and is then true. When not all of it fits,
  // the cells of one pair of colours go together, first the pair of the
  // cell that has waited longest, so that the frame carries as many cells as
  // it can; the next call goes on from the first row left with cells to
  // send, so that every changed row has its turn.
  //
  // With settle, a cell waits while it keeps changing: until it has held
  // still for QuietCalls calls, but no longer than SettleCalls since it first
  // differed from what is shown; an unfinished cell waits for the rest of its
  // picture, up to UnfinishedCalls. A picture that is being drawn changes a
  // cell several times in quick succession, and the terminal then gets only
  // the later state.
  bool Compose(std::string &out, const CellWriter &writer, int left, int top,
               std::size_t budget = static_cast<std::size_t>(-1), bool settle = false);
  static constexpr std::uint32_t QuietCalls = 2;
  static constexpr std::uint32_t SettleCalls = 6;
  static constexpr std::uint32_t UnfinishedCalls = 20;
  // Cells set but not yet composed.
  [[nodiscard]] bool Pending() const { return changedRows_ > 0; }

  // What the terminal is known to be in while a frame is written.
  struct PenState {
    Cell Pen;  // the colours in force
    bool ForegroundKnown = false;
    bool BackgroundKnown = false;
    // Where the cursor stands on the terminal, if known.
    int CursorColumn = -1;
    int CursorRow = -1;
  };

 private:
  struct PairPosition {
    std::uint64_t Pair;
    std::size_t Position;  // in candidates_
    auto operator<=>(const PairPosition &) const = default;
  };
  struct Group {
    std::uint64_t Pair;
    std::size_t Begin;  // in byPair_; Begin == End once taken
    std::size_t End;
  };

  // The colours a cell needs set that are not in force.
  static int Needs(const Cell &form, const PenState &state);
  void WriteCell(std::string &out, const CellWriter &writer, std::size_t index, int left, int top,
                 PenState &state) const;
  // The candidates in their order, until the budget is spent; how many.
  std::size_t WriteInOrder(std::string &out, const CellWriter &writer, int left, int top,
                           std::size_t budget, PenState &state) const;
  // As many candidates as the budget takes, those of one pair of colours
  // together; the cells written go into sent_.
  void WriteByColours(std::string &out, const CellWriter &writer, int left, int top,
                      std::size_t budget, PenState &state);

  [[nodiscard]] std::size_t Index(int column, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column);
  }

  int columns_ = 0;
  int rows_ = 0;
  std::vector<Cell> shown_;
  std::vector<Cell> wanted_;
  std::vector<bool> rowChanged_;  // the row may hold cells not yet shown
  std::vector<bool> unfinished_;
  // For each cell, the Compose call in which it last changed, and the one
  // since which it has differed from what is shown.
  std::vector<std::uint32_t> changedIn_;
  std::vector<std::uint32_t> waitingSince_;
  std::uint32_t call_ = 1;
  int changedRows_ = 0;
  int resumeRow_ = 0;  // where the last Compose stopped
  int screenColumns_ = std::numeric_limits<int>::max();
  bool interchangeable_ = false;
  // Scratch of one Compose, kept for their room.
  std::vector<std::size_t> candidates_;  // the cells that may be sent now
  std::vector<std::size_t> sent_;
  std::vector<PairPosition> byPair_;
  std::vector<Group> groups_;
};

// UTF-8 of one character.
void AppendUtf8(std::string &out, char32_t character);

}  // namespace pc
