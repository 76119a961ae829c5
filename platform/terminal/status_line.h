// The console's last message in mode 13h as plain text on the line under the
// picture, where the 40-column text layout puts it, for as long as the
// picture shows it: cells are too coarse to read the drawn glyphs; and a name
// at the line's right end, under the picture's right edge, where the message
// leaves it room. It is written only when it changes, and afresh once the
// terminal was cleared.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "ansi_writer.h"
#include "graphics_text.h"
#include "machine/frame.h"
#include "picture_layout.h"

namespace pc {

class StatusLine {
 public:
  // A new picture screen: no message.
  void Clear() { text_.Clear(); }
  // A character went through the console, drawn in this colour.
  void Note(const ConsoleEvent &event, std::uint8_t colour) { text_.Note(event, colour); }
  // The last text was the break mark, caret C and a line end.
  [[nodiscard]] bool EndsInBreakMark() const { return text_.EndsInBreakMark(); }
  // The terminal was cleared: the line is written afresh, whatever it was.
  void Forget() { shown_.assign(1, '\0'); }  // unlike any text
  // Appends to out what brings the line up to date for this layout, picture
  // (see Frame::Video) and name (none when empty); nothing when it shows
  // that already.
  void Compose(std::string &out, const AnsiWriter &writer, const PictureLayout &layout,
               std::span<const std::uint8_t> video, const std::string &name = {});

 private:
  GraphicsText text_;
  std::string shown_;  // what the line shows
  int column_ = -1;    // where it starts
  std::string name_;   // the name it shows
};

}  // namespace pc
