#include "line_displacement.h"

#include <array>
#include <memory>

#include "height_band.h"
#include "midpoint.h"
#include "pc_services.h"
#include "terrain_grids.h"

namespace {

// A grid row: its points' heights lie in different column blocks.
struct Row {
  std::int16_t Y;
  [[nodiscard]] float &Height(int x) const { return HeightAt(static_cast<std::int16_t>(x), Y); }
  [[nodiscard]] std::uint8_t Shade(int x) const { return ShadeAt(static_cast<std::int16_t>(x), Y); }
  [[nodiscard]] std::uint16_t Pixel(int x) const {
    return static_cast<std::uint16_t>((Y - 1) * 320 + (x - 1));
  }
};

// A grid column: one block of heights, one run of shades.
struct Column {
  std::int16_t X;
  float *Heights;
  const std::uint8_t *Shades;
  [[nodiscard]] float &Height(int y) const { return Heights[y - 1]; }
  [[nodiscard]] std::uint8_t Shade(int y) const { return Shades[y - 1]; }
  [[nodiscard]] std::uint16_t Pixel(int y) const {
    return static_cast<std::uint16_t>((y - 1) * 320 + (X - 1));
  }
};

constexpr int LongestLine = GridWidth - 1;

// One point of a line, counted from the line's first end: the segment a..b
// whose middle m it is.
struct Split {
  std::uint16_t A;
  std::uint16_t M;
  std::uint16_t B;
};

// The points of a line of n steps in the order they are made: the middle,
// then those between the first end and the middle, then the rest. The same
// for every line of that length, so each order is worked out once.
class LineOrders {
 public:
  const Split *Of(int n) {
    std::unique_ptr<Split[]> &order = orders_[static_cast<std::size_t>(n)];
    if (!order) {
      order = std::make_unique<Split[]>(static_cast<std::size_t>(n - 1));
      Split *next = order.get();
      Add(next, 0, n);
    }
    return order.get();
  }

 private:
  static void Add(Split *&next, int a, int b) {
    if (b - a < 2) {
      return;
    }
    const int m = (a + b + 1) / 2;
    *next++ = Split{static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(m),
                    static_cast<std::uint16_t>(b)};
    Add(next, a, m);
    Add(next, m, b);
  }
  std::array<std::unique_ptr<Split[]>, LongestLine + 1> orders_;
};

LineOrders Orders;

// Fills the n - 1 points between a0 and a0 + n (n >= 2) by midpoint
// displacement, from the ends' heights. The draws come first, two for each
// point in the order the points are made; then the heights; then each point is
// stored and drawn in that order.
template <typename Line>
void Fill(const Line &line, int a0, int n) {
  const Split *order = Orders.Of(n);
  const int points = n - 1;
  std::array<long double, 2 * (LongestLine - 1)> draws;
  for (int i = 0; i < 2 * points; ++i) {
    draws[static_cast<std::size_t>(i)] = RandomUnit();
  }
  std::array<float, LongestLine + 1> heights;
  heights[0] = line.Height(a0);
  heights[static_cast<std::size_t>(n)] = line.Height(a0 + n);
  for (int i = 0; i < points; ++i) {
    const Split s = order[i];
    heights[s.M] = FastDisplacedMidpoint(
        heights[s.A], heights[s.B], static_cast<std::int16_t>(s.B - s.A),
        draws[static_cast<std::size_t>(2 * i)], draws[static_cast<std::size_t>(2 * i + 1)]);
  }
  for (int i = 0; i < points; ++i) {
    const int m = a0 + order[i].M;
    const float h = heights[order[i].M];
    line.Height(m) = h;
    WriteVideoByte(line.Pixel(m), PointColour(h, line.Shade(m)));
  }
}

}  // namespace

void DisplaceRow(std::int16_t a, std::int16_t b, std::int16_t y) {
  if (b - a < 2) {
    return;
  }
  Fill(Row{y}, a, b - a);
}

void DisplaceColumn(std::int16_t a, std::int16_t b, std::int16_t x) {
  if (b - a < 2) {
    return;
  }
  Fill(Column{x, HeightGrid[x - 1], &ShadeAt(x, 1)}, a, b - a);
}
