/*
 * Keeps the row under the picture in step with the console's message. Compose asks text_ what the
 * video still shows, compares that with what it last wrote, and appends terminal output only on a
 * difference.
 */
#include "status_line.h"

#include <algorithm>

namespace pc {

namespace {

constexpr std::string_view EraseLine = "\x1b[2K";

}  // namespace

void StatusLine::Compose(std::string &out, const AnsiWriter &writer, const PictureLayout &layout,
                         std::span<const std::uint8_t> video, const std::string &name) {
  if (layout.StatusRow < 0) {
    return;
  }
  const std::string shown = text_.Shown(video);
  const int column = std::clamp(layout.Left + text_.Column() * layout.Width / GraphicsColumns, 0,
                                std::max(0, layout.Columns - 1));
  // Forget leaves a text in shown_ that no message equals, so even an empty line is then
  // rewritten.
  if (shown == shown_ && column == column_ && name == name_) {
    return;
  }
  shown_ = shown;
  column_ = column;
  name_ = name;
  writer.MoveTo(out, 0, layout.StatusRow);
  out += EraseLine;
  const int length = std::min(static_cast<int>(shown.size()), layout.Columns - column);
  if (length > 0) {
    writer.MoveTo(out, column, layout.StatusRow);
    out.append(shown, 0, static_cast<std::size_t>(length));
  }
  // Where the message leaves it room.
  const int nameColumn =
      std::min(layout.Left + layout.Width, layout.Columns) - static_cast<int>(name.size());
  // Strictly greater keeps a blank between them: a message in columns 10 to 14 lets the name start
  // at 16, not 15.
  if (!name.empty() && nameColumn >= 0 && (length <= 0 || nameColumn > column + length)) {
    writer.MoveTo(out, nameColumn, layout.StatusRow);
    out += name;
  }
}

}  // namespace pc
