#include "window_picture.h"

#include <strings.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "machine/short_of_memory.h"
#include "picture/display_shape.h"
#include "system/posix_support.h"
#include "system/visible_text.h"
#include "window_icon.h"
#include "x11_display.h"

namespace pc {

namespace {

// The picture's shape on a 4:3 monitor: 320 x 200 pixels each 5:6.
constexpr int LogicalWidth = DisplayAtVideoWidth.Width;
constexpr int LogicalHeight = DisplayAtVideoWidth.Height;
constexpr int LargestScale = 3;     // 960 x 720
constexpr int FrameAllowance = 48;  // title bar and borders the window manager adds
constexpr RowSpan Unchanged{VideoWidth, 0};
constexpr unsigned GlRenderer = 0x1F01;  // GL_RENDERER

// The largest whole multiple of 320 x 240, up to 3, that fits the desktop.
int WindowScale() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
    return LargestScale;
  }
  int scale = LargestScale;
  while (scale > 1 &&
         (LogicalWidth * scale > usable.w || LogicalHeight * scale + FrameAllowance > usable.h)) {
    --scale;
  }
  return scale;
}

// SDL_RENDER_DRIVER as the user set it, or null.
const char *ChosenRenderDriver() {
  const char *driver = std::getenv("SDL_RENDER_DRIVER");
  return driver != nullptr && *driver != '\0' ? driver : nullptr;
}

// OpenGL on a software rasteriser reserves about 3 GB of address space, and
// under a lower limit (ulimit -v) dies inside the driver or has the display
// refuse its context. The window's surface shows the same picture.
constexpr rlim_t GlAddressSpace = rlim_t{4} << 30U;

bool AddressSpaceTooSmallForGl() {
  rlimit limit{};
  return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
         limit.rlim_cur < GlAddressSpace;
}

bool Contains(const char *text, const char *part) { return std::strstr(text, part) != nullptr; }

// SDL failed short of memory: the run ends as it does wherever memory is short.
void EndIfOutOfMemory() {
  if (std::strcmp(SDL_GetError(), "Out of memory") == 0) {
    EndShortOfMemory();
  }
}

// Room for the pixels of a window surface of this size (the display's shared
// image, which SDL's surface wraps), and a little more.
bool RoomForSurface(int width, int height) {
  const std::size_t pixels =
      static_cast<std::size_t>(std::max(width, 1)) * static_cast<std::size_t>(std::max(height, 1));
  return AddressSpaceLeft(pixels * 4 + (std::size_t{512} << 10));
}

SDL_Rect ToRect(const Area &area) {
  return SDL_Rect{area.Left, area.Top, area.Right - area.Left, area.Bottom - area.Top};
}

}  // namespace

bool WindowPicture::Create(std::string &reason) {
  const int scale = WindowScale();
  window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             LogicalWidth * scale, LogicalHeight * scale,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    EndIfOutOfMemory();
    reason = std::string("cannot create a window: ") + SDL_GetError();
    return false;
  }
  NoteOwnWindow(window_);
  // Whichever way it is drawn, the window's pixels need room of their own.
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(window_, &width, &height);
  if (!RoomForSurface(width, height)) {
    EndShortOfMemory();
  }
  SDL_SetWindowMinimumSize(window_, LogicalWidth, LogicalHeight);
  SetLandscapeIcon(window_);
  rows_.fill(Unchanged);
  all_ = true;

  // A renderer the user named is used as it is, the software one excepted:
  // the window's surface does that job for less.
  // Short of address space for a GL context, or a renderer that cannot be
  // made, it falls back on the surface too.
  const char *driver = ChosenRenderDriver();
  bool surface =
      driver != nullptr ? strcasecmp(driver, "software") == 0 : !DisplayMayHaveGpu(window_);
  if (!surface && AddressSpaceTooSmallForGl()) {
    if (driver != nullptr) {
      std::fprintf(stderr,
                   "landform: too little address space (ulimit -v) for the '%s' renderer; "
                   "drawing without it\n",
                   VisibleText(driver).c_str());
    }
    surface = true;
  }
  if (!surface) {
    if (!CreateRenderer(driver != nullptr ? 0 : SDL_RENDERER_ACCELERATED, reason)) {
      if (driver != nullptr) {
        std::fprintf(stderr, "landform: %s; drawing without the '%s' renderer\n",
                     VisibleText(reason).c_str(), VisibleText(driver).c_str());
      }
      surface = true;
    } else if (driver == nullptr && RendererIsSoftware()) {
      DestroyRenderer();
      surface = true;
    }
  }
  if (surface) {
    // SDL's own window surface, not one made through OpenGL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    way_ = Way::Surface;
    SDL_Surface *target = SDL_GetWindowSurface(window_);
    if (target == nullptr) {
      EndIfOutOfMemory();
      reason = std::string("cannot make the window's surface: ") + SDL_GetError();
      Destroy();
      return false;
    }
    if (target->format->BytesPerPixel != 4) {
      // A display of another depth: SDL's software renderer converts.
      if (!CreateRenderer(SDL_RENDERER_SOFTWARE, reason)) {
        Destroy();
        return false;
      }
    }
  }
  return true;
}

