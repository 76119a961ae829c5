/*
 * Turns a clock reading into text and back. One formatter serves both the displayed name and the
 * file name, which differ only in separators; the parser accepts the displayed form alone. It
 * checks the shape first and the ranges second, so the arithmetic meets nothing but digits, and a
 * refusal fills in the error and returns no reading.
 */
#include "landscape_name.h"

#include <array>
#include <cstdio>

namespace pc {

namespace {

std::string Joined(const ClockReading &clock, char between, char beforeHundredths) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u%c%02u%c%02u%c%02u", unsigned{clock.Hours}, between,
                unsigned{clock.Minutes}, between, unsigned{clock.Seconds}, beforeHundredths,
                unsigned{clock.Hundredths});
  return text;
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string LandscapeName(const ClockReading &clock) { return Joined(clock, ':', '.'); }

// 23:59:59.99 becomes 23-59-59-99, since some file systems refuse colons.
std::string LandscapeFileName(const ClockReading &clock) { return Joined(clock, '-', '-'); }

std::optional<ClockReading> ParseLandscapeName(std::string_view text, std::string &error) {
  // HH:MM:SS.hh: the separators at 2, 5 and 8, digits everywhere else.
  constexpr std::string_view Shape = "00:00:00.00";
  // The length is compared first, which keeps text[i] within bounds in the loop.
  bool shaped = text.size() == Shape.size();
  for (std::size_t i = 0; shaped && i < Shape.size(); ++i) {
    shaped = Shape[i] == '0' ? Digit(text[i]) : text[i] == Shape[i];
  }
  if (!shaped) {
    error = "a landscape's name is written HH:MM:SS.hh, two digits to each field";
    return std::nullopt;
  }
  struct Field {
    const char *Name;
    unsigned Most;
  };
  constexpr std::array<Field, 4> Fields{
      {{"hours", 23}, {"minutes", 59}, {"seconds", 59}, {"hundredths", 99}}};
  std::array<std::uint8_t, 4> values{};
  for (std::size_t i = 0; i < Fields.size(); ++i) {
    // Each field starts three characters after the last: in 06:30:15.42, i = 2 reads positions 6
    // and 7, giving 15.
    const auto value = static_cast<unsigned>((text[i * 3] - '0') * 10 + (text[i * 3 + 1] - '0'));
    if (value > Fields[i].Most) {
      error = "the " + std::string(Fields[i].Name) + " of a landscape's name go from 00 to " +
              std::to_string(Fields[i].Most) + ", not " + std::string(text.substr(i * 3, 2));
      return std::nullopt;
    }
    values[i] = static_cast<std::uint8_t>(value);
  }
  return ClockReading{values[0], values[1], values[2], values[3]};
}

}  // namespace pc
