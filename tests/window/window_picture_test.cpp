// The window's picture driven by hand-made frames, drawn into the window's
// own surface under SDL's offscreen driver (no display): what changed, a new
// palette and a new window size all reach the window.
#include "window_picture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hand_made_picture.h"

namespace {

constexpr std::uint8_t Red = 1;
constexpr std::uint8_t Green = 2;

class WindowPictureTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);  // the window's surface, as without a GPU
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

  void SetUp() override {
    std::string reason;
    ASSERT_TRUE(picture_.Create(reason)) << reason;
  }

  // Notes the frame made so far and shows it.
  void Show(bool paletteChanged = false) {
    made_.PaletteChanged = paletteChanged;
    const pc::Frame frame = made_.Take();
    picture_.Note(frame);
    picture_.Present(frame.Video, frame.Dac.first<pc::DacEntries>());
  }

  // The window's colour at the centre of picture pixel (x, y), 0xRRGGBB.
  std::uint32_t Seen(int x, int y) {
    SDL_Surface *surface = SDL_GetWindowSurface(picture_.Window());
    // The largest 4:3 rectangle, centred.
    const double scale = std::min(surface->w / 320.0, surface->h / 240.0);
    const int left = static_cast<int>((surface->w - 320 * scale) / 2);
    const int top = static_cast<int>((surface->h - 240 * scale) / 2);
    const int wx = left + static_cast<int>((x + 0.5) * scale);
    const int wy = top + static_cast<int>((y + 0.5) * scale * 1.2);
    std::uint32_t pixel = 0;
    SDL_LockSurface(surface);
    pixel = static_cast<const std::uint32_t *>(
        surface
            ->pixels)[static_cast<std::size_t>(wy) * static_cast<std::size_t>(surface->pitch / 4) +
                      static_cast<std::size_t>(wx)];
    SDL_UnlockSurface(surface);
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    return std::uint32_t{r} << 16U | std::uint32_t{g} << 8U | b;
  }

  HandMadePicture made_;  // red 1, green 2
  pc::WindowPicture picture_;
};

TEST_F(WindowPictureTest, ChangesPaletteAndNewSizesReachTheWindow) {
  made_.Fill(0, 0, pc::VideoWidth, pc::VideoHeight, Red);
  Show();
  ASSERT_EQ(Seen(160, 100), 0xFF0000U);

  // One row's span, its last column included, and a block elsewhere.
  made_.Fill(300, 20, 20, 1, Green);
  made_.Fill(100, 50, 10, 10, Green);
  Show();
  EXPECT_EQ(Seen(319, 20), 0x00FF00U) << "the span's last column";
  EXPECT_EQ(Seen(104, 54), 0x00FF00U);
  EXPECT_EQ(Seen(299, 20), 0xFF0000U);
  EXPECT_EQ(Seen(104, 61), 0xFF0000U);

  // A new palette alone redraws the pixels whose colour it changed.
  made_.Dac[Green] = pc::Rgb6{0, 0, 63};
  Show(true);
  EXPECT_EQ(Seen(104, 54), 0x0000FFU);
  EXPECT_EQ(Seen(160, 100), 0xFF0000U);

  // A new size is drawn afresh, at sizes that no whole multiple fits too:
  // every picture pixel's centre keeps its own colour.
  for (const auto &[width, height] : {std::pair{1000, 500}, std::pair{700, 1000}}) {
    SCOPED_TRACE(width);
    SDL_SetWindowSize(picture_.Window(), width, height);
    Show();  // nothing changed but the window's size
    EXPECT_EQ(Seen(104, 54), 0x0000FFU);
    EXPECT_EQ(Seen(110, 54), 0xFF0000U);
    EXPECT_EQ(Seen(319, 20), 0x0000FFU);
    EXPECT_EQ(Seen(0, 0), 0xFF0000U);
    EXPECT_EQ(Seen(319, 199), 0xFF0000U);
  }
}

}  // namespace
