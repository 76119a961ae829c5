// The picture as images of a pixel protocol (sixels, kitty's, iTerm2's),
// enlarged as the window enlarges it (the sharp scaler: whole multiples,
// then one smooth step, at 4:3) to the pixels of the cells it covers, and
// sent by parts: only the cells that changed, row by row of cells, as
// images placed at their cells, a band of cell rows at a time within the
// bytes the link has room for. The cells under an image keep it until
// another covers them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "machine/frame.h"
#include "picture/dac_colours.h"
#include "picture/sharp_scaler.h"
#include "picture_layout.h"
#include "png_encoder.h"
#include "sixel_encoder.h"
#include "terminal_capabilities.h"

namespace pc {

class ImagePainter {
 public:
  explicit ImagePainter(PictureKind kind) : kind_(kind) {}

  // The picture's cells, each cellWidth x cellHeight pixels (0 where the
  // terminal does not say). False when the image would be larger than
  // MaxImageSide in either direction: cells show such a picture instead.
  bool Resize(const PictureLayout &layout, int cellWidth, int cellHeight);

  // These picture pixels changed (or all of them): their cells are sent.
  void Changed(const Area &pixels);
  // Those of each picture row (see Frame::Rows).
  void Changed(std::span<const RowSpan> rows);
  void ChangedAll();
  [[nodiscard]] bool Pending() const { return pendingRows_ > 0; }
  // What the cells still to send are likely to cost.
  [[nodiscard]] double PendingBytes() const;

  // Appends images of the changed cells at their places, band after band of
  // cell rows from the top, while out has grown by less than budget bytes
  // (one band at least); true when the frame is full: some are left for the
  // next frame, or the budget is spent.
  bool Compose(std::string &out, std::span<const std::uint8_t> video, const PackedPalette &colours,
               std::size_t budget);

  // The terminal was cleared (or the picture is leaving): what removes the
  // images it keeps apart from its cells (kitty's), to append before.
  void Forget(std::string &out);

  // The size of one side of an image, at most, in pixels.
  static constexpr int MaxImageSide = 4096;
  // Cell size taken where the terminal does not say.
  static constexpr int DefaultCellWidth = 10;
  static constexpr int DefaultCellHeight = 20;
  // Pixel rows of one image, at most (whole cell rows, at least one).
  static constexpr int BandPixelRows = 240;

 private:
  void AppendBand(std::string &out, const std::uint8_t *video, const Area &cells);
  // The colours of the picture pixels that these window pixels show.
  std::span<const std::uint32_t> ColoursShown(const std::uint8_t *video, const Area &pixels);

  PictureKind kind_;
  PictureLayout layout_;
  int cellWidth_ = DefaultCellWidth;
  int cellHeight_ = DefaultCellHeight;
  SharpScaler scaler_;
  WindowColours colours_{};
  // For each cell row of the picture, the cell columns [first, second) to
  // send, relative to the picture's left; and how many rows have some.
  std::vector<std::pair<int, int>> pending_;
  int pendingRows_ = 0;
  std::vector<std::uint32_t> pixels_;
  std::vector<std::uint32_t> shown_;
  SixelEncoder sixels_;
  PngEncoder png_;
  // Kitty's images: which shows each cell of the picture (0: none), and how
  // many cells each shows; one that shows none is deleted.
  std::vector<int> owner_;
  std::unordered_map<int, int> cellsShown_;
  // What a cell of the picture's images has cost of late: what a band of
  // them is likely to cost.
  double bytesPerCell_ = 40;
  int nextId_ = 1;
};

}  // namespace pc
