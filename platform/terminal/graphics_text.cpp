#include "graphics_text.h"

namespace pc {

void GraphicsText::Clear() {
  message_.clear();
  column_ = 0;
  changed_ = true;
  expectedColumn_ = expectedRow_ = -1;
  endsInBreakMark_ = false;
}

void GraphicsText::Note(const ConsoleEvent &event) {
  endsInBreakMark_ = event.BreakMark && event.Character == '\n';
  const auto code = static_cast<unsigned char>(event.Character);
  if (event.Drawn && code >= 0x20 && code < 0x7F) {
    if (event.Column != expectedColumn_ || event.Row != expectedRow_) {
      message_.clear();  // the cursor was set: a new message
      column_ = event.Column;
    }
    message_.push_back(event.Character);
    changed_ = true;
  }
  expectedColumn_ = event.CursorColumn;
  expectedRow_ = event.CursorRow;
}

bool GraphicsText::TakeChange() {
  const bool changed = changed_;
  changed_ = false;
  return changed;
}

}  // namespace pc
