/*
 * Turns a picture of palette indices and its DAC colours into a paletted PNG in a newly created
 * file. SaveScreenshot gets a descriptor and path from CreateScreenshotFile, hands the descriptor
 * to WriteScreenshotPng, which closes it, and removes the file if writing fails. Errors inside
 * libpng travel by long jump: OnPngError leaves the message in PngErrors, WritePng catches the
 * jump, and WriteScreenshotPng copies the message to the caller's error string.
 */
#include "screenshot.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "picture/dac_colours.h"
#include "picture/landscape_name.h"

namespace pc {

namespace {

// Attempt 0 has no suffix, so 1000 attempts cover the plain name and -1 to -999.
constexpr int MostAttempts = 1000;  // landform-...-999.png is the last name tried

struct PngErrors {
  char Message[160];
};

void OnPngError(png_structp png, png_const_charp message) {
  auto *errors = static_cast<PngErrors *>(png_get_error_ptr(png));
  // Copied before the jump, and cut to 159 characters and the terminator if longer. The fixed
  // array needs no allocation here.
  std::snprintf(errors->Message, sizeof errors->Message, "%s", message);
  png_longjmp(png, 1);
}

// Without this, libpng would print its warnings to standard error.
void OnPngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// libpng's own writer says only "Write Error": ours says why (a full disk,
// a file size limit).
void WriteData(png_structp png, png_bytep data, std::size_t length) {
  auto *file = static_cast<FILE *>(png_get_io_ptr(png));
  // Cleared so that a value left by an earlier call is not reported as the reason for this
  // failure.
  errno = 0;
  if (std::fwrite(data, 1, length, file) != length) {
    png_error(png, errno != 0 ? std::strerror(errno) : "write error");
  }
}

void FlushData(png_structp png) {
  auto *file = static_cast<FILE *>(png_get_io_ptr(png));
  errno = 0;
  if (std::fflush(file) != 0) {
    png_error(png, errno != 0 ? std::strerror(errno) : "write error");
  }
}

// Everything that may fail inside libpng, kept apart from the function that
// catches its long jump so that no local of ours is live across it.
void WriteImage(png_structp png, png_infop info, FILE *file, const std::uint8_t *video,
                const png_color *palette, png_byte *row, png_text *landscape) {
  png_set_write_fn(png, file, WriteData, FlushData);
  png_set_IHDR(png, info, ScreenshotWidth, ScreenshotHeight, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 256);
  // Before the image data, where a reader that stops early still finds it.
  if (landscape != nullptr) {
    png_set_text(png, info, landscape, 1);
  }
  png_write_info(png, info);
  const std::uint8_t *source = video;
  for (int y = 0; y < VideoHeight; ++y) {
    png_byte *out = row;
    for (int x = 0; x < VideoWidth; ++x) {
      // An 8-bit paletted pixel is one byte, so repeating the index five times makes the pixel
      // five wide; 320 indices fill the 1600 bytes of row.
      std::memset(out, *source++, ScreenshotPixelWidth);
      out += ScreenshotPixelWidth;
    }
    // The finished row goes out six times, so 200 picture rows give exactly the 1200 that the
    // header announced.
    for (int repeat = 0; repeat < ScreenshotPixelHeight; ++repeat) {
      png_write_row(png, row);
    }
  }
  png_write_end(png, info);
}

bool WritePng(FILE *file, const std::uint8_t *video, const png_color *palette, png_byte *row,
              png_text *landscape, PngErrors &errors) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, OnPngError, OnPngWarning);
  if (png == nullptr) {
    std::snprintf(errors.Message, sizeof errors.Message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // A jump out of WriteImage returns to setjmp with a nonzero value, skips the body and leaves
  // this false. Being volatile, it keeps a defined value across the jump.
  volatile bool written = false;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    WriteImage(png, info, file, video, palette, row, landscape);
    written = true;
  }
  // Reached after success, after a jump and when info could not be made, so the libpng structures
  // are freed on each of these paths.
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  return written;
}

}  // namespace

