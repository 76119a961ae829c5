#include "image_painter.h"

#include <algorithm>
#include <array>

#include "iterm2_image.h"
#include "kitty_image.h"

namespace pc {

namespace {

// Cell sizes outside this, in pixels, are not believed.
constexpr int SmallestCell = 4;
constexpr int LargestCell = 128;
// Kitty's ids start again after this many images, all deleted.
constexpr int MostIds = 1 << 30;
constexpr double LeastBytesPerCell = 16;
constexpr double LeastCellsMeasured = 32;

void AppendMove(std::string &out, int column, int row) {
  out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

int Believed(int size, int otherwise) {
  return size >= SmallestCell && size <= LargestCell ? size : otherwise;
}

}  // namespace

bool ImagePainter::Resize(const PictureLayout &layout, int cellWidth, int cellHeight) {
  layout_ = layout;
  const bool given = Believed(cellWidth, 0) > 0 && Believed(cellHeight, 0) > 0;
  cellWidth_ = given ? cellWidth : DefaultCellWidth;
  cellHeight_ = given ? cellHeight : DefaultCellHeight;
  const long width = static_cast<long>(layout.Width) * cellWidth_;
  const long height = static_cast<long>(layout.Height) * cellHeight_;
  pending_.clear();
  pendingRows_ = 0;
  if (width > MaxImageSide || height > MaxImageSide || width <= 0 || height <= 0) {
    return false;
  }
  scaler_.Resize(static_cast<int>(width), static_cast<int>(height));
  if (kind_ == PictureKind::Kitty) {
    owner_.assign(static_cast<std::size_t>(layout.Width) * static_cast<std::size_t>(layout.Height),
                  0);
  }
  ChangedAll();
  return true;
}

void ImagePainter::Changed(const Area &pixels) {
  const Area reached = scaler_.Reached(pixels);
  if (reached.Empty()) {
    return;
  }
  if (pending_.size() != static_cast<std::size_t>(layout_.Height)) {
    return;  // no picture in images
  }
  // Every cell that holds a window pixel the change reached.
  const int left = reached.Left / cellWidth_;
  const int right = std::min(layout_.Width, (reached.Right + cellWidth_ - 1) / cellWidth_);
  const int bottom = std::min(layout_.Height, (reached.Bottom + cellHeight_ - 1) / cellHeight_);
  for (int row = reached.Top / cellHeight_; row < bottom; ++row) {
    auto &[first, end] = pending_[static_cast<std::size_t>(row)];
    if (first >= end) {
      ++pendingRows_;
      first = left;
      end = right;
    } else {
      first = std::min(first, left);
      end = std::max(end, right);
    }
  }
}

void ImagePainter::Changed(std::span<const RowSpan> rows) {
  for (std::size_t y = 0; y < rows.size(); ++y) {
    if (!rows[y].Empty()) {
      const int row = static_cast<int>(y);
      Changed(Area{rows[y].Left, row, rows[y].Right, row + 1});
    }
  }
}

double ImagePainter::PendingBytes() const {
  long cells = 0;
  for (const auto &[first, end] : pending_) {
    cells += std::max(0, end - first);
  }
  return static_cast<double>(cells) * bytesPerCell_;
}

void ImagePainter::ChangedAll() {
  pending_.assign(static_cast<std::size_t>(std::max(0, layout_.Height)), {0, layout_.Width});
  pendingRows_ = static_cast<int>(pending_.size());
}

bool ImagePainter::Compose(std::string &out, std::span<const std::uint8_t> video,
                           const PackedPalette &colours, std::size_t budget) {
  if (!Pending() || video.size() < static_cast<std::size_t>(VideoBytes)) {
    return false;
  }
  colours_ = InLayout(colours, PixelLayout{});
  if (kind_ == PictureKind::Kitty && nextId_ >= MostIds) {
    Forget(out);
  }
  const std::size_t start = out.size();
  const int bandRows = std::max(1, BandPixelRows / cellHeight_);
  const int rows = static_cast<int>(pending_.size());
  for (int row = 0; row < rows && Pending();) {
    if (pending_[static_cast<std::size_t>(row)].first >=
        pending_[static_cast<std::size_t>(row)].second) {
      ++row;
      continue;
    }
    // A band: the next rows that have cells to send, their columns together,
    // as many cells as the room left is likely to take (one at least).
    const double room = static_cast<double>(budget - std::min(budget, out.size() - start));
    const long cells = std::max(1L, static_cast<long>(room / bytesPerCell_));
    Area band{layout_.Width, row, 0, row};
    while (band.Bottom < rows && band.Bottom - band.Top < bandRows) {
      auto &[first, end] = pending_[static_cast<std::size_t>(band.Bottom)];
      const int left = std::min(band.Left, first);
      const int right = std::max(band.Right, end);
      if (first >= end ||
          (band.Bottom > band.Top &&
           static_cast<long>(right - left) * (band.Bottom + 1 - band.Top) > cells)) {
        break;
      }
      if (end - first > cells) {
        // One row is more than the room: its first cells now, the rest later.
        band = Area{first, band.Bottom, first + static_cast<int>(cells), band.Bottom + 1};
        first = band.Right;
        break;
      }
      band.Left = left;
      band.Right = right;
      first = end = 0;
      --pendingRows_;
      ++band.Bottom;
    }
    const std::size_t before = out.size();
    AppendBand(out, video.data(), band);
    const double sent = static_cast<double>(out.size() - before);
    const double area = static_cast<double>(band.Right - band.Left) * (band.Bottom - band.Top);
    // Up at once, down slowly: a band over the room costs the link more
    // than one under it saves. Never below what a cell of a landscape
    // costs (a black picture's cost next to nothing), and not from bands
    // of a few cells, whose cost is mostly the image's own (its colours).
    if (area >= LeastCellsMeasured) {
      bytesPerCell_ =
          std::max({LeastBytesPerCell, sent / area, (3 * bytesPerCell_ + sent / area) / 4});
    }
    row = band.Bottom - 1;  // the last row may have cells left
    if (out.size() - start >= budget) {
      return true;  // the frame is full
    }
  }
  return Pending();
}

void ImagePainter::Forget(std::string &out) {
  if (kind_ == PictureKind::Kitty) {
    out += KittyDeleteAll;
    std::fill(owner_.begin(), owner_.end(), 0);
    cellsShown_.clear();
    nextId_ = 1;
  }
  ChangedAll();
}

std::span<const std::uint32_t> ImagePainter::ColoursShown(const std::uint8_t *video,
                                                          const Area &pixels) {
  // The picture pixels whose enlargement the window pixels may show, and a
  // pixel more on each side.
  const Area &picture = scaler_.Picture();
  const int width = std::max(1, picture.Right - picture.Left);
  const int height = std::max(1, picture.Bottom - picture.Top);
  const auto source = [](int at, int start, int size, int count) {
    return std::clamp(static_cast<int>(static_cast<long>(at - start) * count / size), 0, count);
  };
  const int left = std::max(0, source(pixels.Left, picture.Left, width, VideoWidth) - 1);
  const int right = std::min(VideoWidth, source(pixels.Right, picture.Left, width, VideoWidth) + 1);
  const int top = std::max(0, source(pixels.Top, picture.Top, height, VideoHeight) - 1);
  const int bottom =
      std::min(VideoHeight, source(pixels.Bottom, picture.Top, height, VideoHeight) + 1);
  std::array<bool, 256> used{};
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      used[video[static_cast<std::size_t>(y) * VideoWidth + static_cast<std::size_t>(x)]] = true;
    }
  }
  shown_.clear();
  for (std::size_t i = 0; i < used.size(); ++i) {
    if (used[i]) {
      shown_.push_back(colours_[i]);
    }
  }
  return shown_;
}

