#include "image_pacing.h"

#include <algorithm>
#include <chrono>

namespace pc {

namespace {

// No more images on their way than was answered in the last quarter second,
// and this at least.
constexpr std::size_t StartBytes = 4096;
constexpr auto RateTime = std::chrono::milliseconds(250);
// A link that carries less than this, with frames filling their budget and
// the images this far behind the picture for this long, gets cells.
constexpr double SlowBytesPerSecond = 50000;
constexpr double BehindSeconds = 2.0;
constexpr auto BehindTime = std::chrono::milliseconds(2500);

}  // namespace

void ImagePacing::Answered(Clock::time_point now, std::uint64_t answeredBytes) {
  // The answers of the last RateTime, with the one before them as the start.
  answered_.emplace_back(now, answeredBytes);
  while (answered_.size() > 2 && now - answered_[1].first >= RateTime) {
    answered_.pop_front();
  }
}

std::size_t ImagePacing::Allowance() const {
  if (answered_.empty()) {
    return StartBytes;
  }
  const std::uint64_t recent = answered_.back().second - answered_.front().second;
  return std::max(StartBytes, static_cast<std::size_t>(std::min<std::uint64_t>(recent, 1U << 30U)));
}

std::size_t ImagePacing::Budget(const LinkGauge &link, PictureKind kind) const {
  if (!Paced(kind)) {
    return link.Budget();
  }
  const std::size_t allowance = Allowance();
  return std::min(link.Budget(), allowance - std::min(link.OutstandingBytes(), allowance / 2));
}

bool ImagePacing::TooSlow(const LinkGauge &link, const ImagePainter &painter, Clock::time_point now,
                          bool filled) {
  const double rate = static_cast<double>(link.Window()) /
                      std::chrono::duration<double>(LinkGauge::FrameTime).count();
  const bool behind =
      filled && rate < SlowBytesPerSecond && painter.PendingBytes() > rate * BehindSeconds;
  if (!behind) {
    behindSince_.reset();
  } else if (!behindSince_) {
    behindSince_ = now;
  } else if (now - *behindSince_ >= BehindTime) {
    return true;
  }
  return false;
}

}  // namespace pc
