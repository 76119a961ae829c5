// The PC's screen and keyboard in a terminal: mode 13h as character cells
// (or a pixel protocol's image) in the picture's own screen, with the
// console's last message as text under it; text mode as the console's
// characters, as they come. It shows what each frame holds and nothing else,
// holds a frame back while the link still carries the last one, lets cells
// still being drawn settle, and falls back from 24-bit colour to 256 when the
// link is too slow for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ansi_writer.h"
#include "cell_composer.h"
#include "cell_frame.h"
#include "depth_judge.h"
#include "image_pacing.h"
#include "image_painter.h"
#include "link_gauge.h"
#include "machine/frame.h"
#include "machine/key_sink.h"
#include "machine/pacer.h"
#include "machine/screen.h"
#include "picture_layout.h"
#include "status_line.h"
#include "terminal_capabilities.h"
#include "terminal_facts.h"
#include "terminal_keyboard.h"
#include "terminal_output.h"

namespace pc {

class TerminalScreen final : public Screen {
 public:
  // Keys read from inputFd go to keys; frames go to outputFd, non-blocking,
  // which the screen closes unless it is standard output. now is the clock
  // the link and the colour depth are judged by. painter draws the picture
  // in the choice's pixel protocol; null: the screen makes one as needed.
  TerminalScreen(const ScreenOptions &options, KeySink &keys, int inputFd, int outputFd,
                 const TerminalChoice &choice, const TerminfoEntry &terminfo,
                 std::unique_ptr<ImagePainter> painter,
                 Pacer::Clock::time_point (*now)() = &Pacer::Clock::now);
  ~TerminalScreen() override;
  [[nodiscard]] FramePace Pace() const override;
  void Present(const Frame &frame) override;
  void TakeInput() override;
  void WaitForInput() override;
  void Close(int code) override;

  // Standard output is this terminal: the report goes through the file that
  // never blocks.
  void WriteStandardOutput(const char *text, std::size_t length) override;
  [[noreturn]] void Exit(int code) override { std::exit(code); }

  // Asks the terminal what it is, before the machine starts, and draws as
  // its answers say from the first picture on. The terminal is taken.
  void Ask(TerminalFacts &facts);

 private:
  void ModeSet(std::uint8_t mode);
  // A keyboard that has gone is a terminal closed under the run.
  void EndIfHungUp();
  void TakeRequests();
  void TakeAnswers();

  // For a restore from a signal: the answers it is to take in first, the
  // questions' round still unanswered and the frames'.
  void NoteOwed();

  // Forgets the rest of the frame on its way.
  void Drop();

  // What enters and leaves the picture's screen for this terminal and size.
  void UpdateSequences();
  void ReadSize();
  [[nodiscard]] std::size_t Queued() const;

  // A frame of what changed. Paced, cells still changing wait for the next
  // one (settle); the frame before the wait for a key shows everything.
  void PresentFrame(bool settle = true);

  // The picture's cells as a cleared mode 13h screen shows them, black,
  // erased so where the terminal can, else written as blanks; the cells
  // then need not be sent. Not without colour: the terminal's own is kept.
  void ClearToBlack();

  // True when the frame is full before all that changed is in it.
  bool ComposeCells(bool settle);
  // The bytes the next frame may carry.
  [[nodiscard]] std::size_t Budget() const;

  // As soon as the link shows it falls behind: 256 colours instead of
  // 24-bit, all cells sent afresh; and cells instead of images. filled:
  // the frame just sent left cells for the next.
  void SettleDepth(Pacer::Clock::time_point now, bool filled);
  void FallBackToCells();

  TerminalChoice choice_;
  bool cells_;
  std::unique_ptr<ImagePainter> painter_;
  AnsiWriter writer_;
  CellComposer composer_;
  bool fast_;
  bool title_;  // the terminal has a title to name the landscape in
  Pacer::Clock::duration frameInterval_;
  Pacer::Clock::time_point (*now_)();
  TerminalOutput output_;
  KeySink &keys_;
  TerminalKeyboard keyboard_;
  LinkGauge link_;
  // The status reports the questions still owe (their round unanswered by
  // its deadline), and when they were asked.
  int inquiryOwed_ = 0;
  Pacer::Clock::time_point inquiryAsked_{};
  std::string enterAlternate_;
  std::string leaveAlternate_;
  bool picture_ = false;
  bool closed_ = false;
  bool holding_ = false;  // changes wait for the link
  bool erasesInColour_ = false;
  ImagePacing imagePacing_;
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
  // The picture and palette of the last frame.
  std::span<const std::uint8_t> video_;
  std::span<const Rgb6> dac_;

  // The console's text in mode 13h, as the line under the picture shows it.
  StatusLine status_;

  // The landscape the picture grows, once named; whether the title is still
  // to show it, and whether the picture is finished.
  std::optional<ClockReading> landscape_;
  bool titleStale_ = false;
  bool finished_ = false;
};

}  // namespace pc