std::string ScreenshotName(const std::optional<ClockReading> &landscape, const std::tm &local,
                           int attempt) {
  char stamp[32];
  // tm_year counts from 1900 and tm_mon from 0, so month 0 is written as 01.
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string name = "landform-";
  if (landscape) {
    name += LandscapeFileName(*landscape) + "-";
  }
  name += stamp;
  if (attempt > 0) {
    name += "-" + std::to_string(attempt);
  }
  return name + ".png";
}

int CreateScreenshotFile(const std::string &directory, const std::optional<ClockReading> &landscape,
                         std::time_t when, std::string &path, std::string &error) {
  std::tm local{};
  localtime_r(&when, &local);
  for (int attempt = 0; attempt < MostAttempts; ++attempt) {
    const std::string name = ScreenshotName(landscape, local, attempt);
    path.clear();
    // For an empty directory or "." the path is the bare file name, which open takes relative to
    // the working directory.
    if (!directory.empty() && directory != ".") {
      path = directory;
      path += '/';
    }
    path += name;
    // O_EXCL: a file that appeared in the meantime is never overwritten.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      return fd;
    }
    // Only a taken name is worth another attempt; a missing directory or a refused permission
    // would fail the same way for the next name.
    if (errno != EEXIST) {
      error = "cannot create " + path + ": " + std::strerror(errno);
      return -1;
    }
  }
  error = "every screenshot name for this second is taken, up to " + path;
  return -1;
}

bool WriteScreenshotPng(int fd, const std::uint8_t *video, std::span<const Rgb6, DacEntries> dac,
                        const std::optional<ClockReading> &landscape, std::string &error) {
  FILE *file = fdopen(fd, "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    // No FILE owns the descriptor yet, so it is closed here to keep the promise to the caller. The
    // reason is taken first, as close may change errno.
    close(fd);
    return false;
  }
  std::array<png_color, 256> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const Srgb colour = ToSrgb(dac[i]);
    palette[i] = png_color{colour.Red, colour.Green, colour.Blue};
  }
  // One output row, owned here so that a long jump inside WritePng cannot skip its destructor.
  std::vector<png_byte> row(ScreenshotWidth);
  PngErrors errors{};
  // The landscape's name as the text: made here, out of libpng's long jump.
  std::string keyword(LandscapeTextKeyword);
  std::string name = landscape ? LandscapeName(*landscape) : std::string();
  png_text text{};
  text.compression = PNG_TEXT_COMPRESSION_NONE;
  // The text entry only points into keyword and name, so both must stay alive and unchanged until
  // WritePng returns.
  text.key = keyword.data();
  text.text = name.data();
  text.text_length = name.size();
  bool written =
      WritePng(file, video, palette.data(), row.data(), landscape ? &text : nullptr, errors);
  if (!written) {
    error = errors.Message;
  }
  // The last buffered bytes reach the disk only now: a full disk shows here.
  if (std::fclose(file) != 0 && written) {
    // Reached only when libpng reported no error, so an earlier message is kept; the file is
    // closed either way.
    error = std::strerror(errno);
    written = false;
  }
  return written;
}

std::string SaveScreenshot(std::span<const std::uint8_t> video,
                           std::span<const Rgb6, DacEntries> dac,
                           const std::optional<ClockReading> &landscape,
                           const std::string &directory, std::string &error) {
  std::string path;
  const int fd = CreateScreenshotFile(directory, landscape, std::time(nullptr), path, error);
  if (fd < 0) {
    return {};
  }
  if (!WriteScreenshotPng(fd, video.data(), dac, landscape, error)) {
    // The descriptor is already closed by now, and the path is one this call created, so no older
    // file is removed.
    unlink(path.c_str());
    error = "cannot write " + path + ": " + error;
    return {};
  }
  return path;
}

}  // namespace pc