void ImagePainter::AppendBand(std::string &out, const std::uint8_t *video, const Area &cells) {
  const Area pixels{cells.Left * cellWidth_, cells.Top * cellHeight_, cells.Right * cellWidth_,
                    cells.Bottom * cellHeight_};
  const int width = pixels.Right - pixels.Left;
  const int height = pixels.Bottom - pixels.Top;
  // Black where the 4:3 picture leaves the cells a bar.
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0U);
  PixelTarget target{pixels_.data(), width, width, height, PixelLayout{}, pixels.Left, pixels.Top};
  scaler_.Draw(video, colours_, pixels, target);
  AppendMove(out, layout_.Left + cells.Left, layout_.Top + cells.Top);
  const int columns = cells.Right - cells.Left;
  const int rows = cells.Bottom - cells.Top;
  if (kind_ == PictureKind::Sixels) {
    sixels_.Append(pixels_.data(), width, height, width, out, ColoursShown(video, pixels));
    return;
  }
  const std::string &png = png_.Encode(pixels_.data(), width, height, width);
  if (png.empty()) {
    return;  // no memory for it: the cells keep what they show
  }
  if (kind_ == PictureKind::Iterm2) {
    AppendIterm2Image(out, png, columns, rows);
    return;
  }
  const int id = nextId_++;
  AppendKittyImage(out, png, id, id, columns, rows);
  // The images this one hides wholly are gone.
  cellsShown_[id] = columns * rows;
  for (int row = cells.Top; row < cells.Bottom; ++row) {
    for (int column = cells.Left; column < cells.Right; ++column) {
      int &owner = owner_[static_cast<std::size_t>(row) * static_cast<std::size_t>(layout_.Width) +
                          static_cast<std::size_t>(column)];
      if (owner != 0 && --cellsShown_[owner] == 0) {
        cellsShown_.erase(owner);
        AppendKittyDelete(out, owner);
      }
      owner = id;
    }
  }
}

}  // namespace pc
