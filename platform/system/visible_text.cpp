/*
 * Walks the text from the front, and at each step either copies or escapes the leading byte or the
 * whole UTF-8 sequence it starts. Utf8Length checks a sequence and hands back its code point; when
 * it answers 0, one byte is escaped and the scan resumes at the very next byte. The one-argument
 * overload only takes the utf8 flag from the environment.
 */
#include "visible_text.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pc {

namespace {

void AppendEscaped(std::string &out, const char *format, unsigned value) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, format, value);
  out += escaped;
}

// The length of the valid UTF-8 sequence of two or more bytes at text's
// start, or 0; its code point in codePoint.
std::size_t Utf8Length(std::string_view text, unsigned &codePoint) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  unsigned least = 0;
  // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 only code points past
  // 0x10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    least = 0x80;
    codePoint = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    least = 0x800;
    codePoint = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    least = 0x10000;
    codePoint = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0u) != 0x80u) {
      return 0;
    }
    codePoint = (codePoint << 6) | (next & 0x3Fu);
  }
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  // least refuses overlong forms: E0 80 AF decodes to 0x2F, below 0x800, so it gives 0.
  return codePoint < least || codePoint > 0x10FFFF || surrogate ? 0 : length;
}

// The environment names no locale for characters, or a UTF-8 one (LANG=C
// names one without).
bool EnvironmentShowsUtf8() {
  for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char *value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      // The first variable that is not empty decides alone, even when a later one names UTF-8.
      const char *dot = std::strchr(value, '.');
      return dot != nullptr &&
             (strncasecmp(dot + 1, "utf-8", 5) == 0 || strncasecmp(dot + 1, "utf8", 4) == 0);
    }
  }
  return true;
}

}  // namespace

std::string VisibleText(std::string_view text) { return VisibleText(text, EnvironmentShowsUtf8()); }

std::string VisibleText(std::string_view text, bool utf8) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte < 0x20 || byte == 0x7F) {
      AppendEscaped(out, "\\x%02x", byte);
      text.remove_prefix(1);
      continue;
    }
    if (byte < 0x80) {
      out += text[0];
      text.remove_prefix(1);
      continue;
    }
    unsigned codePoint = 0;
    const std::size_t length = utf8 ? Utf8Length(text, codePoint) : 0;
    if (length == 0) {
      AppendEscaped(out, "\\x%02x", byte);
      text.remove_prefix(1);
    } else if (codePoint <= 0x9F) {
      AppendEscaped(out, "\\u%04x", codePoint);
      text.remove_prefix(length);
    } else {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return out;
}

}  // namespace pc