bool WindowPicture::CreateRenderer(Uint32 flags, std::string &reason) {
  // No vsync: presenting must never hold up the drawing.
  renderer_ = SDL_CreateRenderer(window_, -1, flags);
  if (renderer_ == nullptr) {
    EndIfOutOfMemory();
    reason = std::string("cannot draw into the window: ") + SDL_GetError();
    return false;
  }
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               VideoWidth, VideoHeight);
  if (texture_ == nullptr) {
    EndIfOutOfMemory();
    reason = std::string("cannot make the picture's texture: ") + SDL_GetError();
    DestroyRenderer();
    return false;
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  way_ = Way::Renderer;
  all_ = true;
  return true;
}

bool WindowPicture::RendererIsSoftware() const {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) != 0) {
    return false;
  }
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) {
    return true;
  }
  if (std::strncmp(info.name, "opengl", 6) != 0) {
    return false;  // Direct3D, Metal, Vulkan: a device of their own
  }
  using GetString = const unsigned char *(*)(unsigned);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const char *name =
      getString != nullptr ? reinterpret_cast<const char *>(getString(GlRenderer)) : nullptr;
  return name != nullptr && (Contains(name, "llvmpipe") || Contains(name, "softpipe") ||
                             Contains(name, "swrast") || Contains(name, "Software Rasterizer"));
}

void WindowPicture::DestroyRenderer() {
  if (scaled_ != nullptr) {
    SDL_DestroyTexture(scaled_);
    scaled_ = nullptr;
    scaledMultiple_ = 0;
  }
  if (texture_ != nullptr) {
    SDL_DestroyTexture(texture_);
    texture_ = nullptr;
  }
  if (renderer_ != nullptr) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
}

bool WindowPicture::Rebuild(std::string &reason) {
  if (way_ != Way::Renderer) {
    all_ = true;
    return true;
  }
  SDL_RendererInfo info{};
  const bool software =
      SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  DestroyRenderer();
  return CreateRenderer(software ? SDL_RENDERER_SOFTWARE : 0, reason);
}

void WindowPicture::Destroy() {
  DestroyRenderer();
  if (window_ != nullptr) {
    NoteOwnWindow(nullptr);
    // SDL's teardown of a window it thinks shown waits for the server to
    // report it unmapped, which one that another client destroyed never is:
    // SDL keeps it, and the run ends without asking more of it.
    if (!WindowDestroyed()) {
      SDL_DestroyWindow(window_);
    }
    window_ = nullptr;
  }
}

void WindowPicture::Show() {
  if (window_ != nullptr) {
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
  }
}

void WindowPicture::SetTitle(std::string title) {
  title_ = std::move(title);
  if (window_ != nullptr) {
    SDL_SetWindowTitle(window_, title_.c_str());
  }
}

void WindowPicture::Note(const Frame &frame) {
  if (frame.PaletteChanged) {
    paletteChanged_ = true;
  }
  if (frame.Changed.Empty()) {
    return;
  }
  for (int y = frame.Changed.Top; y < frame.Changed.Bottom; ++y) {
    const RowSpan &changed = frame.Rows[static_cast<std::size_t>(y)];
    if (changed.Empty()) {
      continue;
    }
    RowSpan &row = rows_[static_cast<std::size_t>(y)];
    row.Left = std::min(row.Left, changed.Left);
    row.Right = std::max(row.Right, changed.Right);
  }
  firstRow_ = std::min(firstRow_, frame.Changed.Top);
  endRow_ = std::max(endRow_, frame.Changed.Bottom);
}

void WindowPicture::NotePalette(const std::uint8_t *video, std::span<const Rgb6, DacEntries> dac) {
  paletteChanged_ = false;
  const PackedPalette palette = PackDac(dac);
  std::array<bool, 256> changed{};
  bool any = false;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    changed[i] = palette[i] != palette_[i];
    any = any || changed[i];
  }
  palette_ = palette;
  if (!any || all_) {
    return;
  }
  for (int y = 0; y < VideoHeight; ++y) {
    const std::uint8_t *row = video + static_cast<std::ptrdiff_t>(y) * VideoWidth;
    int left = VideoWidth;
    int right = 0;
    for (int x = 0; x < VideoWidth; ++x) {
      if (changed[row[x]]) {
        left = std::min(left, x);
        right = x + 1;
      }
    }
    if (left < right) {
      forced_[static_cast<std::size_t>(y)] = true;
      RowSpan &span = rows_[static_cast<std::size_t>(y)];
      span.Left = static_cast<std::int16_t>(std::min<int>(span.Left, left));
      span.Right = static_cast<std::int16_t>(std::max<int>(span.Right, right));
      firstRow_ = std::min(firstRow_, y);
      endRow_ = std::max(endRow_, y + 1);
    }
  }
}

