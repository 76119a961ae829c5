// A terminal's pixels as the image protocols paint them, made from the bytes
// a screen sent: cursor moves, sixel images (DCS q), kitty's images (APC G,
// PNG in base64) and iTerm2's (OSC 1337 File=), each decoded by this file's
// own readers (PNGs by libpng) and put at its cell. An independent reader of
// what the encoders write: a test compares what it paints with the picture.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Keeps a screen of cells as one flat array of pixels that Play changes by splitting the bytes at
// escapes and handing each sequence to its reader. Csi sets the cursor cell and the image readers
// draw from there, so a cursor move must come before the image it places. Sixels go straight to
// Put; kitty and iTerm2 images meet in PlacePng, which also notes the owner of each pixel. Cursor,
// pixels, kept kitty images and a half-sent kitty transmission last from one Play to the next, so
// frames can be played one by one. Bad data becomes a test failure, not a return value.
class ImageReplay {
 public:
  ImageReplay(int columns, int rows, int cellWidth, int cellHeight)
      : cellWidth_(cellWidth),
        cellHeight_(cellHeight),
        width_(columns * cellWidth),
        height_(rows * cellHeight),
        pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Unpainted),
        owners_(pixels_.size(), 0) {}

  // Painted colours are 0xRRGGBB with a zero top byte, so this value differs from each of them,
  // black included.
  static constexpr std::uint32_t Unpainted = 0xFF000000U;

  [[nodiscard]] int Width() const { return width_; }
  [[nodiscard]] int Height() const { return height_; }
  // The position is not checked: x and y must lie within Width and Height.
  [[nodiscard]] std::uint32_t At(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
  }
  // Images received, and kitty's still kept.
  [[nodiscard]] int Images() const { return images_; }
  [[nodiscard]] std::size_t KittyKept() const { return kitty_.size(); }
  // Kitty's images kept that show no pixel, the later ones over them.
  [[nodiscard]] int KittyHidden() const {
    // A later image overwrites the owner of the pixels it covers, so a kept id that no longer
    // occurs in owners_ is wholly hidden. A deletion leaves owners_ alone, but a deleted id does
    // no harm here because the count walks kitty_.
    std::map<int, bool> showing;
    for (const int id : owners_) {
      showing[id] = true;
    }
    int hidden = 0;
    for (const auto &[id, kept] : kitty_) {
      hidden += showing.contains(id) ? 0 : 1;
    }
    return hidden;
  }
  // The most sixel colour registers one image defined.
  [[nodiscard]] int MostRegisters() const { return mostRegisters_; }

  // A DCS, APC or OSC must be whole within one call. An unended one fails the test and returns,
  // leaving the bytes after it unread.
  void Play(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      if (bytes[at] != '\x1b' || at + 1 >= bytes.size()) {
        ++at;  // text: the status line
        continue;
      }
      const char kind = bytes[at + 1];
      if (kind == '[') {
        at = Csi(bytes, at + 2);
      } else if (kind == 'P') {
        const std::size_t end = bytes.find("\x1b\\", at);
        ASSERT_NE(end, std::string_view::npos) << "an unended DCS";
        Sixels(bytes.substr(at + 2, end - at - 2));
        at = end + 2;
      } else if (kind == '_') {
        const std::size_t end = bytes.find("\x1b\\", at);
        ASSERT_NE(end, std::string_view::npos) << "an unended APC";
        Kitty(bytes.substr(at + 2, end - at - 2));
        at = end + 2;
      } else if (kind == ']') {
        // This reader takes an OSC to end in BEL, a single byte, hence the step of one below where
        // the others step two.
        const std::size_t end = bytes.find('\a', at);
        ASSERT_NE(end, std::string_view::npos) << "an unended OSC";
        Osc(bytes.substr(at + 2, end - at - 2));
        at = end + 1;
      } else {
        at += 2;
      }
    }
  }

  // Base64, for the readers and the tests.
  static std::string FromBase64(std::string_view text) {
    // Each character adds six bits, and a byte leaves as soon as eight are there. "TW" gives 12
    // bits: (19 << 6 | 22) >> 4 is 77, the letter M, and four bits stay for the next character.
    std::string out;
    unsigned group = 0;
    int bits = 0;
    for (const char c : text) {
      int value = -1;
      if (c >= 'A' && c <= 'Z') value = c - 'A';
      if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
      if (c >= '0' && c <= '9') value = c - '0' + 52;
      if (c == '+') value = 62;
      if (c == '/') value = 63;
      // Bits left over at the end are dropped: "TQ==" holds 12 bits, gives one byte and loses
      // four.
      if (value < 0) continue;  // padding
      // The group is never cleared. Old bits wander off the top of the unsigned value, and the
      // mask below picks out just the new byte.
      group = (group << 6U) | static_cast<unsigned>(value);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        out += static_cast<char>((group >> static_cast<unsigned>(bits)) & 0xFFU);
      }
    }
    return out;
  }

  // The PNG's pixels as 0xRRGGBB, by libpng; empty when it is no PNG.
  static std::vector<std::uint32_t> ReadPng(std::string_view png, int &width, int &height) {
    png_image image{};
    // The simplified libpng interface wants a zeroed struct with its version set before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
      return {};
    }
    // Has libpng convert whatever the file holds to three bytes a pixel. It must be set before
    // PNG_IMAGE_SIZE, which computes the buffer from it.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
      return {};
    }
    // Written on success alone; after a failure the caller's values stand as they were.
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    std::vector<std::uint32_t> pixels(rgb.size() / 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = static_cast<std::uint32_t>(rgb[i * 3]) << 16U |
                  static_cast<std::uint32_t>(rgb[i * 3 + 1]) << 8U | rgb[i * 3 + 2];
    }
    return pixels;
  }

 private:
  // Takes the index after ESC [ and returns the one after the final byte, which lies in 0x40 to
  // 0x7E. Unended input returns an index past the end, which stops Play's loop.
  std::size_t Csi(std::string_view bytes, std::size_t at) {
    std::string parameters;
    while (at < bytes.size() && (bytes[at] < 0x40 || bytes[at] > 0x7E)) {
      parameters += bytes[at++];
    }
    if (at < bytes.size() && bytes[at] == 'H') {
      // Missing parameters leave these at 1, so a bare H goes to the top left. The terminal counts
      // from one, the cells here from zero: 3;5H gives row 2, column 4.
      int row = 1;
      int column = 1;
      std::sscanf(parameters.c_str(), "%d;%d", &row, &column);
      row_ = row - 1;
      column_ = column - 1;
    }
    return at + 1;
  }

  // A pixel off the screen fails the test but is not written, so the rest of the image can still
  // be read.
  void Put(int x, int y, std::uint32_t colour) {
    EXPECT_TRUE(x >= 0 && y >= 0 && x < width_ && y < height_)
        << "a pixel off the screen at " << x << ", " << y;
    if (x >= 0 && y >= 0 && x < width_ && y < height_) {
      pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
              static_cast<std::size_t>(x)] = colour;
    }
  }

  // A sixel image from the cursor's cell: parameters, q, then its data.
  void Sixels(std::string_view body) {
    const std::size_t q = body.find('q');
    ASSERT_NE(q, std::string_view::npos);
    EXPECT_EQ(body.substr(0, q), "0;1;0") << "not transparent, or an aspect of its own";
    ++images_;
    const int left = column_ * cellWidth_;
    const int top = row_ * cellHeight_;
    std::map<int, std::uint32_t> registers;
    int colour = 0;
    int x = 0;
    int y = 0;
    // Until the raster attributes are read these stay -1, so a pixel drawn before them fails the
    // checks against them.
    int declaredWidth = -1;
    int declaredHeight = -1;
    std::size_t at = q + 1;
    // Stops on the first byte that is no digit and leaves it unread, which is why the callers step
    // over each separator themselves.
    const auto number = [&]() {
      int value = 0;
      while (at < body.size() && body[at] >= '0' && body[at] <= '9') {
        value = value * 10 + (body[at++] - '0');
      }
      return value;
    };
    while (at < body.size()) {
      const char c = body[at];
      if (c == '"') {
        ++at;
        const int pan = number();
        ++at;
        const int pad = number();
        ++at;
        declaredWidth = number();
        ++at;
        declaredHeight = number();
        EXPECT_EQ(pan, 1);
        EXPECT_EQ(pad, 1);
      } else if (c == '#') {
        ++at;
        const int index = number();
        // With a semicolon the register is defined, without one it is selected; either way it
        // becomes the current colour. "#5;2;100;0;50" makes register 5 0xFF0080, as 50 percent is
        // (12750 + 50) / 100 = 128.
        if (at < body.size() && body[at] == ';') {
          ++at;
          EXPECT_EQ(number(), 2) << "not RGB";
          int parts[3] = {};
          for (int &part : parts) {
            ++at;
            part = number();
            EXPECT_LE(part, 100);
          }
          const auto intensity = [](int percent) {
            return static_cast<std::uint32_t>((percent * 255 + 50) / 100);
          };
          registers[index] =
              intensity(parts[0]) << 16U | intensity(parts[1]) << 8U | intensity(parts[2]);
          mostRegisters_ = std::max(mostRegisters_, static_cast<int>(registers.size()));
        } else {
          EXPECT_TRUE(registers.contains(index)) << "register " << index << " never defined";
        }
        colour = index;
      } else if (c == '$') {
        // Back to the left edge in the same six rows, so that another colour can be laid into
        // them.
        x = 0;
        ++at;
      } else if (c == '-') {
        x = 0;
        y += 6;
        ++at;
        // A line further down only where the image goes on: else the
        // terminal's cursor goes below it, and at the bottom it scrolls.
        EXPECT_LT(y, declaredHeight) << "a sixel line below the image";
      } else if (c == '!' || (c >= '?' && c <= '~')) {
        // "!12~" repeats one sixel over 12 columns. The count is followed by the sixel itself, so
        // data that ends after the count fails the assertion below.
        int count = 1;
        if (c == '!') {
          ++at;
          count = number();
        }
        ASSERT_LT(at, body.size());
        const int bits = body[at++] - '?';
        ASSERT_TRUE(bits >= 0 && bits < 64);
        for (int i = 0; i < count; ++i, ++x) {
          // The lowest bit is the top row: 'A' is 2 above '?', so it paints the second row alone.
          // Clear bits paint nothing and leave what was there.
          for (int bit = 0; bit < 6; ++bit) {
            if ((bits >> bit & 1) != 0) {
              EXPECT_LT(x, declaredWidth);
              EXPECT_LT(y + bit, declaredHeight) << "a pixel below the image";
              Put(left + x, top + y + bit, registers[colour]);
            }
          }
        }
      } else {
        ADD_FAILURE() << "unknown sixel data " << static_cast<int>(c);
        return;
      }
    }
  }

  // Draws the image at its own pixel size and does not scale it to the cells, so the two size
  // checks matter. An id of 0 marks pixels that belong to no kitty image.
  void PlacePng(std::string_view png, int columns, int rows, int id = 0) {
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> pixels = ReadPng(png, width, height);
    ASSERT_FALSE(pixels.empty()) << "no PNG";
    ++images_;
    // Shown 1:1 when the image has its cells' own size, as it should.
    EXPECT_EQ(width, columns * cellWidth_);
    EXPECT_EQ(height, rows * cellHeight_);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int at_x = column_ * cellWidth_ + x;
        const int at_y = row_ * cellHeight_ + y;
        Put(at_x, at_y, pixels[static_cast<std::size_t>(y * width + x)]);
        // Put reports a pixel off the screen but does not stop the loop, so the owner needs a
        // bounds check of its own.
        if (at_x < width_ && at_y < height_) {
          owners_[static_cast<std::size_t>(at_y) * static_cast<std::size_t>(width_) +
                  static_cast<std::size_t>(at_x)] = id;
        }
      }
    }
  }

  // Splits "a=T,m=1" into a to T and m to 1. A key without an equals sign maps to an empty string.
  static std::map<std::string, std::string> Keys(std::string_view control) {
    std::map<std::string, std::string> keys;
    std::size_t at = 0;
    while (at < control.size()) {
      std::size_t end = control.find(',', at);
      if (end == std::string_view::npos) end = control.size();
      const std::string_view pair = control.substr(at, end - at);
      const std::size_t equals = pair.find('=');
      keys[std::string(pair.substr(0, equals))] =
          equals == std::string_view::npos ? "" : std::string(pair.substr(equals + 1));
      at = end + 1;
    }
    return keys;
  }

  // Kitty: a transmission in chunks, or a deletion.
  void Kitty(std::string_view body) {
    ASSERT_EQ(body.substr(0, 1), "G");
    const std::size_t semicolon = body.find(';');
    const auto keys = Keys(body.substr(
        1, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - 1));
    // Collected data means a transmission is under way, so a further chunk needs no a key, only m.
    // Id and size come from the first chunk's keys, kept in kittyKeys_.
    if (!kittyData_.empty() || (keys.contains("a") && keys.at("a") == "T")) {
      if (kittyData_.empty()) {
        kittyKeys_ = keys;
        EXPECT_EQ(keys.at("f"), "100");
        EXPECT_EQ(keys.at("q"), "2") << "the terminal would answer";
        EXPECT_EQ(keys.at("C"), "1") << "the cursor would move";
      }
      ASSERT_NE(semicolon, std::string_view::npos);
      const std::string_view data = body.substr(semicolon + 1);
      EXPECT_LE(data.size(), 4096U);
      kittyData_ += data;
      if (keys.at("m") == "0") {
        const int id = std::stoi(kittyKeys_.at("i"));
        EXPECT_FALSE(kitty_.contains(id)) << "an id used twice";
        kitty_[id] = true;
        PlacePng(FromBase64(kittyData_), std::stoi(kittyKeys_.at("c")),
                 std::stoi(kittyKeys_.at("r")), id);
        // Empty data marks the transmission as done; otherwise the next command would be taken for
        // another chunk.
        kittyData_.clear();
      }
      return;
    }
    ASSERT_EQ(keys.at("a"), "d");
    EXPECT_EQ(keys.at("q"), "2");
    // Either deletion forgets ids and leaves the pixels as painted.
    if (keys.at("d") == "A") {
      kitty_.clear();
    } else {
      ASSERT_EQ(keys.at("d"), "I");
      EXPECT_EQ(kitty_.erase(std::stoi(keys.at("i"))), 1U) << "deleted an image never sent";
    }
  }

  void Osc(std::string_view body) {
    constexpr std::string_view Start = "1337;File=";
    if (body.substr(0, Start.size()) != Start) {
      return;  // a title
    }
    const std::size_t colon = body.find(':');
    ASSERT_NE(colon, std::string_view::npos);
    std::map<std::string, std::string> keys;
    std::string_view arguments = body.substr(Start.size(), colon - Start.size());
    while (!arguments.empty()) {
      std::size_t end = arguments.find(';');
      if (end == std::string_view::npos) end = arguments.size();
      const std::string_view pair = arguments.substr(0, end);
      const std::size_t equals = pair.find('=');
      keys[std::string(pair.substr(0, equals))] = std::string(pair.substr(equals + 1));
      // The last argument has no semicolon after it, so end + 1 would pass the end; the minimum
      // keeps remove_prefix within the view.
      arguments.remove_prefix(std::min(arguments.size(), end + 1));
    }
    EXPECT_EQ(keys["inline"], "1");
    EXPECT_EQ(keys["preserveAspectRatio"], "0");
    const std::string png = FromBase64(body.substr(colon + 1));
    EXPECT_EQ(keys["size"], std::to_string(png.size()));
    // Width and height are plain cell counts, as PlacePng expects.
    PlacePng(png, std::stoi(keys["width"]), std::stoi(keys["height"]));
  }

  int cellWidth_;
  int cellHeight_;
  int width_;
  int height_;
  // Members are initialised in the order declared: the sizes must stay above pixels_, and pixels_
  // above owners_, which takes its length.
  std::vector<std::uint32_t> pixels_;
  std::vector<int> owners_;  // the kitty image each pixel shows, 0 for none
  int column_ = 0;
  int row_ = 0;
  int images_ = 0;
  int mostRegisters_ = 0;
  std::map<int, bool> kitty_;
  std::map<std::string, std::string> kittyKeys_;
  std::string kittyData_;
};
