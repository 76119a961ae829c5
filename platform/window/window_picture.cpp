#include "window_picture.h"

namespace pc {

namespace {

// The picture's shape on a 4:3 monitor: 320 x 200 pixels each 5:6.
constexpr int LogicalWidth = 320;
constexpr int LogicalHeight = 240;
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

}  // namespace

bool WindowPicture::Create(std::string &reason) {
  const int scale = WindowScale();
  window_ = SDL_CreateWindow("Landform", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             LogicalWidth * scale, LogicalHeight * scale,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    reason = std::string("cannot create a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, LogicalWidth, LogicalHeight);
  if (!CreateRenderer(reason)) {
    Destroy();
    return false;
  }
  return true;
}

bool WindowPicture::CreateRenderer(std::string &reason) {
  // The best renderer SDL has, and the software one when that fails. No
  // vsync: presenting must never hold up the drawing.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer_ == nullptr) {
    reason = std::string("cannot draw into the window: ") + SDL_GetError();
    return false;
  }
  SDL_RenderSetLogicalSize(renderer_, LogicalWidth, LogicalHeight);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               VideoWidth, VideoHeight);
  if (texture_ == nullptr) {
    reason = std::string("cannot make the picture's texture: ") + SDL_GetError();
    DestroyRenderer();
    return false;
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  return true;
}

void WindowPicture::DestroyRenderer() {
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
  DestroyRenderer();
  return CreateRenderer(reason);
}

void WindowPicture::Destroy() {
  DestroyRenderer();
  if (window_ != nullptr) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
}

void WindowPicture::Show() {
  if (window_ != nullptr) {
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
  }
}

void WindowPicture::Update(const Machine &machine) {
  if (texture_ == nullptr) {
    return;
  }
  colours_ = PackDac(machine.Dac);
  for (std::uint32_t &colour : colours_) {
    colour |= 0xFF000000U;  // opaque
  }
  void *pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) {
    return;
  }
  const std::uint8_t *source = machine.Video.data();
  auto *line = static_cast<std::uint8_t *>(pixels);
  for (int y = 0; y < VideoHeight; ++y, line += pitch) {
    auto *row = reinterpret_cast<std::uint32_t *>(line);
    for (int x = 0; x < VideoWidth; ++x) {
      row[x] = colours_[*source++];
    }
  }
  SDL_UnlockTexture(texture_);
}

void WindowPicture::Present() {
  if (renderer_ == nullptr) {
    return;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect whole{0, 0, LogicalWidth, LogicalHeight};
  SDL_RenderCopy(renderer_, texture_, nullptr, &whole);
  SDL_RenderPresent(renderer_);
}

void WindowPicture::ToggleFullscreen() {
  if (window_ == nullptr) {
    return;
  }
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace pc
