// Outside text made visible, against the test's own statement of the rule
// over every byte and every UTF-8 edge: C0 controls and DEL as \xNN; the
// well-formed UTF-8 sequences of the Unicode standard's table (Table 3-7)
// kept, but C1 controls (U+0080..U+009F) as \uNNNN; any other byte, alone
// as \xNN, the next byte then starting afresh (so a lead byte where a
// continuation should be starts a character of its own).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "system/visible_text.h"

namespace {

std::string Hex(unsigned byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02x", byte);
  return text;
}

// The length of the well-formed sequence at bytes[at], 0 if none.
std::size_t WellFormed(const std::string &bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0x100U;
  };
  const auto in = [](unsigned value, unsigned low, unsigned high) {
    return value >= low && value <= high;
  };
  const unsigned first = byte(0);
  struct Row {
    unsigned FirstLow, FirstHigh, SecondLow, SecondHigh;
    std::size_t Length;
  };
  // The first byte, the second's range; the others are 80..BF.
  constexpr Row Rows[] = {
      {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
      {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
      {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
  };
  for (const Row &row : Rows) {
    if (!in(first, row.FirstLow, row.FirstHigh)) {
      continue;
    }
    if (!in(byte(1), row.SecondLow, row.SecondHigh)) {
      return 0;
    }
    for (std::size_t i = 2; i < row.Length; ++i) {
      if (!in(byte(i), 0x80, 0xBF)) {
        return 0;
      }
    }
    return row.Length;
  }
  return 0;
}

std::string Expected(const std::string &bytes) {
  std::string shown;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 0x20 || byte == 0x7F) {
      shown += Hex(byte);
      ++at;
    } else if (byte < 0x80) {
      shown.push_back(bytes[at]);
      ++at;
    } else if (const std::size_t length = WellFormed(bytes, at); length == 0) {
      shown += Hex(byte);
      ++at;
    } else if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(bytes[at + 1]) <= 0x9F) {
      char text[8];
      std::snprintf(text, sizeof text, "\\u%04x", static_cast<unsigned char>(bytes[at + 1]));
      shown += text;
      at += 2;
    } else {
      shown.append(bytes, at, length);
      at += length;
    }
  }
  return shown;
}

// Fails once, with the input, at the first difference.
bool Check(const std::string &bytes) {
  const std::string wanted = Expected(bytes);
  const std::string shown = pc::VisibleText(bytes);
  if (shown == wanted) {
    return true;
  }
  std::string input;
  for (const char each : bytes) {
    input += Hex(static_cast<unsigned char>(each));
  }
  ADD_FAILURE() << "the bytes " << input << " shown as '" << shown << "', not '" << wanted << "'";
  return false;
}

// Every byte alone and between letters; every pair of bytes.
TEST(VisibleTextBytes, EveryByteAndEveryPair) {
  for (unsigned first = 0; first < 256; ++first) {
    const std::string one(1, static_cast<char>(first));
    ASSERT_TRUE(Check(one));
    ASSERT_TRUE(Check("a" + one + "z"));
    for (unsigned second = 0; second < 256; ++second) {
      ASSERT_TRUE(Check(one + static_cast<char>(second)));
    }
  }
}

// Every lead byte of three and four with every second byte and every third
// (and a fourth from its edges): the overlong forms, the surrogates, the end
// of Unicode, lead bytes where continuations should be, and sequences cut off.
TEST(VisibleTextBytes, EveryLongerSequenceAtItsEdges) {
  const std::vector<unsigned> edges = {0x00, 0x20, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F,
                                       0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xF0, 0xFF};
  for (unsigned lead = 0xC0; lead < 0x100; ++lead) {
    for (unsigned second = 0; second < 256; ++second) {
      const bool continued = second >= 0x80 && second <= 0xBF;
      for (unsigned third = 0; third < 256; ++third) {
        if (!continued && std::find(edges.begin(), edges.end(), third) == edges.end()) {
          continue;  // the sequence ended at its second byte already
        }
        std::string bytes{static_cast<char>(lead), static_cast<char>(second),
                          static_cast<char>(third)};
        ASSERT_TRUE(Check(bytes));
        if (lead >= 0xF0 && continued && third >= 0x80 && third <= 0xBF) {
          for (const unsigned fourth : edges) {
            ASSERT_TRUE(Check(bytes + static_cast<char>(fourth) + "z"));
          }
        }
      }
    }
  }
}

// The named edges, written out.
TEST(VisibleTextBytes, TheEdgesByName) {
  const struct {
    const char *Name;
    std::string From;
    std::string Shown;
  } cases[] = {
      {"DEL", "\x7f", "\\x7f"},
      {"U+0080, the first C1", "\xc2\x80", "\\u0080"},
      {"U+009B, CSI", "\xc2\x9b", "\\u009b"},
      {"U+009F, the last C1", "\xc2\x9f", "\\u009f"},
      {"U+00A0 is printable", "\xc2\xa0", "\xc2\xa0"},
      {"a lone C1 byte", "\x9f", "\\x9f"},
      {"the first surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"the last surrogate", "\xed\xbf\xbf", "\\xed\\xbf\\xbf"},
      {"just below the surrogates", "\xed\x9f\xbf", "\xed\x9f\xbf"},
      {"a lead byte as the continuation", "\xc3\xc3\xa9", "\\xc3\xc3\xa9"},
      {"a lead byte as the third byte", "\xe2\x82\xe2\x82\xac", "\\xe2\\x82\xe2\x82\xac"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"U+10FFFF", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
      {"overlong NUL", "\xc0\x80", "\\xc0\\x80"},
      {"overlong three", "\xe0\x9f\xbf", "\\xe0\\x9f\\xbf"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(pc::VisibleText(c.From), c.Shown) << c.Name;
    EXPECT_EQ(Expected(c.From), c.Shown) << "the test's own rule, " << c.Name;
  }
}

}  // namespace
