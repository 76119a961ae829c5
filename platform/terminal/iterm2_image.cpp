/*
 * Wraps a PNG in one escape string ended by BEL; size counts its bytes before base64 lengthens
 * them.
 */
#include "iterm2_image.h"

#include "base64.h"

namespace pc {

void AppendIterm2Image(std::string &out, std::string_view png, int columns, int rows) {
  out += "\x1b]1337;File=inline=1;size=" + std::to_string(png.size()) +
         ";width=" + std::to_string(columns) + ";height=" + std::to_string(rows) +
         ";preserveAspectRatio=0:";
  AppendBase64(out, png);
  out += '\a';
}

}  // namespace pc
