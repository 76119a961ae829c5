#include "line_displacement.h"

#include <array>

#include "core_services.h"
#include "height_band.h"
#include "midpoint.h"
#include "terrain_grids.h"

namespace {

// A grid row: its points' heights lie in different column blocks.
struct Row {
  std::int16_t Y;
  [[nodiscard]] float &Height(int x) const { return HeightAt(static_cast<std::int16_t>(x), Y); }
  [[nodiscard]] std::uint8_t Shade(int x) const { return ShadeAt(static_cast<std::int16_t>(x), Y); }
  [[nodiscard]] std::uint16_t Pixel(int x) const { return PointPixel(x, Y); }
};

// A grid column: one block of heights, one run of shades.
struct Column {
  std::int16_t X;
  float *Heights;
  const std::uint8_t *Shades;
  [[nodiscard]] float &Height(int y) const { return Heights[y - 1]; }
  [[nodiscard]] std::uint8_t Shade(int y) const { return Shades[y - 1]; }
  [[nodiscard]] std::uint16_t Pixel(int y) const { return PointPixel(X, y); }
};

// Point m of a segment of the given length with ends' heights first and last:
// made, stored and drawn. Its height is returned.
template <typename Line>
float MakePoint(const Line &line, int m, int length, float first, float last) {
  const UnitDraw r1 = RandomUnitDraw();
  const UnitDraw r2 = RandomUnitDraw();
  const float v = FastDisplacedMidpoint(first, last, static_cast<std::int16_t>(length), r1, r2);
  line.Height(m) = v;
  WriteVideoByte(line.Pixel(m), PointColour(v, line.Shade(m)));
  return v;
}

// Fills the points between a and b (b - a >= 2) whose end heights are first
// and last: the middle point, then the points between a and the middle, then
// those between the middle and b, each stored and drawn as it gets its
// height. The segments still to do wait on a stack of their own (a line of
// 319 steps leaves at most 9 at a time); their ends' heights go with them
// rather than being read back from the grid, where they stand unchanged.
// Flattened: the services a point calls are inlined here, the video write
// included, which GCC would otherwise leave out of line.
template <typename Line>
[[gnu::flatten]] void Fill(const Line &line, int a, int b, float first, float last) {
  // Most lines are short: one point (a + 1), or two (a + 2, then a + 1).
  if (b - a == 2) {
    MakePoint(line, a + 1, 2, first, last);
    return;
  }
  if (b - a == 3) {
    const float v = MakePoint(line, a + 2, 3, first, last);
    MakePoint(line, a + 1, 2, first, v);
    return;
  }
  struct Segment {
    int A;
    int B;
    float First;
    float Last;
  };
  std::array<Segment, 16> waiting;
  std::size_t count = 0;
  for (;;) {
    const int m = (a + b + 1) >> 1;  // a and b are positive
    const float v = MakePoint(line, m, b - a, first, last);
    if (b - m >= 2) {
      waiting[count++] = Segment{m, b, v, last};
    }
    if (m - a >= 2) {
      b = m;
      last = v;
    } else if (count > 0) {
      const Segment &next = waiting[--count];
      a = next.A;
      b = next.B;
      first = next.First;
      last = next.Last;
    } else {
      return;
    }
  }
}

}  // namespace

void DisplaceRow(std::int16_t a, std::int16_t b, std::int16_t y) {
  if (b - a < 2) {
    return;
  }
  const Row row{y};
  Fill(row, a, b, row.Height(a), row.Height(b));
}

void DisplaceColumn(std::int16_t a, std::int16_t b, std::int16_t x) {
  if (b - a < 2) {
    return;
  }
  const Column column{x, HeightGrid[x - 1], &ShadeAt(x, 1)};
  Fill(column, a, b, column.Height(a), column.Height(b));
}
