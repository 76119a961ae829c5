#include "window_picture.h"

#include <strings.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "picture/display_shape.h"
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
  EnsureRoomForSurface(width, height);
  SDL_SetWindowMinimumSize(window_, LogicalWidth, LogicalHeight);
  SetLandscapeIcon(window_);
  changes_.Rows.fill(Unchanged);
  changes_.All = true;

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
    } else if (driver == nullptr && renderer_.WithoutGpu()) {
      renderer_.Destroy();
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
  if (!renderer_.Create(window_, flags, reason)) {
    return false;
  }
  way_ = Way::Renderer;
  changes_.All = true;
  return true;
}

bool WindowPicture::Rebuild(std::string &reason) {
  if (way_ != Way::Renderer) {
    changes_.All = true;
    return true;
  }
  const bool software = renderer_.Software();
  renderer_.Destroy();
  return CreateRenderer(software ? SDL_RENDERER_SOFTWARE : 0, reason);
}

void WindowPicture::Destroy() {
  renderer_.Destroy();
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

void WindowPicture::Note(const Frame &frame) { changes_.Note(frame); }

void WindowPicture::NotePalette(const std::uint8_t *video, std::span<const Rgb6, DacEntries> dac) {
  changes_.PaletteChanged = false;
  const PackedPalette palette = PackDac(dac);
  std::array<bool, 256> changed{};
  bool any = false;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    changed[i] = palette[i] != palette_[i];
    any = any || changed[i];
  }
  palette_ = palette;
  if (!any || changes_.All) {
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
      changes_.Forced[static_cast<std::size_t>(y)] = true;
      RowSpan &span = changes_.Rows[static_cast<std::size_t>(y)];
      span.Left = static_cast<std::int16_t>(std::min<int>(span.Left, left));
      span.Right = static_cast<std::int16_t>(std::max<int>(span.Right, right));
      changes_.FirstRow = std::min(changes_.FirstRow, y);
      changes_.EndRow = std::max(changes_.EndRow, y + 1);
    }
  }
}

void WindowPicture::Present(std::span<const std::uint8_t> video,
                            std::span<const Rgb6, DacEntries> dac) {
  if (window_ == nullptr) {
    return;
  }
  if (changes_.PaletteChanged || changes_.All) {
    NotePalette(video.data(), dac);
  }
  if (way_ == Way::Surface) {
    surface_.Present(window_, video.data(), palette_, scaler_, changes_);
  } else {
    renderer_.Present(video.data(), palette_, scaler_, changes_);
  }
}

void WindowPicture::ToggleFullscreen() {
  if (window_ == nullptr) {
    return;
  }
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  changes_.All = true;
}

}  // namespace pc
