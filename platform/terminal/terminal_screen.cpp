// The PC's screen and keyboard in the terminal on standard input and output.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cell_frame.h"
#include "chafa_painter.h"
#include "graphics_text.h"
#include "pacer.h"
#include "pc_model.h"
#include "picture_layout.h"
#include "picture_scaler.h"
#include "posix_support.h"
#include "screens.h"
#include "terminal_keyboard.h"
#include "terminal_output.h"
#include "terminal_session.h"

namespace pc {

namespace {

constexpr std::string_view BeginFrame = "\x1b[?2026h";
constexpr std::string_view EndFrame = "\x1b[?2026l";
constexpr std::string_view ClearScreen = "\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view EraseLine = "\x1b[2K";
constexpr std::string_view BreakMark = "^C\r\n";  // as the console draws it

// Frames a second: symbols change only where the picture does; a pixel
// protocol sends the whole image every time.
constexpr double SymbolFrameRate = 60.0;
constexpr double ImageFrameRate = 10.0;
constexpr double PixelsPerSecond = 24000.0;
// Image size, at least, for the protocols that scale it to its cells
// themselves: about the picture's own, so that each frame stays small.
constexpr int ScaledImageWidth = 320;
constexpr int ScaledImageHeight = 240;
// Cell size taken for sixels when the terminal does not say.
constexpr int DefaultCellWidth = 10;
constexpr int DefaultCellHeight = 20;
constexpr int WaitMilliseconds = 100;
// How long a terminal may take nothing before the runtime's report is given up.
constexpr int TextStallMilliseconds = 5000;

constexpr Area WholePicture{0, 0, VideoWidth, VideoHeight};

class TerminalScreen final : public Screen {
 public:
  TerminalScreen(const ScreenOptions &options, int outputFd, bool nonBlocking,
                 std::unique_ptr<ChafaPainter> painter)
      : painter_(std::move(painter)),
        symbols_(painter_->Choice().Kind == PictureKind::Symbols),
        fast_(options.Fast),
        frameInterval_(std::chrono::duration_cast<Pacer::Clock::duration>(
            std::chrono::duration<double>(1.0 / (symbols_ ? SymbolFrameRate : ImageFrameRate)))),
        output_(outputFd, nonBlocking),
        keyboard_(STDIN_FILENO) {}

  ~TerminalScreen() override {
    GiveBackTerminal();
    if (output_.Fd() != STDOUT_FILENO) {
      close(output_.Fd());
    }
  }

  [[nodiscard]] FramePace Pace() const override {
    return FramePace{fast_ ? FramePace::Kind::Fast : FramePace::Kind::Paced,
                     symbols_ ? SymbolFrameRate : ImageFrameRate, PixelsPerSecond};
  }

  void Present(const Frame &frame) override {
    if (frame.ModeSet) {
      ModeSet(frame.Mode);
    }
    if (frame.PaletteChanged) {
      paletteStale_ = true;
    }
    for (const ConsoleEvent &event : frame.Console) {
      if (picture_) {
        text_.Note(event);
      } else {
        output_.WriteText(&event.Character, 1);
      }
    }
    if (!picture_) {
      return;
    }
    dirty_.Include(frame.Changed);
    // A new picture screen waits for its first drawing.
    if (!frame.ModeSet) {
      TakeRequests();
      PresentFrame();
    }
  }

  void TakeInput() override {
    TakeRequests();
    Machine &m = TheMachine();
    if (m.Keys.Empty() && !m.SecondCodeOwed) {
      keyboard_.TakeKeystroke();
    }
  }

  void WaitForInput() override {
    TakeRequests();
    if (keyboard_.Buffered() && keyboard_.TakeKeystroke()) {
      return;
    }
    pollfd watched[2] = {{keyboard_.Fd(), POLLIN, 0}, {output_.Fd(), POLLOUT, 0}};
    const nfds_t count = output_.Idle() ? 1 : 2;
    if (keyboard_.Gone()) {
      watched[0].fd = -1;  // poll skips it
    }
    if (poll(watched, count, WaitMilliseconds) <= 0) {
      return;  // timed out or a signal came: the caller looks for Ctrl-Break
    }
    if (count == 2 && (watched[1].revents & POLLOUT) != 0) {
      output_.Continue();
    }
    if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      keyboard_.TakeKeystroke();
    }
  }

  void Close(int /*code*/) override {
    if (closed_) {
      return;
    }
    closed_ = true;
    const bool wasPicture = picture_;
    if (picture_) {
      output_.Drop();
      LeavePictureScreen();
      picture_ = false;
    }
    // The break mark was drawn on the picture, which is gone with the
    // alternate screen: show it where the user will see it.
    if (wasPicture && text_.EndsInBreakMark()) {
      output_.WriteText(BreakMark.data(), BreakMark.size());
    }
    GiveBackTerminal();
  }

  void WriteStandardOutput(const char *text, std::size_t length) override {
    WriteAll(STDOUT_FILENO, text, length, TextStallMilliseconds);
  }

  [[noreturn]] void Exit(int code) override { std::exit(code); }

 private:
  void ModeSet(std::uint8_t mode) {
    if (mode == GraphicsMode) {
      if (!picture_) {
        EnterPictureScreen();
        picture_ = true;
      }
      sizeStale_ = true;
      redrawAll_ = true;
      paletteStale_ = true;
      text_.Clear();
    } else if (picture_) {
      output_.Drop();
      LeavePictureScreen();
      picture_ = false;
    }
  }

  void TakeRequests() {
    if (TakeResizeRequest()) {
      sizeStale_ = true;
    }
    if (TakeRedrawRequest()) {
      // Stopped and resumed: the terminal shows something else now.
      output_.Drop();
      redrawAll_ = true;
    }
    if (!output_.Idle()) {
      output_.Continue();
    }
  }

  void ReadSize() {
    winsize window{};
    TerminalSize size = MakeTerminalSize(0, 0, 0, 0);
    if (ioctl(output_.Fd(), TIOCGWINSZ, &window) == 0) {
      size = MakeTerminalSize(window.ws_col, window.ws_row, window.ws_xpixel, window.ws_ypixel);
    }
    const PictureLayout layout = FitPicture(size, symbols_);
    if (!(layout == layout_)) {
      layout_ = layout;
      size_ = size;
      scaler_.Resize(layout_.Width, layout_.Height * 2);
      redrawAll_ = true;
    }
  }

  void RebuildPalette() {
    palette_ = PackDac(TheMachine().Dac);
    paletteStale_ = false;
  }

  void PresentFrame() {
    if (!output_.Idle() && !output_.Continue()) {
      return;  // the last frame is still on its way: the next one shows the newest picture
    }
    if (sizeStale_) {
      sizeStale_ = false;
      ReadSize();
    }
    frame_.assign(BeginFrame);
    if (redrawAll_) {
      redrawAll_ = false;
      frame_ += ClearScreen;
      cells_.Resize(layout_.Width, layout_.Height);
      dirty_ = WholePicture;
      statusShown_ = false;
    }
    if (paletteStale_) {
      RebuildPalette();
      dirty_ = WholePicture;
    }
    if (symbols_) {
      ComposeCells();
      ComposeStatus();
    } else if (!dirty_.Empty()) {
      ComposeImage();
    }
    dirty_ = Area{};
    if (frame_.size() == BeginFrame.size()) {
      return;  // nothing changed
    }
    frame_ += EndFrame;
    output_.Send(frame_);
    if (!fast_ && !output_.Idle()) {
      // Paced, the machine would only sleep until the next frame: spend half
      // of that on getting this one out.
      output_.ContinueUntil(Pacer::Clock::now() + frameInterval_ / 2, keyboard_.Fd());
    }
  }

  void ComposeCells() {
    const Area pixels = scaler_.Reached(dirty_);
    if (!pixels.Empty()) {
      const Area cells{pixels.Left, pixels.Top / 2, pixels.Right, (pixels.Bottom + 1) / 2};
      const int columns = cells.Right - cells.Left;
      const int rows = cells.Bottom - cells.Top;
      scaler_.FillCells(TheMachine().Video.data(), palette_, cells, rgb_);
      painted_.resize(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
      painter_->PaintCells(rgb_.data(), columns, rows, painted_.data());
      const Cell *cell = painted_.data();
      for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
          cells_.Set(cells.Left + column, cells.Top + row, *cell++);
        }
      }
    }
    cells_.Compose(frame_, *painter_, layout_.Left, layout_.Top);
  }

