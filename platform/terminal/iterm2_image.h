// Images in iTerm2's inline protocol (OSC 1337 File=): a PNG in base64,
// stretched over columns x rows cells from the cursor.
#pragma once

#include <string>
#include <string_view>

namespace pc {

void AppendIterm2Image(std::string &out, std::string_view png, int columns, int rows);

}  // namespace pc
