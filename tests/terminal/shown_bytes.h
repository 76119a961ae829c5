// Bytes as a test's message shows them: controls and bytes from 0x7F up
// as \xNN, the rest as they are.
#pragma once

#include <cstdio>
#include <string>

inline std::string Shown(const std::string &bytes) {
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return shown;
}
