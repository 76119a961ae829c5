// The picture in the pixel protocols, read back by the test's own readers
// (image_replay.h): the sixel and PNG encoders give back what they were
// given; the painter's images, whole or in bands, changed or held to a
// budget, paint the cells exactly as the window's scaler paints the window,
// every picture pixel's own colour at its centre, nothing outside the
// picture's cells.
#include "image_painter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "image_replay.h"
#include "kitty_image.h"
#include "png_encoder.h"
#include "sixel_encoder.h"

namespace {

using pc::Area;
using pc::PictureKind;
using pc::SixelEncoder;

// The nearest whole percent of each intensity, and back as a terminal
// makes it (the replay's own reading of the registers).
std::uint32_t ThroughPercents(std::uint32_t colour) {
  std::uint32_t out = 0;
  for (const unsigned shift : {16U, 8U, 0U}) {
    const auto value = (colour >> shift) & 0xFFU;
    const auto percent = (value * 200 + 255) / 510;
    out |= ((percent * 255 + 50) / 100) << shift;
  }
  return out;
}

std::vector<std::uint32_t> RandomImage(int width, int height, int colours, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint32_t> palette(static_cast<std::size_t>(colours));
  for (std::uint32_t &colour : palette) {
    colour = random() & 0xFFFFFFU;
  }
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  for (std::uint32_t &pixel : pixels) {
    pixel = palette[random() % palette.size()];
  }
  return pixels;
}

// Sizes of every remainder of six rows, one column, one row.
TEST(SixelEncoderTest, PaintsTheImageInItsColoursAndNothingBelowIt) {
  struct Case {
    int Width;
    int Height;
    int Colours;
  };
  for (const Case c : {Case{1, 1, 1}, Case{7, 5, 3}, Case{13, 6, 40}, Case{64, 13, 256},
                       Case{300, 1, 17}, Case{5, 100, 200}}) {
    SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
    const auto image = RandomImage(c.Width, c.Height, c.Colours, static_cast<unsigned>(c.Width));
    std::string out;
    SixelEncoder().Append(image.data(), c.Width, c.Height, c.Width, out);
    // Drawn at the top left cell of a screen a cell larger than the image.
    ImageReplay replay(2, 2, c.Width, c.Height);
    replay.Play(out);
    EXPECT_EQ(replay.Images(), 1);
    for (int y = 0; y < replay.Height(); ++y) {
      for (int x = 0; x < replay.Width(); ++x) {
        const std::uint32_t expected =
            x < c.Width && y < c.Height
                ? ThroughPercents(image[static_cast<std::size_t>(y * c.Width + x)])
                : ImageReplay::Unpainted;
        ASSERT_EQ(replay.At(x, y), expected) << "at " << x << ", " << y;
      }
    }
  }
}

// More colours than registers: those it is told to keep keep theirs, the
// others take the nearest register's.
TEST(SixelEncoderTest, KeepsTheColoursItIsToldToWhenThereAreMoreThanRegisters) {
  const int width = 90;
  const int height = 20;
  auto image = RandomImage(width, height, 900, 3);
  const std::vector<std::uint32_t> kept(image.begin(), image.begin() + 100);
  std::string out;
  SixelEncoder().Append(image.data(), width, height, width, out, kept);
  ImageReplay replay(1, 1, width, height);
  replay.Play(out);
  EXPECT_EQ(replay.MostRegisters(), SixelEncoder::Registers);
  for (int x = 0; x < 100; ++x) {
    EXPECT_EQ(replay.At(x % width, x / width), ThroughPercents(image[static_cast<std::size_t>(x)]));
  }
}

TEST(PngEncoderTest, LibpngReadsBackTheImage) {
  struct Case {
    int Width;
    int Height;
    int Pitch;
  };
  pc::PngEncoder encoder;
  for (const Case c : {Case{1, 1, 1}, Case{3, 7, 5}, Case{640, 13, 640}, Case{17, 300, 20}}) {
    SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
    const auto image = RandomImage(c.Pitch, c.Height, 50, static_cast<unsigned>(c.Height));
    int width = 0;
    int height = 0;
    const auto read = ImageReplay::ReadPng(encoder.Encode(image.data(), c.Width, c.Height, c.Pitch),
                                           width, height);
    ASSERT_EQ(width, c.Width);
    ASSERT_EQ(height, c.Height);
    for (int y = 0; y < c.Height; ++y) {
      for (int x = 0; x < c.Width; ++x) {
        ASSERT_EQ(read[static_cast<std::size_t>(y * c.Width + x)],
                  image[static_cast<std::size_t>(y * c.Pitch + x)]);
      }
    }
  }
}

// Chunks of at most 4096 base64 characters, every one but the last marked
// as followed by more; together, the PNG.
TEST(KittyImageTest, SendsThePngInChunksThatMarkTheirEnd) {
  for (const std::size_t size : {1U, 3071U, 3072U, 3073U, 20000U}) {
    SCOPED_TRACE(size);
    std::string png(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
      png[i] = static_cast<char>(i * 7 + 3);
    }
    std::string out;
    pc::AppendKittyImage(out, png, 5, 9, 12, 4);
    std::string data;
    std::size_t at = 0;
    int chunks = 0;
    for (;;) {
      const std::size_t start = out.find("\x1b_G", at);
      if (start == std::string::npos) {
        break;
      }
      const std::size_t end = out.find("\x1b\\", start);
      const std::size_t semicolon = out.find(';', start);
      const std::string control = out.substr(start + 3, semicolon - start - 3);
      if (chunks == 0) {
        EXPECT_EQ(control.substr(0, control.find(",m=")), "a=T,f=100,q=2,C=1,i=5,z=9,c=12,r=4");
      }
      const std::string chunk = out.substr(semicolon + 1, end - semicolon - 1);
      EXPECT_LE(chunk.size(), 4096U);
      data += chunk;
      at = end + 2;
      ++chunks;
      const bool last = at == out.size();
      EXPECT_NE(control.find(last ? "m=0" : "m=1"), std::string::npos) << control;
    }
    EXPECT_EQ(chunks, static_cast<int>((size + 3071) / 3072));
    EXPECT_EQ(ImageReplay::FromBase64(data), png);
  }
}

struct Geometry {
  const char *Name;
  int Columns;
  int Rows;
  int CellWidth;  // as the terminal says, 0 when it does not
  int CellHeight;
};

constexpr Geometry Geometries[] = {
    {"xterm 160x50, 6x13", 160, 50, 6, 13}, {"80x24, 10x20", 80, 24, 10, 20},
    {"200x59, 9x18", 200, 59, 9, 18},       {"wide 230x30, 8x16", 230, 30, 8, 16},
    {"size not said", 100, 40, 0, 0},
};

constexpr PictureKind Kinds[] = {PictureKind::Sixels, PictureKind::Kitty, PictureKind::Iterm2};

const char *Name(PictureKind kind) {
  return kind == PictureKind::Sixels ? "sixels" : kind == PictureKind::Kitty ? "kitty" : "iTerm2";
}

// A landscape-like picture: blocks of colours, some single pixels, a
// palette of 256 colours of their own.
struct Picture {
  std::vector<std::uint8_t> Video = std::vector<std::uint8_t>(pc::VideoBytes);
  pc::PackedPalette Palette{};

