// Draws the picture for the terminal with libchafa: finds out what the
// terminal can show from its environment, turns pixels into character cells
// (or one image in a pixel protocol) and writes the control sequences.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cell_frame.h"

namespace pc {

enum class PictureKind { Symbols, Sixels, Kitty, Iterm2 };
enum class ColourDepth { Direct, Indexed256, Indexed16, Indexed8 };

struct PictureChoice {
  PictureKind Kind = PictureKind::Symbols;
  ColourDepth Depth = ColourDepth::Direct;
  bool Supplemented = false;  // direct colour added from the fallback sequences
};

// What the terminal database found for the terminal.
struct TerminalFeatures {
  bool Kitty = false;
  bool Iterm2 = false;
  bool Sixels = false;
  bool Direct = false;
  bool Indexed256 = false;
  bool Indexed16 = false;
};

// The picture to draw, from the terminal's features and its environment
// (null where unset). A terminal multiplexer (tmux, screen) passes no pixel
// protocol through. A modern terminal that the database gives no direct colour
// still gets it: tmux, screen, xterm-256color, or COLORTERM truecolor/24bit.
PictureChoice ChoosePicture(const TerminalFeatures &features, const char *term,
                            const char *colorTerm, const char *tmux);

class ChafaPainter final : public CellWriter {
 public:
  // Detects the terminal from this environment (as main's envp).
  explicit ChafaPainter(char **environment);
  ~ChafaPainter() override;
  ChafaPainter(const ChafaPainter &) = delete;
  ChafaPainter &operator=(const ChafaPainter &) = delete;

  [[nodiscard]] const PictureChoice &Choice() const { return choice_; }

  // Symbols: the half-block cells for an RGB8 image of exactly 8 x 8 pixels
  // per cell, columns x rows cells, written row by row into cells.
  void PaintCells(const std::uint8_t *rgb, int columns, int rows, Cell *cells);

  // Pixel protocols: the whole RGB8 image as one image over columns x rows
  // cells, each cellWidth x cellHeight pixels.
  void PaintImage(const std::uint8_t *rgb, int width, int height, int columns, int rows,
                  int cellWidth, int cellHeight, std::string &out);

  void MoveTo(std::string &out, int column, int row) const override;
  void Colours(std::string &out, std::int32_t foreground, std::int32_t background) const override;
  void Foreground(std::string &out, std::int32_t colour) const override;
  void Background(std::string &out, std::int32_t colour) const override;
  void ResetAttributes(std::string &out) const override;

 private:
  struct Library;
  std::unique_ptr<Library> library_;
  PictureChoice choice_;
};

}  // namespace pc
