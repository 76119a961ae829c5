#include "colour_reduction.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace pc {

namespace {

// The picture's palette: entry 15 x band + shade, 15 shades a band; the land
// runs from band 8 at the shore to band 16 on the peaks.
constexpr int Shades = 15;
constexpr int FirstLandBand = 8;
constexpr int LastLandBand = 16;

constexpr std::array<Rgb8, 16> XtermColours = {{{0, 0, 0},
                                                {205, 0, 0},
                                                {0, 205, 0},
                                                {205, 205, 0},
                                                {0, 0, 238},
                                                {205, 0, 205},
                                                {0, 205, 205},
                                                {229, 229, 229},
                                                {127, 127, 127},
                                                {255, 0, 0},
                                                {0, 255, 0},
                                                {255, 255, 0},
                                                {92, 92, 255},
                                                {255, 0, 255},
                                                {0, 255, 255},
                                                {255, 255, 255}}};

// The Linux console's default colours (those of the VGA text modes).
constexpr std::array<Rgb8, 16> ConsoleColours = {{{0, 0, 0},
                                                  {170, 0, 0},
                                                  {0, 170, 0},
                                                  {170, 85, 0},
                                                  {0, 0, 170},
                                                  {170, 0, 170},
                                                  {0, 170, 170},
                                                  {170, 170, 170},
                                                  {85, 85, 85},
                                                  {255, 85, 85},
                                                  {85, 255, 85},
                                                  {255, 255, 85},
                                                  {85, 85, 255},
                                                  {255, 85, 255},
                                                  {85, 255, 255},
                                                  {255, 255, 255}}};

// The steps are uneven: 95 from the first to the second, then 40 each.
constexpr std::array<std::uint8_t, 6> CubeLevels = {0, 95, 135, 175, 215, 255};

// Undoes the sRGB curve, giving 0..1 in linear light, which the matrices in ToOklab expect.
double Linear(std::uint8_t component) {
  const double c = static_cast<double>(component) / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Terminal palettes are far more saturated than the landscape's muted
// colours: with only 16 or 8 to choose from, the picture's colour is weighed
// this many times over, so that hue wins over grey. With 240 there is no need.
float ChromaWeight(ColourDepth depth) { return depth == ColourDepth::Indexed256 ? 1.0F : 3.0F; }

// How much more a difference of colour counts than one of lightness. The
// 256-colour cube's steps are coarse: weighed as the eye weighs them, a
// colour goes as readily to a neighbour of another hue (the sea (69,73,182)
// to the teal (0,95,175), 24 degrees off, for 0.070 against 0.073 to
// (95,95,175)) or to a grey as to one a shade lighter or darker, and a slope
// of shades turns into specks of another hue. A shade off is what a relief
// map shows anyway.
double ColourWeight(ColourDepth depth) { return depth == ColourDepth::Indexed256 ? 2.0 : 1.0; }

struct Weights {
  float Chroma;   // of the picture's colour, against the terminal's
  double Colour;  // of the difference of colour, against that of lightness
};

Weights WeightsOf(ColourDepth depth) { return Weights{ChromaWeight(depth), ColourWeight(depth)}; }

float Distance(const Oklab &from, const Weights &weights, const Oklab &to) {
  const double dl = static_cast<double>(from.L) - to.L;
  const double da = static_cast<double>(weights.Chroma) * from.A - to.A;
  const double db = static_cast<double>(weights.Chroma) * from.B - to.B;
  return static_cast<float>(dl * dl + weights.Colour * (da * da + db * db));
}

// Blue as OKLab has it: a hue between about -130 and -50 degrees with some
// colour to it.
bool IsBlue(const Oklab &colour) {
  const double chroma = std::hypot(static_cast<double>(colour.A), colour.B);
  // Near grey the angle means little, as a tiny change in A or B swings it widely.
  if (chroma < 0.05) {
    return false;
  }
  const double degrees =
      std::atan2(static_cast<double>(colour.B), colour.A) * 180.0 / 3.14159265358979323846;
  return degrees > -130.0 && degrees < -50.0;
}

// A terminal colour with its OKLab value and blueness worked out once, as Nearest goes through the
// whole list for each palette entry.
struct Candidate {
  std::uint8_t Number;
  Oklab Colour;
  bool Blue;
};

// In ascending colour number; empty for Direct and None, whose range has a count of 0.
std::vector<Candidate> Candidates(ColourDepth depth, bool console) {
  const ColourRange range = UsableColours(depth);
  std::vector<Candidate> candidates;
  for (int n = range.First; n < range.First + range.Count; ++n) {
    const Oklab colour = ToOklab(TerminalColour(n, console));
    candidates.push_back(Candidate{static_cast<std::uint8_t>(n), colour, IsBlue(colour)});
  }
  return candidates;
}

std::uint8_t Nearest(const Oklab &colour, const Weights &weights,
                     const std::vector<Candidate> &candidates) {
  // A blue stays a blue where the terminal has one.
  const bool blue = IsBlue(colour);
  const bool haveBlue = blue && std::any_of(candidates.begin(), candidates.end(),
                                            [](const Candidate &c) { return c.Blue; });
  float best = std::numeric_limits<float>::max();
  std::uint8_t number = candidates.front().Number;
  for (const Candidate &candidate : candidates) {
    if (haveBlue && !candidate.Blue) {
      continue;
    }
    const float distance = Distance(colour, weights, candidate.Colour);
    if (distance < best) {
      best = distance;
      number = candidate.Number;
    }
  }
  return number;
}

// Shades count from 1 here, so the land begins at 15 x 8 + 1 = 121 and ends at 15 x 16 + 15 = 255,
// the last entry.
std::size_t EntryOf(int band, int shade) {
  return static_cast<std::size_t>(Shades) * static_cast<std::size_t>(band) +
         static_cast<std::size_t>(shade);
}

// For one shade, the land bands onto candidates with the least total distance
// such that a higher band is never darker than a lower one: a shortest path
// through bands x candidates (sorted by lightness), one prefix minimum a band.
void MapLandShade(const PaletteColours &palette, int shade, const Weights &weights,
                  const std::vector<Candidate> &candidates, ColourMap &map) {
  std::vector<std::size_t> order(candidates.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&candidates](std::size_t a, std::size_t b) {
    return candidates[a].Colour.L < candidates[b].Colour.L;
  });
  constexpr int Bands = LastLandBand - FirstLandBand + 1;
  const std::size_t count = order.size();
  std::vector<float> cost(count);
  std::vector<std::vector<std::size_t>> from(Bands, std::vector<std::size_t>(count));
  for (int band = 0; band < Bands; ++band) {
    const Oklab colour = ToOklab(palette[EntryOf(FirstLandBand + band, shade)]);
    float runningBest = std::numeric_limits<float>::max();
    std::size_t runningFrom = 0;
    for (std::size_t position = 0; position < count; ++position) {
      // The cheapest way to have reached any candidate no lighter than this.
      if (band > 0 && cost[position] < runningBest) {
        runningBest = cost[position];
        runningFrom = position;
      }
      const float here = Distance(colour, weights, candidates[order[position]].Colour);
      cost[position] =
          band == 0
              ? here
              : static_cast<float>(static_cast<double>(here) + static_cast<double>(runningBest));
      from[static_cast<std::size_t>(band)][position] = runningFrom;
    }
  }
  std::size_t position =
      static_cast<std::size_t>(std::min_element(cost.begin(), cost.end()) - cost.begin());
  for (int band = Bands - 1; band >= 0; --band) {
    map[EntryOf(FirstLandBand + band, shade)] = candidates[order[position]].Number;
    position = from[static_cast<std::size_t>(band)][position];
  }
}

double Apart(const Oklab &a, const Oklab &b) {
  const double dl = static_cast<double>(a.L) - b.L;
  const double da = static_cast<double>(a.A) - b.A;
  const double db = static_cast<double>(a.B) - b.B;
  return std::sqrt(dl * dl + da * da + db * db);
}

// Whether b, shown between a and c, leaves the way from a to c by more than
// a shade's step: a speck that stands out from both.
bool Detour(const Oklab &a, const Oklab &b, const Oklab &c) {
  constexpr double Allowed = 0.05;
  return Apart(a, b) + Apart(b, c) > Apart(a, c) + Allowed;
}

// Along a land band the shades are a smooth slope of brightness, which a
// slope of the land shows as neighbouring cells. A shade whose colour leaves the
// way between its neighbours' takes the nearer of theirs instead, as long
// as land keeps its order of lightness among the bands of that shade.
void SmoothShades(const PaletteColours &palette, const Weights &weights, bool console,
                  ColourMap &map) {
  const auto shown = [&map, console](std::size_t entry) {
    return ToOklab(TerminalColour(map[entry], console));
  };
  for (int band = FirstLandBand; band <= LastLandBand; ++band) {
    for (int shade = 2; shade < Shades; ++shade) {
      const std::size_t below = EntryOf(band, shade - 1);
      const std::size_t here = EntryOf(band, shade);
      const std::size_t above = EntryOf(band, shade + 1);
      if (!Detour(shown(below), shown(here), shown(above))) {
        continue;
      }
      const Oklab colour = ToOklab(palette[here]);
      float best = std::numeric_limits<float>::max();
      for (const std::uint8_t option : {map[below], map[above]}) {
        const Oklab candidate = ToOklab(TerminalColour(option, console));
        if ((band > FirstLandBand && candidate.L < shown(EntryOf(band - 1, shade)).L) ||
            (band < LastLandBand && candidate.L > shown(EntryOf(band + 1, shade)).L)) {
          continue;
        }
        const float distance = Distance(colour, weights, candidate);
        if (distance < best) {
          best = distance;
          map[here] = option;
        }
      }
    }
  }
}

}  // namespace

