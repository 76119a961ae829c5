// The console's text while the screen is in mode 13h: the machine draws it
// into the picture, where cells are too coarse to read it. This keeps the
// last message, to be shown as plain text for as long as the picture still
// shows it, and whether the run was broken off with the caret-C mark.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "machine/frame.h"

namespace pc {

class GraphicsText {
 public:
  // Back to a blank screen.
  void Clear();
  // A character went through the console, drawn in this colour.
  void Note(const ConsoleEvent &event, std::uint8_t colour);

  [[nodiscard]] const std::string &Message() const { return message_; }
  // The message as the picture still shows it: each character whose cell
  // has lost most of its glyph to later points is a blank, and trailing
  // blanks are left off (nothing at all once every character is covered).
  // video: the picture (see Frame::Video).
  [[nodiscard]] std::string Shown(std::span<const std::uint8_t> video) const;
  // The 0-based text column (of 40) where the message starts.
  [[nodiscard]] int Column() const { return column_; }
  // The last text was the break mark, caret C and a line end.
  [[nodiscard]] bool EndsInBreakMark() const { return endsInBreakMark_; }

 private:
  // Where each character of the message was drawn, and in which colour.
  struct Placed {
    int Column;
    int Row;
    std::uint8_t Colour;
  };

  std::string message_;
  std::vector<Placed> placed_;
  int column_ = 0;
  int expectedColumn_ = -1;  // where the next character of the same message goes
  int expectedRow_ = -1;
  bool endsInBreakMark_ = false;
};

}  // namespace pc
