// The engine's fast paths against the definitions they stand for, which stay
// in the code: the midpoint, the band and the shade, over many random inputs
// and over the inputs next to each rounding boundary; and whole runs over many
// random streams against a pass made of the definitions alone.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "extended_real.h"
#include "fp_traps.h"
#include "height_band.h"
#include "light_and_shade.h"
#include "midpoint.h"
#include "point_shade.h"
#include "relief_shading.h"
#include "scripted_fixture.h"
#include "terrain_generation.h"
#include "terrain_grids.h"
#include "word_fraction.h"

namespace {

std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

std::uint32_t Word(std::mt19937_64 &random) { return static_cast<std::uint32_t>(random() >> 32U); }

// A draw as the machine's random source makes one: a 32-bit number over 2^32 - 1.
ExtendedReal Draw(std::mt19937_64 &random) { return WordFraction(Word(random)); }

// A draw of a midpoint case: a word of the generator, which the fast path
// takes as its double, or a value given in its place (as a test's stream is).
struct CaseDraw {
  CaseDraw(const ExtendedReal &value) : Value(value) {}  // NOLINT(google-explicit-constructor)
  static CaseDraw OfWord(std::uint32_t w) {
    CaseDraw draw(WordFraction(w));
    draw.Of = w;
    return draw;
  }

  ExtendedReal Value;
  std::optional<std::uint32_t> Of;

