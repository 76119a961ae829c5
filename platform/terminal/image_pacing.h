// How fast the picture's images go over the link: no more of them on their
// way than the link has lately been seen to carry (so that a slow link is
// found out before much waits on it, and a key's result behind it), and
// when the link is too slow for images at all, so that cells show the
// picture instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

#include "image_painter.h"
#include "link_gauge.h"
#include "terminal_capabilities.h"

namespace pc {

class ImagePacing {
 public:
  using Clock = LinkGauge::Clock;

  // Images are paced while the picture is drawn as images (kind), and so
  // are the cells that took over from them on a slow link (a whole picture
  // of cells at once).
  [[nodiscard]] bool Paced(PictureKind kind) const {
    return kind != PictureKind::Cells || fellBack_;
  }
  // Answers came; by now the link has answered answeredBytes in all.
  void Answered(Clock::time_point now, std::uint64_t answeredBytes);
  // The bytes that may be on their way: what was answered in the last
  // quarter second, or a start.
  [[nodiscard]] std::size_t Allowance() const;
  // The bytes the next frame may carry: the link's budget, and while paced
  // no more than the allowance leaves.
  [[nodiscard]] std::size_t Budget(const LinkGauge &link, PictureKind kind) const;
  // The next frame waits: more than half the allowance is still on its way.
  [[nodiscard]] bool Holds(const LinkGauge &link, PictureKind kind) const {
    return Paced(kind) && link.OutstandingBytes() * 2 > Allowance();
  }

  // After a frame of images (filled: it left cells for the next): true once
  // the images have been seconds behind the picture on a slow link for long
  // enough that a terminal busy with its first images is not taken for one.
  bool TooSlow(const LinkGauge &link, const ImagePainter &painter, Clock::time_point now,
               bool filled);
  // The picture's size changed: how far behind the images are is judged afresh.
  void Restart() { behindSince_.reset(); }
  // Cells took over from the images.
  void NoteFellBack() { fellBack_ = true; }

 private:
  // When answers came, with the bytes answered by then.
  std::deque<std::pair<Clock::time_point, std::uint64_t>> answered_;
  // Since when the images have been behind the picture on a slow link.
  std::optional<Clock::time_point> behindSince_;
  bool fellBack_ = false;  // the link was found too slow for images
};

}  // namespace pc
