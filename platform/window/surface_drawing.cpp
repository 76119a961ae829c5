#include "surface_drawing.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace pc {

void SurfaceDrawing::Present(SDL_Window *window, const std::uint8_t *video,
                             const PackedPalette &palette, SharpScaler &scaler,
                             PictureChanges &changes) {
  // A window made larger gets a new surface: with room for it, or the end.
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(window, &width, &height);
  if (scaler.Width() != 0 && (width != scaler.Width() || height != scaler.Height())) {
    EnsureRoomForSurface(width, height);
  }
  SDL_Surface *surface = SDL_GetWindowSurface(window);
  if (surface == nullptr || surface->format->BytesPerPixel != 4 || SDL_LockSurface(surface) != 0) {
    return;
  }
  if (surface->w != scaler.Width() || surface->h != scaler.Height()) {
    scaler.Resize(surface->w, surface->h);
    changes.All = true;
  }
  const PixelTarget target{
      static_cast<std::uint32_t *>(surface->pixels), surface->pitch / 4, surface->w, surface->h,
      PixelLayout{surface->format->Rshift, surface->format->Gshift, surface->format->Bshift}};
  const WindowColours colours = InLayout(palette, target.Layout);
  if (changes.All) {
    std::copy(video, video + VideoBytes, shown_.begin());
    scaler.DrawBars(target);
    scaler.Draw(video, colours, scaler.Picture(), target);
    SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window);
    changes.Clear();
    return;
  }
  // A rectangle for each run of pixels that changed, joined with one from
  // the row above where that draws no more than drawing them apart. A row's
  // span may hold changes far apart: what lies between is found unchanged
  // against the picture as the surface shows it.
  std::vector<SDL_Rect> rectangles;
  std::vector<Area> open;      // rectangles that may still grow downwards
  std::vector<bool> extended;  // in the row at hand
  const auto size = [](const Area &a) {
    return static_cast<long>(a.Right - a.Left) * (a.Bottom - a.Top);
  };
  const auto draw = [&](const Area &area) {
    scaler.Draw(video, colours, area, target);
    rectangles.push_back(ToRect(area));
  };
  const auto add = [&](int left, int right, int y) {
    const Area reached = scaler.Reached(Area{left, y, right, y + 1});
    if (reached.Empty()) {
      return;
    }
    for (std::size_t i = 0; i < open.size(); ++i) {
      Area joined = open[i];
      joined.Include(reached);
      const bool touching = reached.Top <= open[i].Bottom && reached.Left <= open[i].Right &&
                            open[i].Left <= reached.Right;
      if (touching && size(joined) <= size(open[i]) + size(reached)) {
        open[i] = joined;
        extended[i] = true;
        return;
      }
    }
    open.push_back(reached);
    extended.push_back(true);
  };
  for (int y = changes.FirstRow; y < changes.EndRow; ++y) {
    const RowSpan &span = changes.Rows[static_cast<std::size_t>(y)];
    if (span.Empty()) {
      continue;
    }
    std::fill(extended.begin(), extended.end(), false);
    const std::size_t base = static_cast<std::size_t>(y) * VideoWidth;
    const bool forced = changes.Forced[static_cast<std::size_t>(y)];
    int runStart = -1;
    int runEnd = -1;
    for (int x = span.Left; x < span.Right; ++x) {
      const std::size_t at = base + static_cast<std::size_t>(x);
      if (!forced && shown_[at] == video[at]) {
        continue;
      }
      shown_[at] = video[at];
      // A gap of one pixel is drawn rather than split.
      if (runEnd >= 0 && x <= runEnd + 1) {
        runEnd = x + 1;
        continue;
      }
      if (runEnd >= 0) {
        add(runStart, runEnd, y);
      }
      runStart = x;
      runEnd = x + 1;
    }
    if (runEnd >= 0) {
      add(runStart, runEnd, y);
    }
    // What did not grow in this row is finished.
    for (std::size_t i = open.size(); i-- > 0;) {
      if (!extended[i]) {
        draw(open[i]);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
        extended.erase(extended.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
  for (const Area &area : open) {
    draw(area);
  }
  SDL_UnlockSurface(surface);
  if (changes.Exposed) {
    SDL_UpdateWindowSurface(window);
  } else if (!rectangles.empty()) {
    SDL_UpdateWindowSurfaceRects(window, rectangles.data(), static_cast<int>(rectangles.size()));
  }
  changes.Clear();
}

}  // namespace pc
