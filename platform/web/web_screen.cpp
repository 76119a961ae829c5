#include "web_screen.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <string>

#include "page_bridge.h"
#include "picture/landscape_name.h"
#include "web_keys.h"

namespace pc {

namespace {

// RGBA bytes in memory, opaque.
constexpr PixelLayout CanvasLayout{0, 8, 16};
constexpr std::uint32_t Opaque = 0xFF000000U;
constexpr Area WholePicture{0, 0, VideoWidth, VideoHeight};
// How soon a key in a slideshow's pause is seen.
constexpr std::int64_t PauseSliceMs = 50;

}  // namespace

FramePace WebScreen::Pace() const {
  return FramePace{fast_ ? FramePace::Kind::Fast : FramePace::Kind::Paced};
}

void WebScreen::Present(const Frame &frame) {
  if (frame.Landscape && frame.Landscape != named_) {
    named_ = frame.Landscape;  // a slideshow's each
    page::Landscape(LandscapeName(*frame.Landscape).c_str());
  }
  if (frame.ModeSet) {
    // The picture owed goes before the text screen, which leaves it standing.
    if (graphics_) {
      ShowOwedPicture();
    }
    graphics_ = frame.Mode == GraphicsMode;
    page::ShowMode(graphics_);
    all_ = true;
  }
  if (!graphics_) {
    std::string text;
    for (const ConsoleEvent &event : frame.Console) {
      text += event.Character;
    }
    if (!text.empty()) {
      page::WriteText(text.data(), text.size());
    }
    return;
  }
  if (frame.PaletteChanged) {
    all_ = true;
  }
  pending_.Include(frame.Changed);
  video_ = frame.Video;
  dac_ = frame.Dac;
  // Paced, every frame is drawn and the pacer's sleeps give the page its
  // time. Fast, the frames come faster than a display shows them: each gives
  // the page its turn, and only the last before a wait or the end is drawn.
  if (!fast_) {
    ShowPicture(video_, dac_);
    return;
  }
  owed_ = true;
  page::Yield();
}

void WebScreen::ShowOwedPicture() {
  if (owed_) {
    owed_ = false;
    ShowPicture(video_, dac_);
  }
}

void WebScreen::ShowPicture(std::span<const std::uint8_t> video, std::span<const Rgb6> dac) {
  const std::span<const Rgb6, DacEntries> palette = dac.first<DacEntries>();
  int width = 0;
  int height = 0;
  page::CanvasSize(width, height);
  // The scaler must have the new size before Reached and Draw are used, since both work from its
  // tables.
  if (width != scaler_.Width() || height != scaler_.Height() || pixels_.empty()) {
    scaler_.Resize(width, height);
    pixels_.assign(static_cast<std::size_t>(scaler_.Width()) * scaler_.Height(), 0U);
    all_ = true;
  }
  const PixelTarget target{pixels_.data(), scaler_.Width(), scaler_.Width(), scaler_.Height(),
                           CanvasLayout};
  Area area = scaler_.Reached(pending_);
  if (all_) {
    page::Picture(video.data(), &palette[0].Red);
    colours_ = InLayout(PackDac(palette), CanvasLayout);
    for (std::uint32_t &colour : colours_) {
      // InLayout leaves the alpha bits at 0, which the canvas would show as transparent.
      colour |= Opaque;
    }
    std::fill(pixels_.begin(), pixels_.end(), Opaque);  // black bars around the picture
    // Wider than what the scaler draws, so that the bars reach the canvas too.
    area = Area{0, 0, scaler_.Width(), scaler_.Height()};
    scaler_.Draw(video.data(), colours_, scaler_.Reached(WholePicture), target);
  } else if (!area.Empty()) {
    scaler_.Draw(video.data(), colours_, area, target);
  }
  if (!area.Empty()) {
    page::Draw(pixels_.data(), scaler_.Width(), scaler_.Height(), area.Left, area.Top, area.Right,
               area.Bottom);
  }
  all_ = false;
  pending_ = Area{};
}

void WebScreen::TakeInput() { static_cast<void>(TakeKeys()); }

bool WebScreen::TakeKeys() {
  bool taken = false;
  std::array<char, 32> code{};
  unsigned modifiers = 0;
  while (page::NextKey(code.data(), code.size(), modifiers)) {
    const WebKey key = TranslateWebKey(code.data(), modifiers);
    switch (key.Action) {
      case WebKey::Kind::Stroke:
        keys_.Press(key.Stroke);  // a full buffer drops it, as the BIOS did
        taken = true;
        break;
      case WebKey::Kind::CtrlBreak:
        keys_.PressCtrlBreak();
        taken = true;
        break;
      case WebKey::Kind::None:
        break;
    }
  }
  // True for Ctrl-Break as well; keys that mean nothing to the PC do not count, so WaitForInput
  // still waits after them.
  return taken;
}

// The machine shows a frame before each wait: a new canvas size is drawn then.
void WebScreen::WaitForInput() {
  ShowOwedPicture();
  if (TakeKeys()) {
    return;
  }
  page::WaitForInput();
  TakeInput();
}

// A slideshow's pause: the page has its time in slices, through the pacer's
// sleep, and the keys it took meanwhile are taken after each; the machine
// shows a frame between them, which draws a new canvas size.
bool WebScreen::WaitForInputUntil(std::chrono::steady_clock::time_point deadline) {
  ShowOwedPicture();  // a fast run's finished picture, shown for its pause
  if (TakeKeys()) {
    return false;
  }
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() > 0) {
    emscripten_sleep(static_cast<unsigned>(std::min<std::int64_t>(left.count(), PauseSliceMs)));
  }
  TakeInput();
  return std::chrono::steady_clock::now() >= deadline;
}

void WebScreen::WriteStandardOutput(const char *text, std::size_t length) {
  page::WriteText(text, length);
}

void WebScreen::Exit(int code) {
  if (graphics_) {
    ShowOwedPicture();
  }
  page::End(code);
}

}  // namespace pc