  [[nodiscard]] UnitDraw Unit() const {
    return Of ? UnitDraw::OfWord(*Of) : UnitDraw::OfValue(Value);
  }
};

// Every bit of an extended value.
std::string Text(const ExtendedReal &value) {
  char text[40];
  std::snprintf(text, sizeof text, "%s0x%016llxp%d", value.Negative() ? "-" : "",
                static_cast<unsigned long long>(value.Significand()), value.Exponent() - 63);
  return text;
}

// Heights of every kind a segment's ends can have, and some no grid has.
float SomeHeight(std::mt19937_64 &random) {
  std::uniform_real_distribution<float> anywhere(-1.0F, 1.0F);
  switch (random() % 10) {
    case 0:
      return std::ldexp(random() % 2 == 0 ? 1.0F : -1.0F, -static_cast<int>(random() % 150));
    case 1:
      return std::bit_cast<float>(static_cast<std::uint32_t>(random() % 0x00800000U));  // subnormal
    case 2:
      return random() % 2 == 0 ? 0.0F : -0.0F;
    case 3:
      return random() % 2 == 0 ? 1.0F : -1.0F;
    case 4:
      return SeaHeight;
    default:
      return anywhere(random);
  }
}

struct MidpointCase {
  float First;
  float Last;
  std::int16_t Length;
  CaseDraw R1;
  CaseDraw R2;
};

// The first case where the fast path and the definition give different
// floats, every value exactly, in hexadecimal.
std::string FirstMismatch(const std::vector<MidpointCase> &cases) {
  for (const MidpointCase &c : cases) {
    const float fast = FastDisplacedMidpoint(c.First, c.Last, c.Length, c.R1.Unit(), c.R2.Unit());
    const float defined = DisplacedMidpoint(c.First, c.Last, c.Length, c.R1.Value, c.R2.Value);
    if (Bits(fast) != Bits(defined)) {
      char text[200];
      std::snprintf(text, sizeof text, "ends %a %a, length %d, draws %s %s: %a, not %a",
                    static_cast<double>(c.First), static_cast<double>(c.Last), c.Length,
                    Text(c.R1.Value).c_str(), Text(c.R2.Value).c_str(), static_cast<double>(fast),
                    static_cast<double>(defined));
      return text;
    }
  }
  return "";
}

TEST(FastMidpoint, GivesTheDefinitionsFloatForAMillionRandomSegments) {
  std::vector<MidpointCase> cases;
  for (std::uint64_t seed = 0; seed < 1000; ++seed) {
    std::mt19937_64 random(seed);
    for (int i = 0; i < 1000; ++i) {
      const auto length = static_cast<std::int16_t>(2 + random() % 318);
      // Given values and the words of both ends among them.
      const CaseDraw ends[] = {Draw(random),        ExtendedReal(0),
                               ExtendedReal(1),     ExtendedReal(0.5),
                               CaseDraw::OfWord(0), CaseDraw::OfWord(0xFFFFFFFFU)};
      const CaseDraw r1 = random() % 8 == 0 ? ends[random() % 6] : CaseDraw::OfWord(Word(random));
      const CaseDraw r2 = random() % 8 == 0 ? ends[random() % 6] : CaseDraw::OfWord(Word(random));
      cases.push_back({SomeHeight(random), SomeHeight(random), length, r1, r2});
    }
  }
  EXPECT_EQ(FirstMismatch(cases), "");
}

// The definition's sum without its fixed offset: its sum for r2 = 1/2.
ExtendedReal SumBeforeFixedOffset(float first, float last, std::int16_t length,
                                  const ExtendedReal &r1) {
  return MidpointSum(first, last, length, r1, ExtendedReal(0.5));
}

// The r2 that puts the definition's sum at target, and its neighbours in
// extended precision: the sums then lie on and next to the target.
void AddAround(std::vector<MidpointCase> &cases, float first, float last, std::int16_t length,
               const CaseDraw &r1, const ExtendedReal &target) {
  const ExtendedReal rest = SumBeforeFixedOffset(first, last, length, r1.Value);
  ExtendedReal r2 = ((target - rest) * MidpointDivisor / MidpointFixedAmplitude + 1) / 2;
  if (!(r2 >= 0 && r2 <= 1)) {
    return;
  }
  for (int step = 0; step < 4 && r2 > 0; ++step) {
    r2 = r2.NextDown();
  }
  for (int step = 0; step < 9 && r2 <= 1; ++step, r2 = r2.NextUp()) {
    cases.push_back({first, last, length, r1, r2});
  }
}

TEST(FastMidpoint, GivesTheDefinitionsFloatNextToEveryRoundingBoundary) {
  std::vector<MidpointCase> cases;
  std::mt19937_64 random(1);
  std::uniform_real_distribution<float> anywhere(-1.0F, 1.0F);
  std::uniform_real_distribution<double> offset(-0.03, 0.03);
  for (int i = 0; i < 20000; ++i) {
    const float first = anywhere(random);
    const float last = anywhere(random);
    const auto length = static_cast<std::int16_t>(2 + random() % 318);
    const CaseDraw r1 = CaseDraw::OfWord(Word(random));
    const ExtendedReal rest = SumBeforeFixedOffset(first, last, length, r1.Value);
    // Halfway between two floats (ties go to even) and on a float itself.
    const float near = (rest + ExtendedReal(offset(random))).ToFloat();
    const ExtendedReal half = (ExtendedReal(std::nextafter(near, 2.0F)) - ExtendedReal(near)) / 2;
    AddAround(cases, first, last, length, r1, ExtendedReal(near) + half);
    AddAround(cases, first, last, length, r1, ExtendedReal(near));
  }
  // The clamps: halfway between 1 and the next float, and between -1 and the one below.
  for (const float edge : {1.0F, -1.0F}) {
    const ExtendedReal half =
        (ExtendedReal(std::nextafter(edge, 2 * edge)) - ExtendedReal(edge)) / 2;
    const CaseDraw middle = ExtendedReal(0.5);
    for (const std::int16_t length : {2, 3, 160, 319}) {
      AddAround(cases, edge, edge, length, middle, ExtendedReal(edge) + half);
      AddAround(cases, edge, edge, length, middle, ExtendedReal(edge));
      AddAround(cases, edge, edge, length, middle, ExtendedReal(edge) - half / 2);
    }
  }
  // Sums of exactly 0 and the tiny ones beside it, with ends of 0 and -0.
  for (const float end : {0.25F, 0.0F, -0.0F, 0x1p-140F}) {
    for (const std::int16_t length : {2, 7, 319}) {
      AddAround(cases, end, -end, length, ExtendedReal(0.5), 0);
    }
  }
  ASSERT_GT(cases.size(), 300000U);
  EXPECT_EQ(FirstMismatch(cases), "");
}

// Words whose doubles and extended values give different floats: where the
// draws' doubles cannot decide, the fast path must leave it to the extended
// values. Sums near 0, where floats lie closest, from the words around the r2
// that puts the sum at 0.
TEST(FastMidpoint, LeavesToTheDefinitionTheWordsWhoseDoublesGiveAnotherFloat) {
  std::vector<MidpointCase> cases;
  std::mt19937_64 random(3);
  std::uniform_real_distribution<float> anywhere(-1.0F, 1.0F);
  std::uniform_real_distribution<double> offset(-0.03, 0.03);
  for (int i = 0; i < 20000; ++i) {
    const float first = anywhere(random);
    const auto length = static_cast<std::int16_t>(2 + random() % 318);
    const CaseDraw r1 = CaseDraw::OfWord(Word(random));
    const ExtendedReal half = SumBeforeFixedOffset(first, 0, length, r1.Value);
    const float last = (-2 * (half + ExtendedReal(offset(random)))).ToFloat();
    const ExtendedReal rest = SumBeforeFixedOffset(first, last, length, r1.Value);
    const ExtendedReal r2 = (-rest * MidpointDivisor / MidpointFixedAmplitude + 1) / 2;
    if (!(last >= -1 && last <= 1 && r2 >= 0 && r2 <= 1)) {
      continue;
    }
    const std::int64_t nearest = (r2 * ExtendedReal(0xFFFFFFFFU)).RoundHalfEven();
    for (std::int64_t w = nearest - 3; w <= nearest + 3; ++w) {
      if (w >= 0 && w <= 0xFFFFFFFF) {
        cases.push_back({first, last, length, r1, CaseDraw::OfWord(static_cast<std::uint32_t>(w))});
      }
    }
  }
  // The cases where a draw's double, taken as exact, gives another float.
  std::size_t straddling = 0;
  for (const MidpointCase &c : cases) {
    const float defined = DisplacedMidpoint(c.First, c.Last, c.Length, c.R1.Value, c.R2.Value);
    const ExtendedReal near1(c.R1.Unit().Near());
    const ExtendedReal near2(c.R2.Unit().Near());
    if (Bits(DisplacedMidpoint(c.First, c.Last, c.Length, near1, c.R2.Value)) != Bits(defined) ||
        Bits(DisplacedMidpoint(c.First, c.Last, c.Length, c.R1.Value, near2)) != Bits(defined)) {
      ++straddling;
    }
  }
  ASSERT_GT(straddling, 1000U);
  EXPECT_EQ(FirstMismatch(cases), "");
}

TEST(FastHeightBand, IsTheDefinitionsBandAtEveryHalfAndBetween) {
  std::vector<float> heights = {0.0F,   -0.0F, 0x1p-149F, 0x1p-126F, 0x1p-41F, 0x1p-40F, 1e-7F,
                                -1e-7F, -1.0F, SeaHeight, 1.0F,      0.5F,     0x1p24F,  -0x1p24F};
  // Every multiple of 1/16 up to 1 (the odd ones give exact halves) and its neighbours.
  for (int k = 1; k <= 16; ++k) {
    const float h = static_cast<float>(k) / 16.0F;
    heights.push_back(h);
    heights.push_back(std::nextafter(h, 2.0F));
    heights.push_back(std::nextafter(h, -2.0F));
  }
  std::mt19937_64 random(2);
  for (int i = 0; i < 100000; ++i) {
    heights.push_back(SomeHeight(random));
  }
  for (const float h : heights) {
    ASSERT_EQ(FastHeightBand(h), HeightBand(h)) << h;
    if (std::fabs(h) <= 1.0F) {
      ASSERT_EQ(BandWithinOne(h), HeightBand(h)) << h;
    }
  }
}

// The shading pass's shades and pixels against the definitions, point by point.
void ExpectShadesAndPixelsAsDefined() {
  const pc::Machine &m = pc::TheMachine();
  for (std::int16_t x = 2; x < GridWidth; ++x) {
    for (std::int16_t y = 2; y < GridHeight; ++y) {
      const std::uint8_t shade = PointShade(x, y);
      ASSERT_EQ(static_cast<int>(ShadeAt(x, y)), static_cast<int>(shade)) << x << "," << y;
      if (std::fabs(HeightAt(x, y)) < 0x1p27F) {  // where a band is defined
        ASSERT_EQ(m.Video[PointPixel(x, y)], BandColour(HeightBand(HeightAt(x, y)), shade))
            << x << "," << y;
      }
    }
  }
}

class ShadingAgainstDefinition : public ::testing::Test {
 protected:
  void Start(const ExtendedReal &lightDraw) {
    screen_.RandomStream = {lightDraw};
    screen_.Start();
    SetVideoMode(GraphicsMode);
    AllocateGrids();
    for (std::int16_t x = 1; x <= GridWidth; ++x) {
      for (std::int16_t y = 1; y <= GridHeight; ++y) {
        HeightAt(x, y) = 0.0F;
      }
    }
  }
  pc::ScriptedScreen screen_;
};

// The cosine between normal (nx, ny, NormalUp) and the light, in double: near
// enough to aim at a step.
double Cosine(double nx, double ny) {
  const double nz = NormalUp;
  return (nx * LightVector[0] + ny * LightVector[1] + nz * LightVector[2]) /
         std::sqrt(nx * nx + ny * ny + nz * nz);
}

// Neighbourhoods whose normals are (2a, b, NormalUp): a down the left column, b above.
void PlaceNormal(std::int16_t x, std::int16_t y, float a, float b) {
  HeightAt(static_cast<std::int16_t>(x - 1), static_cast<std::int16_t>(y - 1)) = a;
  HeightAt(static_cast<std::int16_t>(x - 1), y) = a;
  HeightAt(static_cast<std::int16_t>(x - 1), static_cast<std::int16_t>(y + 1)) = a;
  HeightAt(x, static_cast<std::int16_t>(y - 1)) = b;
}

TEST_F(ShadingAgainstDefinition, AgreesAtEveryStepOfTheShadeAndAtItsEnds) {
  int placed = 0;
  for (const double lightDraw : {0.0, 0.1, 0.25, 0.37, 0.5, 0.75, 0.9, 1.0}) {
    Start(ExtendedReal(lightDraw));
    // The light as the pass will set it, to aim the normals at.
    SetUpLight(ExtendedReal(lightDraw));
    std::mt19937_64 random(static_cast<std::uint64_t>(lightDraw * 100));
    std::uniform_real_distribution<float> anywhere(-1.0F, 1.0F);
    // Centres three apart, so that each neighbourhood is its own; the points
    // between them mix two and are compared too.
    std::int16_t x = 3;
    std::int16_t y = 3;
    auto next = [&] {
      y = static_cast<std::int16_t>(y + 3);
      if (y > GridHeight - 2) {
        y = 3;
        x = static_cast<std::int16_t>(x + 3);
      }
      return x <= GridWidth - 2;
    };
    // Steps 15 d = 1..14, and d = 0: a found by halving, then its neighbouring floats.
    for (int step = 0; step <= 14; ++step) {
      for (int tries = 0; tries < 60; ++tries) {
        const float b = anywhere(random);
        double low = -1.0;
        double high = 1.0;
        const double goal = step / 15.0;
        if ((Cosine(2 * low, b) - goal) * (Cosine(2 * high, b) - goal) > 0) {
          continue;
        }
        for (int halving = 0; halving < 60; ++halving) {
          const double middle = (low + high) / 2;
          ((Cosine(2 * middle, b) - goal) * (Cosine(2 * low, b) - goal) <= 0 ? high : low) = middle;
        }
        auto a = static_cast<float>(low);
        for (int ulp = 0; ulp < 3; ++ulp) {
          a = std::nextafter(a, -2.0F);
        }
        for (int ulp = 0; ulp < 7 && next(); ++ulp, a = std::nextafter(a, 2.0F)) {
          PlaceNormal(x, y, a, b);
          ++placed;
        }
      }
    }
    // Facing the light squarely (d of 1 or just over), and its neighbours.
    const double toNormal = NormalUp / static_cast<double>(LightVector[2]);
    float a = static_cast<float>(LightVector[0] * toNormal / 2);
    const auto b = static_cast<float>(LightVector[1] * toNormal);
    for (int ulp = 0; ulp < 3; ++ulp) {
      a = std::nextafter(a, -2.0F);
    }
    for (int ulp = 0; ulp < 7 && next(); ++ulp, a = std::nextafter(a, 2.0F)) {
      PlaceNormal(x, y, a, b);
      ++placed;
    }
    ShadeRelief();
    ExpectShadesAndPixelsAsDefined();
  }
  EXPECT_GT(placed, 30000);
}

// The cosine for a left column of 1, 2^-25 and 2^-59 and b above the point:
// Nx = 1/2 + 2^-25 + 2^-60, halfway between two floats but for its last term,
// which extended precision keeps and double loses.
double TieCosine(double b) { return Cosine(0.5 + 0x1p-25, 0.5 + b); }

TEST_F(ShadingAgainstDefinition, AgreesWhereOnlyExtendedPrecisionSumsANormalExactly) {
  int placed = 0;
  for (const double lightDraw : {0.2, 0.45, 0.8}) {
    Start(ExtendedReal(lightDraw));
    SetUpLight(ExtendedReal(lightDraw));
    std::int16_t x = 3;
    std::int16_t y = 3;
    for (int step = 1; step <= 14; ++step) {
      double low = -1.0;
      double high = 1.0;
      const double goal = step / 15.0;
      if ((TieCosine(low) - goal) * (TieCosine(high) - goal) > 0) {
        continue;
      }
      for (int halving = 0; halving < 60; ++halving) {
        const double middle = (low + high) / 2;
        ((TieCosine(middle) - goal) * (TieCosine(low) - goal) <= 0 ? high : low) = middle;
      }
      auto b = static_cast<float>(low);
      for (int ulp = 0; ulp < 20; ++ulp) {
        b = std::nextafter(b, -2.0F);
      }
      for (int ulp = 0; ulp < 41 && x <= GridWidth - 2; ++ulp, b = std::nextafter(b, 2.0F)) {
        HeightAt(static_cast<std::int16_t>(x - 1), static_cast<std::int16_t>(y - 1)) = 1.0F;
        HeightAt(static_cast<std::int16_t>(x - 1), y) = 0x1p-25F;
        HeightAt(static_cast<std::int16_t>(x - 1), static_cast<std::int16_t>(y + 1)) = 0x1p-59F;
        HeightAt(x, static_cast<std::int16_t>(y - 1)) = b;
        ++placed;
        y = static_cast<std::int16_t>(y + 3);
        if (y > GridHeight - 2) {
          y = 3;
          x = static_cast<std::int16_t>(x + 3);
        }
      }
    }
    ShadeRelief();
    ExpectShadesAndPixelsAsDefined();
  }
  EXPECT_GT(placed, 1000);
}

TEST_F(ShadingAgainstDefinition, AgreesWhereHeightsAreZeroTinyOrAtTheLimits) {
  Start(ExtendedReal(0.3));
  std::mt19937_64 random(3);
  for (std::int16_t x = 1; x <= GridWidth; ++x) {
    for (std::int16_t y = 1; y <= GridHeight; ++y) {
      HeightAt(x, y) = SomeHeight(random);
    }
  }
  // Columns of zeros and of sea beside the rest, and heights no grid holds,
  // beyond -1 and 1, which the fast path leaves to the definition.
  const float beyond[] = {1.5F, -3.0F, 1e20F, -3e38F, std::nextafter(1.0F, 2.0F)};
  for (std::int16_t x = 100; x < 160; ++x) {
    for (std::int16_t y = 1; y <= GridHeight; ++y) {
      if (x < 120) {
        HeightAt(x, y) = random() % 2 == 0 ? 0.0F : -0.0F;
      } else if (x < 140) {
        HeightAt(x, y) = SeaHeight;
      } else if (y % 7 == 0) {
        HeightAt(x, y) = beyond[random() % 5];
      }
    }
  }
  ShadeRelief();
  ExpectShadesAndPixelsAsDefined();
}

// The generation pass made of the definitions alone: the same points in the
// same order, each height from DisplacedMidpoint, then the sea. Its
// recursion is its own on purpose, the plainest reading of the procedure, so
// that the engine's flattened, stacked and inlined one is checked against it.
class DefinedTerrain {
 public:
  explicit DefinedTerrain(const std::vector<ExtendedReal> &draws) : draws_(draws) {
    for (const auto &[x, y] : {std::pair{1, 1}, {320, 1}, {1, 200}, {320, 200}}) {
      At(x, y) = (2 * Next() - 1).ToFloat();
    }
    Line(1, 320, 1, true);
    Line(1, 200, 320, false);
    Line(1, 320, 200, true);
    Line(1, 200, 1, false);
    Rectangle(1, 1, 320, 200);
    for (float &h : heights_) {
      h = h < 0.0F ? SeaHeight : h;
    }
  }
  float &At(int x, int y) { return heights_[static_cast<std::size_t>((x - 1) * 200 + y - 1)]; }

