// The character cells of the picture as last sent to the terminal, and the
// output that brings the terminal from there to a new set of cells: only the
// runs of cells that changed, each after a cursor move.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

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

  // The cell the next Compose is to show.
  void Set(int column, int row, const Cell &cell);
  // Appends what changes the terminal from the cells it shows to the cells
  // set, the picture's top-left cell at (left, top), and takes those as shown.
  // Leaves the attributes reset when it wrote anything.
  void Compose(std::string &out, const CellWriter &writer, int left, int top);

 private:
  [[nodiscard]] std::size_t Index(int column, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column);
  }

  int columns_ = 0;
  int rows_ = 0;
  std::vector<Cell> shown_;
  std::vector<Cell> wanted_;
  int firstChangedRow_ = 0;  // rows outside [first, last] are unchanged
  int lastChangedRow_ = -1;
};

// UTF-8 of one character.
void AppendUtf8(std::string &out, char32_t character);

}  // namespace pc