  Picture() {
    std::mt19937 random(11);
    for (std::uint32_t &colour : Palette) {
      colour = random() & 0xFFFFFFU;
    }
    Fill(0, 0, pc::VideoWidth, pc::VideoHeight, 40);
    for (int i = 0; i < 300; ++i) {
      Fill(static_cast<int>(random() % 310), static_cast<int>(random() % 190),
           1 + static_cast<int>(random() % 10), 1 + static_cast<int>(random() % 10),
           static_cast<std::uint8_t>(1 + random() % 255));
    }
  }
  void Fill(int left, int top, int width, int height, std::uint8_t colour) {
    for (int y = top; y < top + height; ++y) {
      for (int x = left; x < left + width; ++x) {
        Video[static_cast<std::size_t>(y * pc::VideoWidth + x)] = colour;
      }
    }
  }
};

class Painted {
 public:
  Painted(PictureKind kind, const Geometry &geometry)
      : kind_(kind),
        size_(pc::MakeTerminalSize(geometry.Columns, geometry.Rows,
                                   geometry.Columns * geometry.CellWidth,
                                   geometry.Rows * geometry.CellHeight)),
        layout_(pc::FitPicture(size_, true)),
        cellWidth_(geometry.CellWidth > 0 ? geometry.CellWidth
                                          : pc::ImagePainter::DefaultCellWidth),
        cellHeight_(geometry.CellHeight > 0 ? geometry.CellHeight
                                            : pc::ImagePainter::DefaultCellHeight),
        painter_(kind),
        replay_(geometry.Columns, geometry.Rows, cellWidth_, cellHeight_) {
    EXPECT_TRUE(painter_.Resize(layout_, size_.CellWidth, size_.CellHeight));
  }

