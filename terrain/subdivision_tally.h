// What the rectangle subdivision did, counted for the tests: calls made,
// lines laid, the current and the deepest nesting of calls. The program never
// turns the count on (only the test programs do, tests/subdivision_tally_on.cpp),
// and without it GenerateTerrain runs a copy of the subdivision that has no
// counting in it at all.
#pragma once

#include <cstdint>

struct SubdivisionTally {
  bool On;
  std::uint32_t Calls;
  std::uint32_t Lines;
  std::uint32_t Depth;
  std::uint32_t Deepest;
};
inline SubdivisionTally SubdivisionCount{};

// The counting copy of the subdivision counts through this.
struct CountingTally {
  static void Reset() {
    const bool on = SubdivisionCount.On;
    SubdivisionCount = SubdivisionTally{};
    SubdivisionCount.On = on;
  }
  static void Enter() {
    ++SubdivisionCount.Calls;
    if (++SubdivisionCount.Depth > SubdivisionCount.Deepest) {
      SubdivisionCount.Deepest = SubdivisionCount.Depth;
    }
  }
  static void Leave() { --SubdivisionCount.Depth; }
  static void Line() { ++SubdivisionCount.Lines; }
};

// The program's copy.
struct NoTally {
  static void Reset() {}
  static void Enter() {}
  static void Leave() {}
  static void Line() {}
};
