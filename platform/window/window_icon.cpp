/*
 * Finds the icon's PNG, has libpng decode it to RGBA bytes and lends those to SDL as a surface; a
 * failure at any step returns without a message.
 */
#include "window_icon.h"

#include <png.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "system/posix_support.h"

#ifndef LANDFORM_ICON_FROM_PROGRAM
#define LANDFORM_ICON_FROM_PROGRAM "../share/icons/hicolor/128x128/apps/landform.png"
#endif

namespace pc {

namespace {

constexpr const char *IconName = "landform.png";

// Beside the program (a build or an unpacked tree), else where the
// installation puts it.
std::string IconPath() {
  const std::string directory = ProgramDirectory();
  if (directory.empty()) {
    return {};
  }
  std::string path = directory + "/" + IconName;
  if (access(path.c_str(), R_OK) != 0) {
    // Not checked here: a file missing there too fails the read in SetLandscapeIcon.
    path = directory + "/" + LANDFORM_ICON_FROM_PROGRAM;
  }
  return path;
}

}  // namespace

void SetLandscapeIcon(SDL_Window *window) {
  const std::string path = IconPath();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (path.empty() || png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    return;
  }
  // Set before the size is asked for, which depends on it: 128 x 128 at four bytes is 65536.
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return;
  }
  // The surface borrows the pixels, so the vector must outlive it; SDL copies the icon, so both
  // can go afterwards.
  SDL_Surface *icon = SDL_CreateRGBSurfaceWithFormatFrom(
      pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height), 32,
      static_cast<int>(PNG_IMAGE_ROW_STRIDE(image)), SDL_PIXELFORMAT_RGBA32);
  if (icon != nullptr) {
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
  }
}

}  // namespace pc
