// Draws the picture as one image in a pixel protocol (kitty, iTerm2, sixels)
// with libchafa, loaded only for such a terminal: the character cells need
// neither it nor the GLib under it, so a run on them is not at their mercy
// (a process short of memory, a system without them).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "terminal_capabilities.h"

namespace pc {

class ChafaPainter final {
 public:
  // Loads libchafa; null, with the reason, when it cannot be had.
  static std::unique_ptr<ChafaPainter> Open(std::string &reason);
  ~ChafaPainter();
  ChafaPainter(const ChafaPainter &) = delete;
  ChafaPainter &operator=(const ChafaPainter &) = delete;

  // The whole RGB8 image as one image in this protocol over columns x rows
  // cells, each cellWidth x cellHeight pixels.
  void PaintImage(PictureKind kind, const std::uint8_t *rgb, int width, int height, int columns,
                  int rows, int cellWidth, int cellHeight, std::string &out);

 private:
  struct Library;
  explicit ChafaPainter(std::unique_ptr<Library> library);
  std::unique_ptr<Library> library_;
};

}  // namespace pc
