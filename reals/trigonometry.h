// sin and cos as the landscape uses them, from IEEE double arithmetic alone:
// the same bits on every machine.
#pragma once

#include <optional>

#include "extended_real.h"

// sin x and cos x rounded once to extended precision, for |x| < 2^20. Formed
// in double-double (about 2^-100 relative), so a value that lies within that
// of a halfway point between two extended values may round the wrong way;
// the palette's arguments are checked against the x87's.
ExtendedReal Sine(const ExtendedReal &x);
ExtendedReal Cosine(const ExtendedReal &x);

// The light's components for an angle t in [0, pi]: cos t and sin t rounded
// to extended precision, then to a float.
float CosineToFloat(float t);
float SineToFloat(float t);

// The same floats from a double evaluation with a bound on its error, or
// nothing when a float rounding boundary lies within that bound (then the
// double-double evaluation decides): for about one t in two million.
std::optional<float> FastCosineToFloat(float t);
std::optional<float> FastSineToFloat(float t);