Oklab ToOklab(Rgb8 colour) {
  const double r = Linear(colour.Red);
  const double g = Linear(colour.Green);
  const double b = Linear(colour.Blue);
  // Cube roots between two matrices. For white each sum is 1, which gives L 1 with A and B at
  // about 0.
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return Oklab{static_cast<float>(0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s),
               static_cast<float>(1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s),
               static_cast<float>(0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s)};
}

// Numbers outside 0..255 are clamped to the nearest end; console matters only below 16.
Rgb8 TerminalColour(int number, bool console) {
  if (number < 16) {
    return (console ? ConsoleColours : XtermColours)[static_cast<std::size_t>(std::max(0, number))];
  }
  if (number < 232) {
    // Base 6 digits, red first: 196 leaves 180, digits 5, 0, 0, hence 255, 0, 0.
    const int cube = number - 16;
    return Rgb8{CubeLevels[static_cast<std::size_t>(cube / 36)],
                CubeLevels[static_cast<std::size_t>(cube / 6 % 6)],
                CubeLevels[static_cast<std::size_t>(cube % 6)]};
  }
  // Greys from 8 at 232 to 238 at 255, in steps of 10.
  const auto grey = static_cast<std::uint8_t>(8 + 10 * (std::min(number, 255) - 232));
  return Rgb8{grey, grey, grey};
}