  // Composes until nothing is left; the bytes sent.
  std::size_t Compose(const Picture &picture, std::size_t budget = 1U << 30U) {
    std::size_t bytes = 0;
    for (int frame = 0; frame < 10000; ++frame) {
      std::string out;
      const bool more = painter_.Compose(out, picture.Video, picture.Palette, budget);
      bytes += out.size();
      replay_.Play(out);
      if (!more) {
        break;
      }
    }
    return bytes;
  }

  pc::ImagePainter &Painter() { return painter_; }
  ImageReplay &Replay() { return replay_; }

  // The cells as the window's scaler paints a window of their size, pixel
  // for pixel; nothing outside them painted.
  void ExpectShows(const Picture &picture) {
    const int width = layout_.Width * cellWidth_;
    const int height = layout_.Height * cellHeight_;
    pc::SharpScaler scaler;
    scaler.Resize(width, height);
    std::vector<std::uint32_t> window(static_cast<std::size_t>(width) * height, 0xDEADU);
    const pc::PixelTarget target{window.data(), width, width, height, {}};
    scaler.DrawBars(target);
    scaler.Draw(picture.Video.data(), pc::InLayout(picture.Palette, {}), Area{0, 0, width, height},
                target);
    const int left = layout_.Left * cellWidth_;
    const int top = layout_.Top * cellHeight_;
    int wrong = 0;
    for (int y = 0; y < replay_.Height(); ++y) {
      for (int x = 0; x < replay_.Width(); ++x) {
        const bool inside = x >= left && x < left + width && y >= top && y < top + height;
        std::uint32_t expected = ImageReplay::Unpainted;
        if (inside) {
          expected = window[static_cast<std::size_t>((y - top) * width + x - left)];
          if (kind_ == PictureKind::Sixels) {
            expected = ThroughPercents(expected);
          }
        }
        // Sixels draw at most 256 colours an image: a blend beyond them may
        // take another's colour.
        const bool blend = inside && kind_ == PictureKind::Sixels;
        if (replay_.At(x, y) != expected &&
            !(blend && replay_.At(x, y) != ImageReplay::Unpainted)) {
          if (++wrong < 5) {
            ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << replay_.At(x, y)
                          << " instead of " << expected;
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    // Enlarged twice or more, every picture pixel's own colour at its
    // centre (smaller, a pixel may be all blend).
    const Area &shown = scaler.Picture();
    for (int y = 0; y < pc::VideoHeight && scaler.Multiple() >= 2; ++y) {
      for (int x = 0; x < pc::VideoWidth; ++x) {
        const int cx = left + shown.Left + (2 * x + 1) * (shown.Right - shown.Left) / 640;
        const int cy = top + shown.Top + (2 * y + 1) * (shown.Bottom - shown.Top) / 400;
        std::uint32_t own = picture.Palette[picture.Video[static_cast<std::size_t>(y) * 320 + x]];
        if (kind_ == PictureKind::Sixels) {
          own = ThroughPercents(own);
        }
        ASSERT_EQ(replay_.At(cx, cy), own) << "picture pixel " << x << ", " << y;
      }
    }
  }

 private:
  PictureKind kind_;
  pc::TerminalSize size_;
  pc::PictureLayout layout_;
  int cellWidth_;
  int cellHeight_;
  pc::ImagePainter painter_;
  ImageReplay replay_;
};

TEST(ImagePainterTest, PaintsThePictureAsTheWindowsScalerDoes) {
  const Picture picture;
  for (const PictureKind kind : Kinds) {
    for (const Geometry &geometry : Geometries) {
      SCOPED_TRACE(std::string(Name(kind)) + ", " + geometry.Name);
      Painted painted(kind, geometry);
      painted.Compose(picture);
      painted.ExpectShows(picture);
    }
  }
}

// A change is sent as the cells it reaches, for far fewer bytes than the
// whole picture, and leaves the terminal showing the changed picture.
TEST(ImagePainterTest, SendsOnlyTheCellsAChangeReaches) {
  for (const PictureKind kind : Kinds) {
    SCOPED_TRACE(Name(kind));
    Picture picture;
    Painted painted(kind, Geometries[0]);
    const std::size_t whole = painted.Compose(picture);
    const int images = painted.Replay().Images();
    picture.Fill(150, 90, 6, 3, 7);
    painted.Painter().Changed(Area{150, 90, 156, 93});
    const std::size_t changed = painted.Compose(picture);
    EXPECT_EQ(painted.Replay().Images(), images + 1);
    EXPECT_LT(changed * 50, whole) << changed << " bytes against " << whole;
    painted.ExpectShows(picture);
  }
}

// Held to a budget, a frame carries one band of cell rows at least, and the
// bands together show the picture.
TEST(ImagePainterTest, ABudgetSplitsThePictureIntoBands) {
  const Picture picture;
  for (const PictureKind kind : Kinds) {
    SCOPED_TRACE(Name(kind));
    Painted painted(kind, Geometries[2]);
    std::string out;
    EXPECT_TRUE(painted.Painter().Compose(out, picture.Video, picture.Palette, 1));
    painted.Replay().Play(out);
    EXPECT_EQ(painted.Replay().Images(), 1);
    painted.Compose(picture, 3000);
    EXPECT_GT(painted.Replay().Images(), 4);
    painted.ExpectShows(picture);
  }
}

// Kitty keeps every image it is sent: those that others hide wholly are
// deleted, so that however many changes come, each kept image shows some
// of the picture.
TEST(ImagePainterTest, KittyKeepsOnlyImagesThatShow) {
  Picture picture;
  Painted painted(PictureKind::Kitty, Geometries[1]);
  painted.Compose(picture);
  std::mt19937 random(5);
  for (int change = 0; change < 300; ++change) {
    const int x = static_cast<int>(random() % 300);
    const int y = static_cast<int>(random() % 190);
    picture.Fill(x, y, 20, 10, static_cast<std::uint8_t>(random()));
    painted.Painter().Changed(Area{x, y, x + 20, y + 10});
    // Small budgets too: bands of a few cells.
    painted.Compose(picture, change % 2 == 0 ? 1U << 30U : 2000U);
  }
  EXPECT_GT(painted.Replay().Images(), 300);
  EXPECT_EQ(painted.Replay().KittyHidden(), 0) << "of " << painted.Replay().KittyKept() << " kept";
  painted.ExpectShows(picture);
}

// A picture wider or taller than an image may be is not drawn in images:
// the largest picture (a cell a pixel) in large cells.
TEST(ImagePainterTest, RefusesImagesLargerThanItsLimit) {
  pc::ImagePainter painter(PictureKind::Sixels);
  const pc::PictureLayout layout =
      pc::FitPicture(pc::MakeTerminalSize(1000, 300, 64000, 19200), true);
  EXPECT_FALSE(painter.Resize(layout, 64, 64));
  EXPECT_FALSE(painter.Pending());
}

}  // namespace
