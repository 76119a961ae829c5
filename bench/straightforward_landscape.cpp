#include "straightforward_landscape.h"

#include <cfloat>
#include <cmath>

#include "extended_constants.h"
#include "extended_real.h"
#include "machine/pc_model.h"  // Pcg32
#include "trigonometry.h"

namespace {

// What the definitions ask of a real type, for ours and for long double.
template <typename Real>
struct Reals;

template <>
struct Reals<ExtendedReal> {
  using R = ExtendedReal;
  static R Of(float v) { return R(v); }
  static R Of(std::int64_t v) { return R(v); }
  static R Of(const ExtendedReal &v) { return v; }
  static float ToFloat(const R &v) { return v.ToFloat(); }
  static R Root(const R &v) { return Sqrt(v); }
  static R Sin(const R &v) { return Sine(v); }
  static float CosineOf(float t) { return CosineToFloat(t); }
  static float SineOf(float t) { return SineToFloat(t); }
  static std::int64_t Truncate(const R &v) { return v.Truncate(); }
  static std::int64_t RoundHalfEven(const R &v) { return v.RoundHalfEven(); }
};

template <>
struct Reals<long double> {
  using R = long double;
  static R Of(float v) { return v; }
  static R Of(std::int64_t v) { return static_cast<R>(v); }
  static R Of(const ExtendedReal &v) {
    return std::ldexp(static_cast<R>(v.Significand()), v.Exponent() - 63) * (v.Negative() ? -1 : 1);
  }
  static float ToFloat(R v) { return static_cast<float>(v); }
  static R Root(R v) { return std::sqrt(v); }
  static R Sin(R v) { return std::sin(v); }
  static float CosineOf(float t) { return static_cast<float>(std::cos(static_cast<R>(t))); }
  static float SineOf(float t) { return static_cast<float>(std::sin(static_cast<R>(t))); }
  static std::int64_t Truncate(R v) { return static_cast<std::int64_t>(v); }
  static std::int64_t RoundHalfEven(R v) { return std::llrint(v); }  // to nearest, halves even
};

template <typename Real>
class Maker {
  using X = Reals<Real>;

 public:
  explicit Maker(StraightforwardLandscape &out) : out_(out) {}

  void Make(const ClockReading &clock) {
    Palette();
    for (auto &column : out_.Shades) {
      column.fill(10);
    }
    out_.Video.fill(0);
    const std::uint64_t hundredths =
        ((static_cast<std::uint64_t>(clock.Hours) * 60U + clock.Minutes) * 60U + clock.Seconds) *
            100U +
        clock.Hundredths;
    random_.Seed(hundredths, 0x4C616E64U);
    constexpr std::array<std::array<int, 2>, 4> Corners = {
        {{1, 1}, {320, 1}, {1, 200}, {320, 200}}};
    for (const auto &[x, y] : Corners) {
      H(x, y) = X::ToFloat(2 * Unit() - 1);
      Plot(x, y);
    }
    DisplaceRow(1, 320, 1);
    DisplaceColumn(1, 200, 320);
    DisplaceRow(1, 320, 200);
    DisplaceColumn(1, 200, 1);
    Subdivide(1, 1, 320, 200);
    for (auto &column : out_.Heights) {
      for (float &h : column) {
        if (h < 0) {
          h = -0.0625F;
        }
      }
    }
    Shade();
  }

 private:
  float &H(int x, int y) { return out_.Heights[x - 1][y - 1]; }
  Real E(int x, int y) { return X::Of(H(x, y)); }
  Real Unit() { return X::Of(std::int64_t{random_.Next()}) / X::Of(std::int64_t{4294967295}); }

  void Plot(int x, int y) {
    const float h = H(x, y);
    const int band = h > 0 ? static_cast<int>(X::RoundHalfEven((X::Of(h) + 1) * 16 / 2)) : 2;
    out_.Video[static_cast<std::size_t>((y - 1) * 320 + (x - 1))] =
        static_cast<std::uint8_t>((15 * band + out_.Shades[x - 1][y - 1]) & 0xFF);
  }

  float Midpoint(float first, float last, int length) {
    const Real r1 = Unit();
    const Real r2 = Unit();
    float v = X::ToFloat((X::Of(first) + X::Of(last)) / 2 +
                         (2 * r1 - 1) * X::Of(std::int64_t{length}) / 125 + (2 * r2 - 1) * 4 / 125);
    if (v < -1) {
      v = -1;
    } else if (v > 1) {
      v = 1;
    }
    return v;
  }

  void DisplaceRow(int a, int b, int y) {
    if (b - a < 2) {
      return;
    }
    const int m = (a + b + 1) / 2;
    H(m, y) = Midpoint(H(a, y), H(b, y), b - a);
    Plot(m, y);
    DisplaceRow(a, m, y);
    DisplaceRow(m, b, y);
  }

