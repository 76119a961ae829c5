// The control sequences for cells: ECMA-48 cursor moves and SGR colours in
// the form the chosen depth needs.
#pragma once

#include "cell_frame.h"
#include "terminal_capabilities.h"

namespace pc {

class AnsiWriter final : public CellWriter {
 public:
  AnsiWriter(ColourDepth depth, BrightColours bright) : depth_(depth), bright_(bright) {}

  void MoveTo(std::string &out, int column, int row) const override;
  // The shortest of an absolute move and the relative ones (up, down,
  // backspaces, left, right, carriage return).
  void MoveFrom(std::string &out, int fromColumn, int fromRow, int column, int row) const override;
  // Erases count cells from the cursor on, in the background colour in force
  // where the terminal erases so.
  static void EraseCells(std::string &out, int count);
  // Colours are packed 0xRRGGBB for direct colour, else terminal colour
  // numbers; with no colour nothing is written.
  void Colours(std::string &out, std::int32_t foreground, std::int32_t background) const override;
  void Foreground(std::string &out, std::int32_t colour) const override;
  void Background(std::string &out, std::int32_t colour) const override;
  void ResetAttributes(std::string &out) const override;

 private:
  void AppendForeground(std::string &out, std::int32_t colour) const;
  void AppendBackground(std::string &out, std::int32_t colour) const;

  ColourDepth depth_;
  BrightColours bright_;
};

}  // namespace pc
