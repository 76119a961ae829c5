// Draws the picture as one image in a pixel protocol (kitty, iTerm2, sixels)
// with libchafa, and tells from the environment which of them the terminal
// has, by chafa's database of terminals.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "terminal_capabilities.h"

namespace pc {

class ChafaPainter final {
 public:
  // Detects the terminal from this environment (as main's envp).
  explicit ChafaPainter(char **environment);
  ~ChafaPainter();
  ChafaPainter(const ChafaPainter &) = delete;
  ChafaPainter &operator=(const ChafaPainter &) = delete;

  [[nodiscard]] const GraphicsFacts &Graphics() const { return graphics_; }

  // The whole RGB8 image as one image in this protocol over columns x rows
  // cells, each cellWidth x cellHeight pixels.
  void PaintImage(PictureKind kind, const std::uint8_t *rgb, int width, int height, int columns,
                  int rows, int cellWidth, int cellHeight, std::string &out);

 private:
  struct Library;
  std::unique_ptr<Library> library_;
  GraphicsFacts graphics_;
};

}  // namespace pc
