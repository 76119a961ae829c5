// The console's text while the screen is in mode 13h: the machine draws it
// into the picture, where symbols are too coarse to read it. This keeps the
// last message, to be shown as plain text, and whether the run was broken
// off with the caret-C mark.
#pragma once

#include <string>

#include "frame.h"

namespace pc {

class GraphicsText {
 public:
  // Back to a blank screen.
  void Clear();
  // A character went through the console.
  void Note(const ConsoleEvent &event);

  [[nodiscard]] const std::string &Message() const { return message_; }
  // The 0-based text column (of 40) where the message starts.
  [[nodiscard]] int Column() const { return column_; }
  // The message changed since the last call.
  bool TakeChange();
  // The last text was the break mark, caret C and a line end.
  [[nodiscard]] bool EndsInBreakMark() const { return endsInBreakMark_; }

 private:
  std::string message_;
  int column_ = 0;
  bool changed_ = false;
  int expectedColumn_ = -1;  // where the next character of the same message goes
  int expectedRow_ = -1;
  bool endsInBreakMark_ = false;
};

}  // namespace pc