 private:
  ExtendedReal Next() { return draws_[next_++]; }
  // A row (x from a to b on row fixed) or a column (y from a to b on column fixed).
  void Line(int a, int b, int fixed, bool row) {
    if (b - a < 2) {
      return;
    }
    const int m = (a + b + 1) / 2;
    float &middle = row ? At(m, fixed) : At(fixed, m);
    const ExtendedReal r1 = Next();
    const ExtendedReal r2 = Next();
    middle = DisplacedMidpoint(row ? At(a, fixed) : At(fixed, a), row ? At(b, fixed) : At(fixed, b),
                               static_cast<std::int16_t>(b - a), r1, r2);
    Line(a, m, fixed, row);
    Line(m, b, fixed, row);
  }
  void Rectangle(int x1, int y1, int x2, int y2) {
    if (x2 - x1 < 2 || y2 - y1 < 2) {
      return;
    }
    if (x2 - x1 > y2 - y1) {
      const int xm = (x1 + x2 + 1) / 2;
      Line(y1, y2, xm, false);
      Rectangle(x1, y1, xm, y2);
      Rectangle(xm, y1, x2, y2);
    } else {
      const int ym = (y1 + y2 + 1) / 2;
      Line(x1, x2, ym, true);
      Rectangle(x1, y1, x2, ym);
      Rectangle(x1, ym, x2, y2);
    }
  }