  void DisplaceColumn(int a, int b, int x) {
    if (b - a < 2) {
      return;
    }
    const int m = (a + b + 1) / 2;
    H(x, m) = Midpoint(H(x, a), H(x, b), b - a);
    Plot(x, m);
    DisplaceColumn(a, m, x);
    DisplaceColumn(m, b, x);
  }

  void Subdivide(int x1, int y1, int x2, int y2) {
    if (x2 - x1 < 2 || y2 - y1 < 2) {
      return;
    }
    if (x2 - x1 > y2 - y1) {
      const int xm = (x1 + x2 + 1) / 2;
      DisplaceColumn(y1, y2, xm);
      Subdivide(x1, y1, xm, y2);
      Subdivide(xm, y1, x2, y2);
    } else {
      const int ym = (y1 + y2 + 1) / 2;
      DisplaceRow(x1, x2, ym);
      Subdivide(x1, y1, x2, ym);
      Subdivide(x1, ym, x2, y2);
    }
  }

  static void Normalize(float &a, float &b, float &c) {
    const Real ea = X::Of(a);
    const Real eb = X::Of(b);
    const Real ec = X::Of(c);
    const Real length = X::Of(X::ToFloat(X::Root(ea * ea + eb * eb + ec * ec)));
    a = X::ToFloat(ea / length);
    b = X::ToFloat(eb / length);
    c = X::ToFloat(ec / length);
  }

  void Shade() {
    const float t = X::ToFloat(Unit() * X::Of(Pi));
    float light[3] = {X::CosineOf(t), -X::SineOf(t), 1.0F};
    Normalize(light[0], light[1], light[2]);
    const float up = X::ToFloat(X::Of(OneThird));
    for (int x = 2; x < 320; ++x) {
      for (int y = 2; y < 200; ++y) {
        float nx = X::ToFloat(E(x - 1, y - 1) / 2 + E(x - 1, y) + E(x - 1, y + 1) / 2 -
                              E(x + 1, y - 1) / 2 - E(x + 1, y) - E(x + 1, y + 1) / 2);
        float ny = X::ToFloat(E(x - 1, y - 1) / 2 + E(x, y - 1) + E(x + 1, y - 1) / 2 -
                              E(x - 1, y + 1) / 2 - E(x, y + 1) - E(x + 1, y + 1) / 2);
        float nz = up;
        Normalize(nx, ny, nz);
        float d = X::ToFloat(X::Of(nx) * X::Of(light[0]) + X::Of(ny) * X::Of(light[1]) +
                             X::Of(nz) * X::Of(light[2]));
        if (d < 0) {
          d = 0;
        }
        std::int64_t shade = X::Truncate(X::Of(d) * 15 + 1);
        if (shade > 15) {
          shade = 15;
        }
        out_.Shades[x - 1][y - 1] = static_cast<std::uint8_t>(shade);
        Plot(x, y);
      }
    }
  }

  void Palette() {
    std::size_t at = 0;
    const auto write = [&](float v, float factor) {
      out_.Dac[at++] = static_cast<std::uint8_t>(X::Truncate(X::Of(v) * X::Of(factor)) & 0x3F);
    };
    out_.Dac[at++] = 0;
    out_.Dac[at++] = 0;
    out_.Dac[at++] = 0;
    for (int i = 0; i < 17; ++i) {
      const Real s = X::Of(X::ToFloat(1 - X::Of(std::int64_t{i}) / 16));
      const Real p = X::Of(X::ToFloat(X::Of(std::int64_t{i}) * X::Of(TwoPi) / 17));
      const Real quarter = X::Of(QuarterPi);
      const Real third = X::Of(TwoThirdsPi);
      const float red = X::ToFloat(X::Sin(quarter + p + third) * s / X::Of(1.5F) + 1);
      const float green = X::ToFloat(X::Sin(quarter + p - third) * s / 2 + 1);
      const float blue = X::ToFloat(X::Sin(quarter + p) * s / 1 + 1);
      const Real dimming = 2 - X::Root(s);
      for (int j = 1; j <= 15; ++j) {
        const float v = X::ToFloat(31 * X::Of(std::int64_t{j}) / 15 * dimming);
        write(v, red);
        write(v, green);
        write(v, blue);
      }
    }
  }

  StraightforwardLandscape &out_;
  pc::Pcg32 random_;
};

}  // namespace

void MakeWithExtendedReals(const ClockReading &clock, StraightforwardLandscape &landscape) {
  Maker<ExtendedReal>(landscape).Make(clock);
}

bool MakeWithLongDoubles(const ClockReading &clock, StraightforwardLandscape &landscape) {
#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
  Maker<long double>(landscape).Make(clock);
  return true;
#else
  static_cast<void>(clock);
  static_cast<void>(landscape);
  return false;
#endif
}
