// A picture made by a test and the frames a machine would hand a screen for
// it, so that a screen can be driven without a machine.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "machine/font8x8.h"
#include "machine/frame.h"

// What a machine would hand a screen, made by a test: a picture of its own,
// and the changes of the frame being made.
struct HandMadePicture {
  std::array<std::uint8_t, pc::VideoBytes> Video{};
  std::array<pc::Rgb6, pc::DacEntries> Dac{};
  std::array<pc::TextCell, static_cast<std::size_t>(pc::TextColumns) * pc::TextRows> Text{};
  std::array<pc::RowSpan, pc::VideoHeight> Rows{};
  std::vector<pc::ConsoleEvent> Console;
  pc::Area Changed;
  bool ModeSet = false;
  bool PaletteChanged = false;

  HandMadePicture() {
    Dac[1] = pc::Rgb6{63, 0, 0};  // red
    Dac[2] = pc::Rgb6{0, 63, 0};  // green
    Dac[3] = pc::Rgb6{0, 0, 63};  // blue
    Dac[15] = pc::Rgb6{63, 63, 63};
    Rows.fill(pc::RowSpan{pc::VideoWidth, 0});
  }

  void Fill(int left, int top, int width, int height, std::uint8_t colour) {
    for (int y = top; y < top + height; ++y) {
      for (int x = left; x < left + width; ++x) {
        Video[static_cast<std::size_t>(y * pc::VideoWidth + x)] = colour;
      }
      pc::RowSpan &row = Rows[static_cast<std::size_t>(y)];
      row.Left = static_cast<std::int16_t>(std::min<int>(row.Left, left));
      row.Right = static_cast<std::int16_t>(std::max<int>(row.Right, left + width));
    }
    Changed.Include(pc::Area{left, top, left + width, top + height});
  }

  // Text through the console at a 0-based cell, drawn into the picture in
  // colour 15 as the console draws it.
  void Write(int column, int row, std::string_view text) {
    for (const char character : text) {
      const pc::Glyph &glyph = pc::GlyphFor(static_cast<unsigned char>(character));
      for (int line = 0; line < pc::CellSize; ++line) {
        for (int bit = 0; bit < pc::CellSize; ++bit) {
          const bool set = ((glyph[static_cast<std::size_t>(line)] >> (7 - bit)) & 1U) != 0;
          Fill(column * pc::CellSize + bit, row * pc::CellSize + line, 1, 1, set ? 15 : 0);
        }
      }
      Console.push_back(pc::ConsoleEvent{
          character, true, false, static_cast<std::int16_t>(column), static_cast<std::int16_t>(row),
          static_cast<std::int16_t>(column + 1), static_cast<std::int16_t>(row)});
      ++column;
    }
  }

  // The frame of the changes so far; the changes start again.
  pc::Frame Take() {
    pc::Frame frame;
    frame.Mode = GraphicsMode;
    frame.ModeSet = ModeSet;
    frame.PaletteChanged = PaletteChanged;
    frame.Changed = Changed;
    shownRows_ = Rows;
    shownConsole_ = Console;
    frame.Rows = shownRows_;
    frame.Console = shownConsole_;
    frame.Video = Video;
    frame.Dac = Dac;
    frame.Text = Text;
    frame.Attribute = 15;
    Rows.fill(pc::RowSpan{pc::VideoWidth, 0});
    Console.clear();
    Changed = pc::Area{};
    ModeSet = PaletteChanged = false;
    return frame;
  }

  // The frame that sets mode 13h: memory cleared, the palette loaded.
  pc::Frame TakeModeSet() {
    Video.fill(0);
    ModeSet = PaletteChanged = true;
    Changed = pc::Area{0, 0, pc::VideoWidth, pc::VideoHeight};
    return Take();
  }

 private:
  std::array<pc::RowSpan, pc::VideoHeight> shownRows_{};
  std::vector<pc::ConsoleEvent> shownConsole_;
};