  const std::vector<ExtendedReal> &draws_;
  std::size_t next_ = 0;
  std::vector<float> heights_ = std::vector<float>(64000);
};

TEST(WholeRunsAgainstDefinitions, FortyRandomStreamsGiveTheDefinedHeightsShadesAndPixels) {
  for (std::uint64_t seed = 0; seed < 40; ++seed) {
    std::mt19937_64 random(seed);
    std::vector<ExtendedReal> draws(127997);
    for (ExtendedReal &draw : draws) {
      const ExtendedReal ends[] = {0, 1, ExtendedReal(0.5)};
      draw = random() % 500 == 0 ? ends[random() % 3] : Draw(random);
    }
    DefinedTerrain defined(draws);
    pc::ScriptedScreen screen;
    screen.RandomStream = draws;
    screen.KeyAt(pc::Moment::Wait, 0, testing_support::Key('q', 0x10));
    {
      const testing_support::InvalidOperationTrap trap;  // no unmade point is read
      ASSERT_EQ(screen.Run(), 0);
    }
    for (std::int16_t x = 1; x <= GridWidth; ++x) {
      for (std::int16_t y = 1; y <= GridHeight; ++y) {
        ASSERT_EQ(Bits(HeightAt(x, y)), Bits(defined.At(x, y)))
            << "seed " << seed << " at " << x << "," << y;
      }
    }
    ExpectShadesAndPixelsAsDefined();
  }
}

}  // namespace