void WindowPicture::ClearChanges() {
  std::fill(rows_.begin(), rows_.end(), Unchanged);
  forced_.fill(false);
  firstRow_ = VideoHeight;
  endRow_ = 0;
  all_ = false;
  exposed_ = false;
}

void WindowPicture::Present(std::span<const std::uint8_t> video,
                            std::span<const Rgb6, DacEntries> dac) {
  if (window_ == nullptr) {
    return;
  }
  if (paletteChanged_ || all_) {
    NotePalette(video.data(), dac);
  }
  if (way_ == Way::Surface) {
    PresentOnSurface(video.data());
  } else {
    PresentWithRenderer(video.data());
  }
}

void WindowPicture::PresentOnSurface(const std::uint8_t *video) {
  // A window made larger gets a new surface: with room for it, or the end.
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(window_, &width, &height);
  if (scaler_.Width() != 0 && (width != scaler_.Width() || height != scaler_.Height()) &&
      !RoomForSurface(width, height)) {
    EndShortOfMemory();
  }
  SDL_Surface *surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || surface->format->BytesPerPixel != 4 || SDL_LockSurface(surface) != 0) {
    return;
  }
  if (surface->w != scaler_.Width() || surface->h != scaler_.Height()) {
    scaler_.Resize(surface->w, surface->h);
    all_ = true;
  }
  const PixelTarget target{
      static_cast<std::uint32_t *>(surface->pixels), surface->pitch / 4, surface->w, surface->h,
      PixelLayout{surface->format->Rshift, surface->format->Gshift, surface->format->Bshift}};
  const WindowColours colours = InLayout(palette_, target.Layout);
  if (all_) {
    std::copy(video, video + VideoBytes, shown_.begin());
    scaler_.DrawBars(target);
    scaler_.Draw(video, colours, scaler_.Picture(), target);
    SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window_);
    ClearChanges();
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
    scaler_.Draw(video, colours, area, target);
    rectangles.push_back(ToRect(area));
  };
  const auto add = [&](int left, int right, int y) {
    const Area reached = scaler_.Reached(Area{left, y, right, y + 1});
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
  for (int y = firstRow_; y < endRow_; ++y) {
    const RowSpan &span = rows_[static_cast<std::size_t>(y)];
    if (span.Empty()) {
      continue;
    }
    std::fill(extended.begin(), extended.end(), false);
    const std::size_t base = static_cast<std::size_t>(y) * VideoWidth;
    const bool forced = forced_[static_cast<std::size_t>(y)];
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
  if (exposed_) {
    SDL_UpdateWindowSurface(window_);
  } else if (!rectangles.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, rectangles.data(), static_cast<int>(rectangles.size()));
  }
  ClearChanges();
}

void WindowPicture::PresentWithRenderer(const std::uint8_t *video) {
  if (renderer_ == nullptr) {
    return;
  }
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) {
    return;
  }
  if (width != scaler_.Width() || height != scaler_.Height()) {
    scaler_.Resize(width, height);
  }
  // The picture's changed rows into the texture.
  const int first = all_ ? 0 : firstRow_;
  const int end = all_ ? VideoHeight : endRow_;
  if (first < end) {
    void *pixels = nullptr;
    int pitch = 0;
    const SDL_Rect rows{0, first, VideoWidth, end - first};
    if (SDL_LockTexture(texture_, &rows, &pixels, &pitch) == 0) {
      const std::uint8_t *source = video + static_cast<std::ptrdiff_t>(first) * VideoWidth;
      auto *line = static_cast<std::uint8_t *>(pixels);
      for (int y = first; y < end; ++y, line += pitch) {
        auto *out = reinterpret_cast<std::uint32_t *>(line);
        for (int x = 0; x < VideoWidth; ++x) {
          out[x] = 0xFF000000U | palette_[*source++];
        }
      }
      SDL_UnlockTexture(texture_);
    }
  }
  ClearChanges();

  // Nearest-neighbour to the whole multiple, then one smooth step.
  const int multiple = scaler_.Multiple();
  if (multiple != scaledMultiple_ && SDL_RenderTargetSupported(renderer_) == SDL_TRUE) {
    if (scaled_ != nullptr) {
      SDL_DestroyTexture(scaled_);
    }
    scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                VideoWidth * multiple, VideoHeight * multiple);
    scaledMultiple_ = scaled_ != nullptr ? multiple : 0;
    if (scaled_ != nullptr) {
      SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
    }
  }
  const SDL_Rect picture = ToRect(scaler_.Picture());
  SDL_Texture *shown = texture_;
  if (scaled_ != nullptr && SDL_SetRenderTarget(renderer_, scaled_) == 0) {
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    shown = scaled_;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, shown, nullptr, &picture);
  SDL_RenderPresent(renderer_);
}

void WindowPicture::ToggleFullscreen() {
  if (window_ == nullptr) {
    return;
  }
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  all_ = true;
}

}  // namespace pc
