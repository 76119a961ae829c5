// Images in kitty's graphics protocol: a PNG sent in base64 chunks of 4096,
// shown at the cursor over columns x rows cells, the cursor left where it
// is (so the screen never scrolls under it), and the terminal asked to
// answer nothing (its answers would arrive as typed input). Each image has
// its own id, stands on the ones before it (a higher z-index) and is
// deleted, with its data, when it is no longer seen.
#pragma once

#include <string>
#include <string_view>

namespace pc {

void AppendKittyImage(std::string &out, std::string_view png, int id, int z, int columns, int rows);
void AppendKittyDelete(std::string &out, int id);
// Every image of this screen, with its data.
inline constexpr std::string_view KittyDeleteAll = "\x1b_Ga=d,d=A,q=2\x1b\\";

}  // namespace pc
