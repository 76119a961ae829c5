/*
 * Draws the 320 x 200 picture through an SDL renderer in up to two enlargements. Create makes the
 * renderer and a streaming texture, and Present turns changed rows of palette indices into ARGB
 * pixels there. Present then copies that texture into a render target at the scaler's whole
 * multiple, and the target into the window. The target is made on demand and kept until the
 * multiple changes or Destroy runs.
 */
#include "renderer_drawing.h"

#include <cstring>

namespace pc {

namespace {

constexpr unsigned GlRenderer = 0x1F01;  // GL_RENDERER

bool Contains(const char *text, const char *part) { return std::strstr(text, part) != nullptr; }

}  // namespace

bool RendererDrawing::Create(SDL_Window *window, Uint32 flags, std::string &reason) {
  renderer_ = SDL_CreateRenderer(window, -1, flags);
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
    // Gives back the renderer already made, so a failed Create leaves every pointer null.
    Destroy();
    return false;
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  return true;
}

bool RendererDrawing::Software() const {
  SDL_RendererInfo info{};
  return SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

bool RendererDrawing::WithoutGpu() const {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) != 0) {
    return false;
  }
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) {
    return true;
  }
  // Six characters are compared, so SDL's "opengles2" passes as well as "opengl".
  if (std::strncmp(info.name, "opengl", 6) != 0) {
    return false;  // Direct3D, Metal, Vulkan: a device of their own
  }
  using GetString = const unsigned char *(*)(unsigned);
  // Looked up at run time; if the function or its string cannot be had, the answer is false, as
  // for a real GPU.
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const char *name =
      getString != nullptr ? reinterpret_cast<const char *>(getString(GlRenderer)) : nullptr;
  return name != nullptr && (Contains(name, "llvmpipe") || Contains(name, "softpipe") ||
                             Contains(name, "swrast") || Contains(name, "Software Rasterizer"));
}

// Textures go before the renderer, since destroying an SDL renderer frees its textures too. Each
// pointer is nulled, so the destructor can call this again after an explicit call.
void RendererDrawing::Destroy() {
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

void RendererDrawing::Present(const std::uint8_t *video, const PackedPalette &palette,
                              SharpScaler &scaler, PictureChanges &changes) {
  if (renderer_ == nullptr) {
    return;
  }
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) {
    return;
  }
  if (width != scaler.Width() || height != scaler.Height()) {
    scaler.Resize(width, height);
  }
  // The picture's changed rows into the texture.
  const int first = changes.All ? 0 : changes.FirstRow;
  const int end = changes.All ? VideoHeight : changes.EndRow;
  if (first < end) {
    void *pixels = nullptr;
    int pitch = 0;
    // Only the changed rows are locked: with FirstRow 10 and EndRow 12, two rows are, and source
    // starts at byte 10 * 320 = 3200.
    const SDL_Rect rows{0, first, VideoWidth, end - first};
    if (SDL_LockTexture(texture_, &rows, &pixels, &pitch) == 0) {
      const std::uint8_t *source = video + static_cast<std::ptrdiff_t>(first) * VideoWidth;
      auto *line = static_cast<std::uint8_t *>(pixels);
      // The pitch is in bytes and may exceed 320 * 4 = 1280, so line steps by it while source runs
      // on without gaps.
      for (int y = first; y < end; ++y, line += pitch) {
        auto *out = reinterpret_cast<std::uint32_t *>(line);
        for (int x = 0; x < VideoWidth; ++x) {
          out[x] = 0xFF000000U | palette[*source++];
        }
      }
      SDL_UnlockTexture(texture_);
    }
  }
  changes.Clear();

  // Nearest-neighbour to the whole multiple, then one smooth step.
  const int multiple = scaler.Multiple();
  if (multiple != scaledMultiple_ && SDL_RenderTargetSupported(renderer_) == SDL_TRUE) {
    if (scaled_ != nullptr) {
      SDL_DestroyTexture(scaled_);
    }
    scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                VideoWidth * multiple, VideoHeight * multiple);
    // Zero after a failure makes the next Present try again; meanwhile the small texture is shown
    // directly.
    scaledMultiple_ = scaled_ != nullptr ? multiple : 0;
    if (scaled_ != nullptr) {
      SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
    }
  }
  const SDL_Rect picture = ToRect(scaler.Picture());
  SDL_Texture *shown = texture_;
  if (scaled_ != nullptr && SDL_SetRenderTarget(renderer_, scaled_) == 0) {
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    // Back to the window, or the clear and the last copy would land in scaled_.
    SDL_SetRenderTarget(renderer_, nullptr);
    shown = scaled_;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, shown, nullptr, &picture);
  SDL_RenderPresent(renderer_);
}

}  // namespace pc