  // The console's last message as plain text on the line under the picture,
  // where the 40-column text layout puts it.
  void ComposeStatus() {
    if (layout_.StatusRow < 0 || (!text_.TakeChange() && statusShown_)) {
      return;
    }
    statusShown_ = true;
    painter_->MoveTo(frame_, 0, layout_.StatusRow);
    frame_ += EraseLine;
    const std::string &message = text_.Message();
    const int length = std::min(static_cast<int>(message.size()), layout_.Columns);
    if (length == 0) {
      return;
    }
    int column = layout_.Left + text_.Column() * layout_.Width / GraphicsColumns;
    column = std::max(0, std::min(column, layout_.Columns - length));
    painter_->MoveTo(frame_, column, layout_.StatusRow);
    frame_.append(message, 0, static_cast<std::size_t>(length));
  }

  void ComposeImage() {
    const Machine &m = TheMachine();
    rgb_.resize(static_cast<std::size_t>(VideoBytes) * 3);
    for (std::size_t i = 0; i < static_cast<std::size_t>(VideoBytes); ++i) {
      const std::uint32_t colour = palette_[m.Video[i]];
      rgb_[i * 3] = static_cast<std::uint8_t>(colour >> 16);
      rgb_[i * 3 + 1] = static_cast<std::uint8_t>(colour >> 8);
      rgb_[i * 3 + 2] = static_cast<std::uint8_t>(colour);
    }
    int cellWidth = (ScaledImageWidth + layout_.Width - 1) / layout_.Width;
    int cellHeight = (ScaledImageHeight + layout_.Height - 1) / layout_.Height;
    if (painter_->Choice().Kind == PictureKind::Sixels) {
      // Sixels are shown pixel for pixel: they must have the cells' real size.
      cellWidth = size_.CellWidth > 0 ? size_.CellWidth : DefaultCellWidth;
      cellHeight = size_.CellHeight > 0 ? size_.CellHeight : DefaultCellHeight;
    }
    painter_->MoveTo(frame_, layout_.Left, layout_.Top);
    painter_->PaintImage(rgb_.data(), VideoWidth, VideoHeight, layout_.Width, layout_.Height,
                         cellWidth, cellHeight, frame_);
  }

