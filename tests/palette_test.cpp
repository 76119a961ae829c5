/*
 * Runs SetupPalette on a scripted screen and checks the colours it leaves in the machine's DAC
 * registers. The fixture starts the screen first and then sets the palette, so every test begins
 * with a finished palette and write counts that one setup produced. The tests read the registers
 * back through the global machine, as single entries, as one band's formula and as a range.
 */
#include <gtest/gtest.h>

#include "palette.h"
#include "scripted_fixture.h"

namespace {

class PaletteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_.Start();
    SetupPalette();
  }
  static const pc::Rgb6 &Entry(int index) {
    return pc::TheMachine().Dac[static_cast<std::size_t>(index)];
  }
  pc::ScriptedScreen screen_;
};

TEST_F(PaletteTest, SetsGraphicsModeAndWritesAllEntriesInOnePass) {
  const pc::Machine &m = pc::TheMachine();
  EXPECT_EQ(m.Mode, GraphicsMode);
  EXPECT_EQ(screen_.Counts().DacIndexWrites, 1U);
  // 256 entries of three components; with a single index write, the DAC's own stepping must carry
  // the index through all of them.
  EXPECT_EQ(screen_.Counts().DacComponentWrites, 768U);
  EXPECT_EQ(m.DacIndex, 0);  // wrapped round after entry 255
  EXPECT_EQ(m.DacComponent, 0);
}

TEST_F(PaletteTest, KnownEntries) {
  struct Row {
    int Index, Red, Green, Blue;
  };
  const Row rows[] = {
      {0, 0, 0, 0},      {1, 2, 1, 3},     {15, 36, 16, 52},  {31, 1, 1, 4},     {40, 16, 16, 41},
      {41, 17, 18, 45},  {45, 24, 25, 61}, {121, 2, 3, 1},    {130, 22, 33, 19}, {135, 34, 50, 28},
      {190, 35, 31, 24}, {241, 4, 4, 4},   {250, 41, 41, 41}, {255, 62, 62, 62},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.Index);
    EXPECT_EQ(Entry(row.Index).Red, row.Red);
    EXPECT_EQ(Entry(row.Index).Green, row.Green);
    EXPECT_EQ(Entry(row.Index).Blue, row.Blue);
  }
}

TEST_F(PaletteTest, LastBandIsAGreyRamp) {
  for (int j = 1; j <= ShadesPerBand; ++j) {
    const pc::Rgb6 &entry = Entry(15 * 16 + j);
    SCOPED_TRACE(j);
    // Integer division cuts the fraction: shade 10, entry 250, is 620 / 15 = 41.
    EXPECT_EQ(entry.Red, 62 * j / 15);
    EXPECT_EQ(entry.Green, entry.Red);
    EXPECT_EQ(entry.Blue, entry.Red);
  }
}

TEST_F(PaletteTest, EveryColourComponentIsInsideTheDacRange) {
  // Entry 0 is left out because it is black, below the floor of 1.
  for (int index = 1; index < 256; ++index) {
    for (const int component : {Entry(index).Red, Entry(index).Green, Entry(index).Blue}) {
      EXPECT_GE(component, 1) << index;
      EXPECT_LE(component, 62) << index;
    }
  }
}

}  // namespace
