// The terminal screen: what each frame puts on the terminal.
#include "terminal_screen.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "kitty_image.h"
#include "machine/break_signal.h"
#include "machine/time_scale.h"
#include "output_deadline.h"
#include "picture/landscape_name.h"
#include "terminal_inquiry.h"
#include "terminal_session.h"
#include "terminal_signals.h"

namespace pc {

namespace {

constexpr std::string_view BeginFrame = "\x1b[?2026h";
constexpr std::string_view EndFrame = "\x1b[?2026l";
constexpr std::string_view ClearScreen = "\x1b[0m\x1b[H\x1b[2J";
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
// less of the link; a pixel protocol sends a whole image of the cells that
// changed, and the fewer images the fewer bytes.
constexpr double CellFrameRate = 20.0;
constexpr double ImageFrameRate = 10.0;
constexpr double PixelsPerSecond = 24000.0;
constexpr int WaitMilliseconds = 100;
// While the picture is not all out, the wait for a key looks again this soon.
constexpr int BehindWaitMilliseconds = 10;
// How long the end waits for the answers still owed, so that none of them
// reaches the shell as typed text.
constexpr int AnswerWaitMilliseconds = 1000;

constexpr Area WholePicture{0, 0, VideoWidth, VideoHeight};

void AppendMove(std::string &out, int column, int row) {
  out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

}  // namespace

TerminalScreen::TerminalScreen(const ScreenOptions &options, KeySink &keys, int inputFd,
                               int outputFd, const TerminalChoice &choice,
                               const TerminfoEntry &terminfo, std::unique_ptr<ImagePainter> painter,
                               Pacer::Clock::time_point (*now)())
    : choice_(choice),
      cells_(choice.Kind == PictureKind::Cells),
      painter_(std::move(painter)),
      writer_(choice.Depth, choice.Bright),
      composer_(choice),
      fast_(options.Fast),
      title_(choice.Title),
      frameInterval_(std::chrono::duration_cast<Pacer::Clock::duration>(
          std::chrono::duration<double>(1.0 / (cells_ ? CellFrameRate : ImageFrameRate)))),
      now_(now),
      output_(outputFd),
      keys_(keys),
      keyboard_(inputFd, keys) {
  erasesInColour_ = terminfo.Facts.ErasesInColour;
  if (terminfo.Facts.Found) {
    enterAlternate_ = terminfo.EnterAlternate;
    leaveAlternate_ = terminfo.LeaveAlternate;
  } else {
    enterAlternate_ = DefaultEnterAlternate;
    leaveAlternate_ = DefaultLeaveAlternate;
  }
  if (!cells_ && !painter_) {
    painter_ = std::make_unique<ImagePainter>(choice_.Kind);
  }
}

TerminalScreen::~TerminalScreen() {
  GiveBackTerminal();
  if (output_.Fd() != STDOUT_FILENO) {
    close(output_.Fd());
  }
}

FramePace TerminalScreen::Pace() const {
  return FramePace{fast_ ? FramePace::Kind::Fast : FramePace::Kind::Paced,
                   cells_ ? CellFrameRate : ImageFrameRate, PixelsPerSecond};
}

void TerminalScreen::Present(const Frame &frame) {
  std::string &text = consoleText_;
  if (frame.Landscape && frame.Landscape != landscape_) {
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
      status_.Note(event, colour);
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
  if (!cells_) {
    painter_->Changed(frame.Rows);  // row by row: less than their bounding box
  }
  // A new picture screen waits for its first drawing.
  if (!frame.ModeSet) {
    TakeRequests();
    PresentFrame();
  }
}

void TerminalScreen::TakeInput() {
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

void TerminalScreen::WaitForInput() {
  TakeRequests();
  // The run waits for its key only once the picture is finished: the
  // status line says which landscape it is.
  const bool finishing = picture_ && landscape_ && !finished_;
  finished_ = finished_ || finishing;
  const bool behind = picture_ && (finishing || holding_ || cellFrame_.Pending() ||
                                   !dirty_.Empty() || (!cells_ && painter_->Pending()));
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
  // While the picture is not all out, look again soon; not for a terminal
  // given up on (stalled), which the poll still watches for room.
  const int wait = behind && !OutputGivenUp() ? BehindWaitMilliseconds : WaitMilliseconds;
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

void TerminalScreen::Close(int /*code*/) {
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
  if (wasPicture && status_.EndsInBreakMark()) {
    output_.WriteText(BreakMark.data(), BreakMark.size());
  }
  // The answers still owed (the questions' included) would reach the shell
  // as typed text, unless the terminal has stopped taking what is sent or
  // answering (then it answers nothing): the restore takes them in, and
  // gives the keys typed ahead back to the terminal for the shell.
  TakeAnswers();
  const int wait = OutputWaitLeft(ScaledMilliseconds(AnswerWaitMilliseconds));
  const auto now = now_();
  int owed = 0;
  if (wait > 0 && link_.Answering(now)) {
    owed += static_cast<int>(link_.Outstanding());
  }
  if (wait > 0 && inquiryOwed_ > 0 && now - inquiryAsked_ < ScaledTime(LinkGauge::Silence)) {
    owed += inquiryOwed_;
  }
  link_.Reset();
  inquiryOwed_ = 0;
  AwaitAnswersAtTheEnd(owed, wait);
  GiveBackTerminal();
}

void TerminalScreen::WriteStandardOutput(const char *text, std::size_t length) {
  output_.WriteText(text, length);
}

void TerminalScreen::Ask(TerminalFacts &facts) {
  if (!AnswersMatter(facts)) {
    return;
  }
  inquiryOwed_ = AskTerminal(keyboard_, output_.Fd(), facts);
  inquiryAsked_ = now_();
  NoteOwed();
  const TerminalChoice choice = ChooseTerminalOutput(facts);
  choice_ = choice;
  cells_ = choice.Kind == PictureKind::Cells;
  writer_ = AnsiWriter(choice.Depth, choice.Bright);
  composer_ = CellComposer(choice);
  title_ = choice.Title;
  if (!cells_ && !painter_) {
    painter_ = std::make_unique<ImagePainter>(choice_.Kind);
  }
  frameInterval_ = std::chrono::duration_cast<Pacer::Clock::duration>(
      std::chrono::duration<double>(1.0 / (cells_ ? CellFrameRate : ImageFrameRate)));
}

void TerminalScreen::ModeSet(std::uint8_t mode) {
  if (mode == GraphicsMode) {
    if (!picture_) {
      ReadSize();
      EnterPictureScreen();
      picture_ = true;
    }
    sizeStale_ = true;
    redrawAll_ = true;
    paletteStale_ = true;
    finished_ = false;  // a slideshow's next picture grows
    status_.Clear();
  } else if (picture_) {
    Drop();
    LeavePictureScreen();
    picture_ = false;
  }
}

void TerminalScreen::EndIfHungUp() {
  if (keyboard_.Gone()) {
    EndAsHungUp();
  }
}

void TerminalScreen::TakeRequests() {
  if (TakeResizeRequest()) {
    // Drawn afresh even when the size comes back to the one last read:
    // cells that reached the terminal while it was smaller were put
    // wherever its edge let them.
    sizeStale_ = true;
    redrawAll_ = true;
  }
  if (TakeRedrawRequest()) {
    // Stopped and resumed: the terminal shows something else now.
    Drop();
    link_.Reset();
    inquiryOwed_ = 0;
    NoteOwed();
    redrawAll_ = true;
    sizeStale_ = true;
  }
  if (!output_.Idle()) {
    output_.Continue();
  }
}

void TerminalScreen::TakeAnswers() {
  int answers = keyboard_.TakeAnswers();
  // The terminal answers in order: the questions' round first.
  for (; answers > 0 && inquiryOwed_ > 0; --answers) {
    --inquiryOwed_;
  }
  const int linkAnswers = answers;
  for (; answers > 0; --answers) {
    link_.Answered(now_());
  }
  if (linkAnswers > 0) {
    imagePacing_.Answered(now_(), link_.AnsweredBytes());  // what the link carried of late
  }
  NoteOwed();
}

void TerminalScreen::NoteOwed() {
  NoteAnswersOwed(inquiryOwed_ + static_cast<int>(link_.Outstanding()));
}

void TerminalScreen::Drop() {
  output_.Drop();
  link_.Dropped(output_.Written());
  NoteOwed();
}

void TerminalScreen::UpdateSequences() {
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
  if (choice_.Kind == PictureKind::Kitty) {
    leave += KittyDeleteAll;  // kitty keeps images apart from the screen's cells
  }
  leave += leaveAlternate_;
  if (title_) {
    leave += RestoreTitle;
  }
  SetPictureSequences(enter, leave);
}

void TerminalScreen::ReadSize() {
  winsize window{};
  TerminalSize size = MakeTerminalSize(0, 0, 0, 0);
  if (ioctl(output_.Fd(), TIOCGWINSZ, &window) == 0) {
    size = MakeTerminalSize(window.ws_col, window.ws_row, window.ws_xpixel, window.ws_ypixel);
  }
  // A line under the picture for its status, so that the picture never
  // reaches the last row (an image there would scroll the screen).
  const PictureLayout layout = FitPicture(size, true);
  const bool cellSizeChanged =
      size.CellWidth != size_.CellWidth || size.CellHeight != size_.CellHeight;
  if (!(layout == layout_) || (!cells_ && cellSizeChanged)) {
    // What the link carries is judged afresh, on the picture at its new size.
    depth_.Restart(now_());
    layout_ = layout;
    size_ = size;
    composer_.Resize(layout_.Width, layout_.Height);
    redrawAll_ = true;
    if (!cells_) {
      imagePacing_.Restart();
      if (!painter_->Resize(layout_, size_.CellWidth, size_.CellHeight)) {
        FallBackToCells();  // an image that large would cost more than it shows
      }
    }
    UpdateSequences();
  }
}

std::size_t TerminalScreen::Queued() const {
  int queued = 0;
  if (ioctl(output_.Fd(), TIOCOUTQ, &queued) != 0 || queued < 0) {
    return 0;
  }
  return static_cast<std::size_t>(queued);
}

void TerminalScreen::PresentFrame(bool settle) {
  if (!output_.Idle() && !output_.Continue()) {
    return;  // the last frame is still being written: the next one shows the newest picture
  }
  if (sizeStale_) {
    sizeStale_ = false;
    ReadSize();
  }
  const auto now = now_();
  holding_ = !link_.MayStartFrame(Queued(), now) || imagePacing_.Holds(link_, choice_.Kind);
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
    if (painter_) {
      painter_->Forget(frame_);
    }
    frame_ += ClearScreen;
    cellFrame_.Resize(layout_.Width, layout_.Height);
    cellFrame_.SetScreenColumns(layout_.Columns);
    cellFrame_.SetColoursInterchangeable(composer_.ColoursInterchangeable());
    if (cells_) {
      ClearToBlack();
    }
    dirty_ = WholePicture;
    status_.Forget();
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
  } else {
    if (dirty_ == WholePicture) {
      painter_->ChangedAll();  // drawn afresh, or a new palette
    }
    // Full only when cells are left for the next frame by the link's
    // budget: a frame held to the allowance alone is not the link's doing,
    // and a terminal that takes each frame's images before the next keeps
    // up with the picture, whatever the rate its answers show.
    const std::size_t budget = Budget();
    painter_->Compose(frame_, video_, composer_.Colours(), budget);
    filled = painter_->Pending() && link_.Budget() <= budget;
  }
  // Over a slow link the picture goes first: the name waits until nothing
  // of the picture is left to send.
  const bool named =
      finished_ && landscape_ && (cells_ ? !cellFrame_.Pending() : !painter_->Pending());
  status_.Compose(frame_, writer_, layout_, video_,
                  named ? "Landscape " + LandscapeName(*landscape_) : std::string());
  dirty_ = Area{};
  if (frame_.size() == BeginFrame.size()) {
    return;  // nothing changed
  }
  frame_ += EndFrame;
  const bool probed = link_.Probing();
  if (probed) {
    frame_ += StatusRequest;
    // Owed before it can go out: a signal that ends or stops the run as it
    // is written waits for its answer, which would otherwise reach the shell.
    NoteAnswersOwed(inquiryOwed_ + static_cast<int>(link_.Outstanding()) + 1);
  }
  const std::size_t bytes = frame_.size();
  output_.Send(frame_);
  link_.FrameSent(output_.Handed(), bytes, probed, now, filled);
  NoteOwed();
  SettleDepth(now, filled);
  if (!fast_ && !output_.Idle()) {
    // Paced, the machine would only sleep until the next frame: spend half
    // of that on getting this one out.
    output_.ContinueUntil(std::chrono::steady_clock::now() + frameInterval_ / 2, keyboard_.Fd());
  }
}

void TerminalScreen::ClearToBlack() {
  const Cell blank = composer_.Uniform(0);
  if (blank.Background != AnyColour) {
    // Erased to the terminal's own background, the cells would show it (a
    // light one, say) until each is drawn, and cells still unfinished wait:
    // where erasing takes no colour, the blanks are written.
    writer_.Background(frame_, blank.Background);
    for (int row = 0; row < layout_.Height; ++row) {
      writer_.MoveTo(frame_, layout_.Left, layout_.Top + row);
      if (erasesInColour_) {
        AnsiWriter::EraseCells(frame_, layout_.Width);
      } else {
        frame_.append(static_cast<std::size_t>(layout_.Width), ' ');
      }
    }
    writer_.ResetAttributes(frame_);
  }
  cellFrame_.AssumeShown(blank);
}

bool TerminalScreen::ComposeCells(bool settle) {
  const Area cells = composer_.CellsReached(dirty_);
  composer_.Compose(video_.data(), cells, cellFrame_);
  return cellFrame_.Compose(frame_, writer_, layout_.Left, layout_.Top, Budget(), settle);
}

std::size_t TerminalScreen::Budget() const { return imagePacing_.Budget(link_, choice_.Kind); }

void TerminalScreen::SettleDepth(Pacer::Clock::time_point now, bool filled) {
  if (!cells_) {
    if (imagePacing_.TooSlow(link_, *painter_, now, filled)) {
      FallBackToCells();
    }
    return;
  }
  if (choice_.Depth != ColourDepth::Direct ||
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

void TerminalScreen::FallBackToCells() {
  imagePacing_.NoteFellBack();
  choice_.Kind = PictureKind::Cells;
  cells_ = true;
  frameInterval_ = std::chrono::duration_cast<Pacer::Clock::duration>(
      std::chrono::duration<double>(1.0 / CellFrameRate));
  composer_ = CellComposer(choice_);
  composer_.Resize(layout_.Width, layout_.Height);
  // 24-bit colour, where the terminal has it, is judged afresh on the cells.
  depth_.Restart(now_());
  paletteStale_ = true;
  redrawAll_ = true;
}

}  // namespace pc
