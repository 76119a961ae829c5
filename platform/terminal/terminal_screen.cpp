// The PC's screen and keyboard in the terminal on standard input and output.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ansi_writer.h"
#include "break_signal.h"
#include "cell_composer.h"
#include "cell_frame.h"
#include "chafa_painter.h"
#include "depth_judge.h"
#include "graphics_text.h"
#include "landscape_name.h"
#include "link_gauge.h"
#include "pacer.h"
#include "picture_layout.h"
#include "posix_support.h"
#include "screens.h"
#include "terminal_capabilities.h"
#include "terminal_facts.h"
#include "terminal_keyboard.h"
#include "terminal_output.h"
#include "terminal_session.h"

namespace pc {

namespace {

constexpr std::string_view BeginFrame = "\x1b[?2026h";
constexpr std::string_view EndFrame = "\x1b[?2026l";
constexpr std::string_view ClearScreen = "\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view EraseLine = "\x1b[2K";
// A status report request: the terminal answers once it has taken in all
// that came before.
constexpr std::string_view StatusRequest = "\x1b[5n";
constexpr std::string_view BreakMark = "^C\r\n";  // as the console draws it
// Without an alternate screen.
constexpr std::string_view HideCursor = "\x1b[?25l\x1b[?7l";
constexpr std::string_view ShowCursor = "\x1b[?7h\x1b[?25h";
// The title: kept aside while the picture shows (where the terminal keeps a
// stack of titles), set, and given back.
constexpr std::string_view SaveTitle = "\x1b[22;2t";
constexpr std::string_view RestoreTitle = "\x1b[23;2t";
constexpr std::string_view SetTitleStart = "\x1b]2;";
constexpr std::string_view SetTitleEnd = "\x07";
// Used where the terminal has no terminfo entry.
constexpr std::string_view DefaultEnterAlternate = "\x1b[?1049h";
constexpr std::string_view DefaultLeaveAlternate = "\x1b[?1049l";

// Frames a second: cells change only where the picture does, and each frame
// costs a cursor move for each run of them, so fewer and fuller frames take
// less of the link; a pixel protocol sends the whole image every time.
constexpr double CellFrameRate = 20.0;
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
// While the picture is not all out, the wait for a key looks again this soon.
constexpr int BehindWaitMilliseconds = 10;
// How long the end waits for the answers still owed, so that none of them
// reaches the shell as typed text.
constexpr int AnswerWaitMilliseconds = 1000;

constexpr Area WholePicture{0, 0, VideoWidth, VideoHeight};

// Memory a run on the terminal needs, at the least, beyond what the program
// has when it starts (about 1.5 MB at 160 x 50 cells), with some to spare.
constexpr std::size_t RoomToRun = std::size_t{2} << 20;

void AppendMove(std::string &out, int column, int row) {
  out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

class TerminalScreen final : public Screen {
 public:
  TerminalScreen(const ScreenOptions &options, KeySink &keys, int outputFd,
                 const TerminalChoice &choice, const TerminfoEntry &terminfo,
                 std::unique_ptr<ChafaPainter> painter)
      : choice_(choice),
        cells_(choice.Kind == PictureKind::Cells),
        painter_(std::move(painter)),
        writer_(choice.Depth, choice.Bright),
        composer_(choice),
        fast_(options.Fast),
        title_(choice.Title),
        frameInterval_(std::chrono::duration_cast<Pacer::Clock::duration>(
            std::chrono::duration<double>(1.0 / (cells_ ? CellFrameRate : ImageFrameRate)))),
        output_(outputFd),
        keys_(keys),
        keyboard_(STDIN_FILENO, keys) {
    erasesInColour_ = terminfo.Facts.ErasesInColour;
    if (terminfo.Facts.Found) {
      enterAlternate_ = terminfo.EnterAlternate;
      leaveAlternate_ = terminfo.LeaveAlternate;
    } else {
      enterAlternate_ = DefaultEnterAlternate;
      leaveAlternate_ = DefaultLeaveAlternate;
    }
  }

  ~TerminalScreen() override {
    GiveBackTerminal();
    if (output_.Fd() != STDOUT_FILENO) {
      close(output_.Fd());
    }
  }

  [[nodiscard]] FramePace Pace() const override {
    return FramePace{fast_ ? FramePace::Kind::Fast : FramePace::Kind::Paced,
                     cells_ ? CellFrameRate : ImageFrameRate, PixelsPerSecond};
  }

  void Present(const Frame &frame) override {
    std::string &text = consoleText_;
    if (frame.Landscape && !landscape_) {
      landscape_ = frame.Landscape;
      titleStale_ = title_;
    }
    if (frame.ModeSet) {
      ModeSet(frame.Mode);
    }
    if (frame.PaletteChanged) {
      paletteStale_ = true;
    }
    // Kept for the frames that go out later (held back for the link).
    video_ = frame.Video;
    dac_ = frame.Dac;
    const std::uint8_t colour = frame.Attribute;
    text.clear();
    for (const ConsoleEvent &event : frame.Console) {
      if (picture_) {
        text_.Note(event, colour);
      } else {
        text.push_back(event.Character);
      }
    }
    // Text mode: the console's characters go out as they are, in one write.
    if (!text.empty()) {
      output_.WriteText(text.data(), text.size());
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
    // After Ctrl-Break no key is the run's: what is typed stays for the shell.
    if (!keys_.HasKey() && !keys_.BreakNoted() && !CtrlBreakSignalled()) {
      keyboard_.TakeKeystroke();
    }
    EndIfHungUp();
    TakeAnswers();
    // A frame held back for the link goes as soon as the link has room.
    if (picture_ && holding_) {
      PresentFrame();
    }
  }

  void WaitForInput() override {
    TakeRequests();
    // The run waits for its key only once the picture is finished: the
    // status line says which landscape it is.
    const bool finishing = picture_ && landscape_ && !finished_;
    finished_ = finished_ || finishing;
    const bool behind =
        picture_ && (finishing || holding_ || cellFrame_.Pending() || !dirty_.Empty());
    if (behind) {
      PresentFrame(false);  // all that is drawn, as the link lets it through
    }
    if (CtrlBreakSignalled()) {
      return;  // the caller ends the run; what is typed stays for the shell
    }
    if (keyboard_.Buffered() && keyboard_.TakeKeystroke()) {
      TakeAnswers();
      return;
    }
    pollfd watched[2] = {{keyboard_.Fd(), POLLIN, 0}, {output_.Fd(), POLLOUT, 0}};
    const nfds_t count = output_.Idle() ? 1 : 2;
    if (keyboard_.Gone()) {
      watched[0].fd = -1;  // poll skips it
    }
    // While the picture is not all out, look again soon.
    const int wait = behind ? BehindWaitMilliseconds : WaitMilliseconds;
    if (poll(watched, count, wait) > 0) {
      if (count == 2 && (watched[1].revents & POLLOUT) != 0) {
        output_.Continue();
      }
      if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        keyboard_.TakeKeystroke();
      }
    }
    EndIfHungUp();
    TakeAnswers();
    // On timeout or a signal the caller looks for Ctrl-Break.
  }

  void Close(int /*code*/) override {
    if (closed_) {
      return;
    }
    closed_ = true;
    const bool wasPicture = picture_;
    if (picture_) {
      Drop();
      LeavePictureScreen();
      picture_ = false;
    }
    // The break mark was drawn on the picture, which is gone with the
    // alternate screen: show it where the user will see it.
    if (wasPicture && text_.EndsInBreakMark()) {
      output_.WriteText(BreakMark.data(), BreakMark.size());
    }
    // The answers still owed would reach the shell as typed text, unless the
    // terminal has stopped taking what is sent or answering (then it answers
    // nothing): the restore takes them in, and gives the keys typed ahead
    // back to the terminal for the shell.
    const int wait = OutputWaitLeft(AnswerWaitMilliseconds);
    const bool answering = link_.Answering(Pacer::Clock::now()) && wait > 0;
    const int owed = answering ? static_cast<int>(link_.Outstanding()) : 0;
    link_.Reset();
    AwaitAnswersAtTheEnd(owed, wait, keyboard_.TakeUnread());
    GiveBackTerminal();
  }

  // Standard output is this terminal: the report goes through the file that
  // never blocks.
  void WriteStandardOutput(const char *text, std::size_t length) override {
    output_.WriteText(text, length);
  }

  [[noreturn]] void Exit(int code) override { std::exit(code); }

 private:
  void ModeSet(std::uint8_t mode) {
    if (mode == GraphicsMode) {
      if (!picture_) {
        ReadSize();
        EnterPictureScreen();
        picture_ = true;
      }
      sizeStale_ = true;
      redrawAll_ = true;
      paletteStale_ = true;
      text_.Clear();
    } else if (picture_) {
      Drop();
      LeavePictureScreen();
      picture_ = false;
    }
  }

  // A keyboard that has gone is a terminal closed under the run.
  void EndIfHungUp() {
    if (keyboard_.Gone()) {
      EndAsHungUp();
    }
  }

  void TakeRequests() {
    if (TakeResizeRequest()) {
      // Drawn afresh even when the size comes back to the one last read:
      // cells that reached the terminal while it was smaller were put
      // wherever its edge let them.
      sizeStale_ = true;
      redrawAll_ = true;
    }
    if (TakeRedrawRequest()) {
      keyboard_.GiveBack(TakeReturnedInput());
      // Stopped and resumed: the terminal shows something else now.
      Drop();
      link_.Reset();
      NoteOwed();
      redrawAll_ = true;
      sizeStale_ = true;
    }
    if (!output_.Idle()) {
      output_.Continue();
    }
  }

  void TakeAnswers() {
    for (int answers = keyboard_.TakeAnswers(); answers > 0; --answers) {
      link_.Answered(Pacer::Clock::now());
    }
    NoteOwed();
  }

  // For a restore from a signal: the answers it is to take in first.
  void NoteOwed() { NoteAnswersOwed(static_cast<int>(link_.Outstanding())); }

  // Forgets the rest of the frame on its way.
  void Drop() {
    output_.Drop();
    link_.Dropped(output_.Written());
    NoteOwed();
  }

  // What enters and leaves the picture's screen for this terminal and size.
  void UpdateSequences() {
    std::string enter = title_ ? std::string(SaveTitle) : std::string();
    enter += enterAlternate_;
    enter += HideCursor;
    // Where there is no alternate screen, the earlier output goes up into
    // the scrollback instead of being cleared away.
    enter.append(static_cast<std::size_t>(std::clamp(layout_.Rows, 1, 500)), '\n');
    enter += ClearScreen;
    std::string leave = "\x1b[0m";
    // The cursor on the line after the picture (and its status line), at
    // its start, for whatever the shell writes next.
    const int last = layout_.StatusRow >= 0 ? layout_.StatusRow : layout_.Top + layout_.Height - 1;
    AppendMove(leave, 0, std::clamp(last, 0, std::max(0, layout_.Rows - 1)));
    leave += "\r\n";
    leave += ShowCursor;
    leave += leaveAlternate_;
    if (title_) {
      leave += RestoreTitle;
    }
    SetPictureSequences(enter, leave);
  }

  void ReadSize() {
    winsize window{};
    TerminalSize size = MakeTerminalSize(0, 0, 0, 0);
    if (ioctl(output_.Fd(), TIOCGWINSZ, &window) == 0) {
      size = MakeTerminalSize(window.ws_col, window.ws_row, window.ws_xpixel, window.ws_ypixel);
    }
    const PictureLayout layout = FitPicture(size, cells_);
    if (!(layout == layout_)) {
      // What the link carries is judged afresh, on the picture at its new size.
      depth_.Restart(Pacer::Clock::now());
      layout_ = layout;
      size_ = size;
      composer_.Resize(layout_.Width, layout_.Height);
      redrawAll_ = true;
      UpdateSequences();
    }
  }

  [[nodiscard]] std::size_t Queued() const {
    int queued = 0;
    if (ioctl(output_.Fd(), TIOCOUTQ, &queued) != 0 || queued < 0) {
      return 0;
    }
    return static_cast<std::size_t>(queued);
  }

  // A frame of what changed. Paced, cells still changing wait for the next
  // one (settle); the frame before the wait for a key shows everything.
  void PresentFrame(bool settle = true) {
    if (!output_.Idle() && !output_.Continue()) {
      return;  // the last frame is still being written: the next one shows the newest picture
    }
    if (sizeStale_) {
      sizeStale_ = false;
      ReadSize();
    }
    const auto now = Pacer::Clock::now();
    holding_ = !link_.MayStartFrame(Queued(), now);
    NoteOwed();  // requests never answered are owed no more
    if (holding_) {
      return;  // the link still carries the last frame: what changed waits for the next
    }
    frame_.assign(BeginFrame);
    if (paletteStale_) {
      paletteStale_ = false;
      composer_.SetPalette(dac_.first<DacEntries>());
      dirty_ = WholePicture;
    }
    if (redrawAll_) {
      redrawAll_ = false;
      // A whole picture at once is a burst that shows nothing of the link.
      link_.RestartBehind();
      frame_ += ClearScreen;
      cellFrame_.Resize(layout_.Width, layout_.Height);
      cellFrame_.SetScreenColumns(layout_.Columns);
      cellFrame_.SetColoursInterchangeable(composer_.ColoursInterchangeable());
      if (cells_) {
        ClearToBlack();
      }
      dirty_ = WholePicture;
      statusShown_.assign(1, '\0');  // unlike any text: written afresh
      titleStale_ = title_ && landscape_;
    }
    if (titleStale_) {
      titleStale_ = false;
      frame_ += SetTitleStart;
      frame_ += "Landform " + LandscapeName(*landscape_);
      frame_ += SetTitleEnd;
    }
    bool filled = false;
    if (cells_) {
      filled = ComposeCells(settle && !fast_);
      ComposeStatus();
    } else if (!dirty_.Empty()) {
      ComposeImage();
    }
    dirty_ = Area{};
    if (frame_.size() == BeginFrame.size()) {
      return;  // nothing changed
    }
    frame_ += EndFrame;
    const bool probed = link_.Probing();
    if (probed) {
      frame_ += StatusRequest;
    }
    const std::size_t bytes = frame_.size();
    output_.Send(frame_);
    link_.FrameSent(output_.Handed(), bytes, probed, now, filled);
    NoteOwed();
    SettleDepth(now);
    if (!fast_ && !output_.Idle()) {
      // Paced, the machine would only sleep until the next frame: spend half
      // of that on getting this one out.
      output_.ContinueUntil(Pacer::Clock::now() + frameInterval_ / 2, keyboard_.Fd());
    }
  }

  // The picture's cells as a cleared mode 13h screen shows them, black,
  // where the terminal can erase them so: the cells then need not be sent.
  void ClearToBlack() {
    const Cell blank = composer_.Uniform(0);
    if (blank.Background != AnyColour) {
      if (!erasesInColour_) {
        return;
      }
      writer_.Background(frame_, blank.Background);
      for (int row = 0; row < layout_.Height; ++row) {
        writer_.MoveTo(frame_, layout_.Left, layout_.Top + row);
        AnsiWriter::EraseCells(frame_, layout_.Width);
      }
      writer_.ResetAttributes(frame_);
    }
    cellFrame_.AssumeShown(blank);
  }

  // True when the frame is full before all that changed is in it.
  bool ComposeCells(bool settle) {
    const Area cells = composer_.CellsReached(dirty_);
    composer_.Compose(video_.data(), cells, cellFrame_);
    return cellFrame_.Compose(frame_, writer_, layout_.Left, layout_.Top, link_.Budget(), settle);
  }

  // As soon as the link shows it falls behind: 256 colours instead of
  // 24-bit, all cells sent afresh.
  void SettleDepth(Pacer::Clock::time_point now) {
    if (!cells_ || choice_.Depth != ColourDepth::Direct ||
        depth_.Judge(link_, now) != DepthJudge::Verdict::Indexed) {
      return;
    }
    choice_.Depth = ColourDepth::Indexed256;
    writer_ = AnsiWriter(choice_.Depth, choice_.Bright);
    composer_ = CellComposer(choice_);
    composer_.Resize(layout_.Width, layout_.Height);
    paletteStale_ = true;
    redrawAll_ = true;
  }

  // The console's last message as plain text on the line under the picture,
  // where the 40-column text layout puts it, for as long as the picture
  // shows it; once the picture is finished, the landscape's name at the
  // line's right end, under the picture's right edge.
  void ComposeStatus() {
    if (layout_.StatusRow < 0) {
      return;
    }
    const std::string shown = text_.Shown(video_);
    const int column = std::clamp(layout_.Left + text_.Column() * layout_.Width / GraphicsColumns,
                                  0, std::max(0, layout_.Columns - 1));
    const std::string name =
        finished_ && landscape_ ? "Landscape " + LandscapeName(*landscape_) : std::string();
    if (shown == statusShown_ && column == statusColumn_ && name == statusName_) {
      return;
    }
    statusShown_ = shown;
    statusColumn_ = column;
    statusName_ = name;
    writer_.MoveTo(frame_, 0, layout_.StatusRow);
    frame_ += EraseLine;
    const int length = std::min(static_cast<int>(shown.size()), layout_.Columns - column);
    if (length > 0) {
      writer_.MoveTo(frame_, column, layout_.StatusRow);
      frame_.append(shown, 0, static_cast<std::size_t>(length));
    }
    // Where the message leaves it room.
    const int nameColumn =
        std::min(layout_.Left + layout_.Width, layout_.Columns) - static_cast<int>(name.size());
    if (!name.empty() && nameColumn >= 0 && (length <= 0 || nameColumn > column + length)) {
      writer_.MoveTo(frame_, nameColumn, layout_.StatusRow);
      frame_ += name;
    }
  }

  void ComposeImage() {
    const PackedPalette &colours = composer_.Colours();
    rgb_.resize(static_cast<std::size_t>(VideoBytes) * 3);
    for (std::size_t i = 0; i < static_cast<std::size_t>(VideoBytes); ++i) {
      const std::uint32_t colour = colours[video_[i]];
      rgb_[i * 3] = static_cast<std::uint8_t>(colour >> 16);
      rgb_[i * 3 + 1] = static_cast<std::uint8_t>(colour >> 8);
      rgb_[i * 3 + 2] = static_cast<std::uint8_t>(colour);
    }
    int cellWidth = (ScaledImageWidth + layout_.Width - 1) / layout_.Width;
    int cellHeight = (ScaledImageHeight + layout_.Height - 1) / layout_.Height;
    if (choice_.Kind == PictureKind::Sixels) {
      // Sixels are shown pixel for pixel: they must have the cells' real size.
      cellWidth = size_.CellWidth > 0 ? size_.CellWidth : DefaultCellWidth;
      cellHeight = size_.CellHeight > 0 ? size_.CellHeight : DefaultCellHeight;
    }
    writer_.MoveTo(frame_, layout_.Left, layout_.Top);
    painter_->PaintImage(choice_.Kind, rgb_.data(), VideoWidth, VideoHeight, layout_.Width,
                         layout_.Height, cellWidth, cellHeight, frame_);
  }

  TerminalChoice choice_;
  bool cells_;
  std::unique_ptr<ChafaPainter> painter_;
  AnsiWriter writer_;
  CellComposer composer_;
  bool fast_;
  bool title_;  // the terminal has a title to name the landscape in
  Pacer::Clock::duration frameInterval_;
  TerminalOutput output_;
  KeySink &keys_;
  TerminalKeyboard keyboard_;
  LinkGauge link_;
  std::string enterAlternate_;
  std::string leaveAlternate_;
  bool picture_ = false;
  bool closed_ = false;
  bool holding_ = false;  // changes wait for the link
  bool erasesInColour_ = false;
  DepthJudge depth_;

  // What the terminal shows.
  TerminalSize size_;
  PictureLayout layout_;
  CellFrame cellFrame_;
  bool sizeStale_ = true;
  bool redrawAll_ = true;
  bool paletteStale_ = true;
  Area dirty_;  // picture pixels changed since the last frame
  std::string frame_;
  std::string consoleText_;
  std::vector<std::uint8_t> rgb_;
  // The picture and palette of the last frame.
  std::span<const std::uint8_t> video_;
  std::span<const Rgb6> dac_;

  // The console's text in mode 13h, and the copy the status line shows.
  GraphicsText text_;
  std::string statusShown_;
  int statusColumn_ = -1;
  std::string statusName_;

  // The landscape the picture grows, once named; whether the title is still
  // to show it, and whether the picture is finished.
  std::optional<ClockReading> landscape_;
  bool titleStale_ = false;
  bool finished_ = false;
};

// An open file of our own on the terminal of standard output, non-blocking,
// so that the flag changes nothing for the shell that shares standard output:
// by the terminal's name, else by the process's own descriptor (where the
// name cannot be found); standard output itself when neither opens.
int OpenOwnOutput() {
  constexpr int Flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  int output = -1;
  if (const char *name = ttyname(STDOUT_FILENO); name != nullptr) {
    output = open(name, Flags);
  }
  if (output < 0) {
    output = open("/proc/self/fd/1", Flags);
  }
  if (output >= 0 && isatty(output) == 0) {
    close(output);
    output = -1;
  }
  return output >= 0 ? output : STDOUT_FILENO;
}

}  // namespace

std::unique_ptr<Screen> OpenTerminalScreen(const ScreenOptions &options, KeySink &keys,
                                           std::string &reason) {
  const bool inputIsTerminal = isatty(STDIN_FILENO) != 0;
  const bool outputIsTerminal = isatty(STDOUT_FILENO) != 0;
  if (!inputIsTerminal || !outputIsTerminal) {
    reason = !inputIsTerminal && !outputIsTerminal ? "standard input and output are not a terminal"
             : !inputIsTerminal                    ? "standard input is not a terminal"
                                                   : "standard output is not a terminal";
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
  // The libraries that read the terminal's description and the locale's
  // crash when short of memory, rather than fail: a process that cannot
  // have what the run needs ends here, with the program's own message.
  void *room = std::malloc(RoomToRun);
  if (room == nullptr) {
    EndShortOfMemory();  // not a throw: that too needs memory
  }
  std::free(room);
  const TerminfoEntry terminfo = ReadTerminfo(term);
  TerminalFacts facts = GatherTerminalFacts(environ, terminfo);
  TerminalChoice choice = ChooseTerminalOutput(facts);
  // The pixel protocols need libchafa; without it, the cells do.
  std::unique_ptr<ChafaPainter> painter;
  if (choice.Kind != PictureKind::Cells) {
    std::string why;
    painter = ChafaPainter::Open(why);
    if (!painter) {
      facts.Graphics = GraphicsFacts{};
      choice = ChooseTerminalOutput(facts);
    }
  }

  const int output = OpenOwnOutput();
  // Made before the terminal is taken: once it is, nothing more is allocated
  // before the screen is the one shown, which gives it back on every way out.
  auto screen =
      std::make_unique<TerminalScreen>(options, keys, output, choice, terminfo, std::move(painter));
  if (!TakeTerminal(STDIN_FILENO, output, output == STDOUT_FILENO, reason)) {
    return nullptr;
  }
  return screen;
}

}  // namespace pc
