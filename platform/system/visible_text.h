// Text from outside (the environment, the command line, a library's error,
// a file name) as a message may repeat it: every control character in a
// visible escaped form, so that nothing it holds can act on the terminal the
// message is written to (set its title, change its colours, move the cursor).
#pragma once

#include <string>
#include <string_view>

namespace pc {

// text with each C0 control and DEL as \xNN, each C1 control written in UTF-8
// as \uNNNN and each byte that is not part of valid UTF-8 as \xNN; the rest,
// printable UTF-8 included, as it is. Where the text is not shown as UTF-8
// (utf8 false), every byte from 0x80 up is \xNN: a terminal of 8-bit
// characters takes 0x80-0x9F, inside a UTF-8 character too, as controls.
std::string VisibleText(std::string_view text, bool utf8);
// As the environment's locale shows text: LC_ALL, LC_CTYPE or LANG, the
// first set, not UTF-8 where it names a locale without it (LANG=C); UTF-8
// where it names none.
std::string VisibleText(std::string_view text);

}  // namespace pc