ColourRange UsableColours(ColourDepth depth) {
  switch (depth) {
    case ColourDepth::Indexed256:
      return ColourRange{16, 240};
    case ColourDepth::Indexed16:
      return ColourRange{0, 16};
    case ColourDepth::Indexed8:
      return ColourRange{0, 8};
    case ColourDepth::Direct:
    case ColourDepth::None:
      break;
  }
  return ColourRange{0, 0};
}

ColourMap ReduceColours(const PaletteColours &palette, ColourDepth depth, bool console) {
  ColourMap map{};
  const std::vector<Candidate> candidates = Candidates(depth, console);
  if (candidates.empty()) {
    return map;
  }
  const Weights weights = WeightsOf(depth);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    map[i] = Nearest(ToOklab(palette[i]), weights, candidates);
  }
  for (int shade = 1; shade <= Shades; ++shade) {
    MapLandShade(palette, shade, weights, candidates, map);
  }
  SmoothShades(palette, weights, console, map);
  return map;
}

std::uint8_t DarkCounterpart(std::uint8_t colour, bool console) {
  if (colour < 8) {
    return colour;
  }
  return Nearest(ToOklab(TerminalColour(colour, console)), Weights{1.0F, 1.0},
                 Candidates(ColourDepth::Indexed8, console));
}

}  // namespace pc