  std::unique_ptr<ChafaPainter> painter_;
  bool symbols_;
  bool fast_;
  Pacer::Clock::duration frameInterval_;
  TerminalOutput output_;
  TerminalKeyboard keyboard_;
  bool picture_ = false;
  bool closed_ = false;

  // What the terminal shows.
  TerminalSize size_;
  PictureLayout layout_;
  PictureScaler scaler_;
  CellFrame cells_;
  PackedPalette palette_{};
  bool sizeStale_ = true;
  bool redrawAll_ = true;
  bool paletteStale_ = true;
  Area dirty_;  // picture pixels changed since the last frame
  std::string frame_;
  std::vector<std::uint8_t> rgb_;
  std::vector<Cell> painted_;

  // The console's text in mode 13h.
  GraphicsText text_;
  bool statusShown_ = false;  // the status line shows the current message
};

}  // namespace

std::unique_ptr<Screen> OpenTerminalScreen(const ScreenOptions &options, std::string &reason) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    reason = "standard input and output are not a terminal";
    return nullptr;
  }
  const char *term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    reason = "TERM is not set, so the terminal's kind is unknown";
    return nullptr;
  }
  if (std::strcmp(term, "dumb") == 0) {
    reason = "the terminal is dumb (TERM=dumb) and cannot show a picture";
    return nullptr;
  }
  // An open file of our own, so that writing without blocking changes
  // nothing for the shell that shares standard output.
  int output = -1;
  if (const char *name = ttyname(STDOUT_FILENO); name != nullptr) {
    output = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  }
  const bool nonBlocking = output >= 0;
  if (!nonBlocking) {
    output = STDOUT_FILENO;
  }
  auto painter = std::make_unique<ChafaPainter>(environ);
  if (!TakeTerminal(STDIN_FILENO, output, reason)) {
    if (output != STDOUT_FILENO) {
      close(output);
    }
    return nullptr;
  }
  return std::make_unique<TerminalScreen>(options, output, nonBlocking, std::move(painter));
}

}  // namespace pc
