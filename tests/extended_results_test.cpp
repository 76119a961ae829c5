// The extended type's results as fixed bit patterns, written once: sums,
// products, quotients, roots, comparisons, negation, conversions in and out
// and their edges, the sines of the palette's arguments and the sine and
// cosine of the light's angles that the double evaluation leaves to them,
// and the random source's fraction. Checked on every machine and build, not
// against the machine's own long double: a compiler or flags that change the
// double arithmetic underneath (contraction, the x87's wide doubles) change
// these. Where the machine has the x87, its results are checked to be the
// table's too (the sines are ours, within a unit of the x87's last place).
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "extended_constants.h"
#include "extended_real.h"
#include "trigonometry.h"
#include "word_fraction.h"

namespace {

// Selects the operation a Table row exercises. Ours and OnX87 both switch over it without a
// default, so a new enumerator needs a case in each; without one, Ours falls through to an
// all-zero Pattern and OnX87 to no result, which skips the row. If the new result is not extended,
// IsNaN needs a case as well, because its default reads the Pattern as an extended value.
enum class Op {
  Sum,
  Difference,
  Product,
  Quotient,
  Root,
  Negation,
  // From Less to RoundHalfEven the result is a truth value, a float, a double or an integer, so it
  // sits in Bits with Top left 0, and Same compares it in that form.
  Less,
  Equal,
  ToFloat,
  ToDouble,
  Truncate,
  RoundHalfEven,
  // For the three conversions in, and for WordFraction, the operand is raw: A.Bits holds the bits
  // of the float, double, integer or word itself, and A.Top is 0 and not read as an exponent.
  FromFloat,
  FromDouble,
  FromInteger,
  Sine,
  Cosine,
  WordFraction
};

// An extended value as the x87 keeps it: sign and biased exponent, and the
// significand with its leading bit; infinities and NaNs as the x87 holds a
// double's. For results that are not extended, Top is 0 and Bits holds the
// float's, double's or integer's bits (a comparison's: 1 for true).
struct Pattern {
  // Bit 15 is the sign and the low 15 bits are the exponent plus 16383. 0xC000 is therefore
  // negative with exponent 1; with the significand 0xA000000000000000, which is 1.25, it makes
  // -1.25 x 2 = -2.5.
  std::uint16_t Top;
  // The leading bit is stored, not implied as in a double: 0x8000000000000000 is 1.0 and
  // 0xC000000000000000 is 1.5, before the exponent scales them. The last place of a value with
  // exponent 0 is 2^-63.
  std::uint64_t Bits;
};

// The significand's leading bit. It is bit 63, which is also where a double keeps its sign, so
// FromPattern uses it for both purposes.
constexpr std::uint64_t Lead = 1ULL << 63U;

// Turns a table operand into the type under test. Finite values go through FromParts, which takes
// all 64 significand bits, while infinities and NaNs take the way through a double, which holds
// them without loss of kind. ToPattern is the way back, and the two must agree or rows would fail
// for reasons that have nothing to do with the arithmetic.
ExtendedReal FromPattern(const Pattern &p) {
  const bool negative = (p.Top & 0x8000U) != 0;
  const int field = p.Top & 0x7FFF;
  // An exponent field of all ones marks an infinity or a NaN, for which field - 16383 would not be
  // a real exponent.
  if (field == 0x7FFF) {
    // Drops the leading bit, which a double does not store, and moves the 63 fraction bits down
    // onto a double's 52. For the table's NaN, 0xC000000000000000, what remains is bit 62, which
    // lands on bit 51, the top of a double's fraction. The low 11 bits are lost, so a NaN row
    // needs a fraction bit at bit 11 or higher: with none left, the double would be an infinity.
    const std::uint64_t fraction = (p.Bits & ~Lead) >> 11U;
    const std::uint64_t sign = negative ? Lead : 0;
    // 0x7FF0000000000000 is a double's exponent field of all ones; with a zero fraction it makes
    // an infinity, with any other a NaN.
    return ExtendedReal(std::bit_cast<double>(sign | 0x7FF0000000000000ULL | fraction));
  }
  // Takes off the bias: 0x3FFE becomes -1, so with the significand 0x8000000000000000 the value is
  // one half. A zero arrives here with field 0, so FromParts gets the exponent -16383 and a zero
  // significand, and the separate sign is what keeps -0 apart from +0.
  return ExtendedReal::FromParts(negative, field - 16383, p.Bits);
}

// Writes a result in the table's form so that it can be compared bit for bit. The three outcomes,
// infinity or NaN, zero, and finite, are told apart in that order by exponent and significand, and
// each has only one way to be written.
Pattern ToPattern(const ExtendedReal &x) {
  // Read from Negative() and not by a comparison with zero, since -0 < +0 is false and the sign of
  // a zero would be lost.
  const auto sign = static_cast<std::uint16_t>(x.Negative() ? 0x8000U : 0U);
  // Beyond the x87's exponents lie only infinities and NaNs, which are held
  // as doubles.
  if (x.Exponent() > 16383 && x.Significand() != 0) {
    // The double's own bits supply sign and fraction here, so an infinity comes out with an empty
    // fraction and a NaN with a nonempty one, which is the difference IsNaN looks for.
    const auto bits = std::bit_cast<std::uint64_t>(x.ToDouble());
    // Undoes the shift in FromPattern and puts the leading bit back. The shift binds tighter than
    // the or, so only the 52 fraction bits move: bit 51 of a NaN returns to bit 62 and, with Lead,
    // gives 0xC000000000000000, while an infinity gives 0x8000000000000000.
    return {static_cast<std::uint16_t>((bits >> 63U != 0 ? 0x8000U : 0U) | 0x7FFFU),
            Lead | (bits & 0xFFFFFFFFFFFFFULL) << 11U};
  }
  // A zero is written with field 0 whatever exponent the value carries, as the x87 writes it.
  // Without this step the bias would be added to that exponent, and Top could differ from the
  // table's 0x0000 or 0x8000.
  if (x.Significand() == 0) {
    return {sign, 0};
  }
  // The exponent must lie between -16382 and 16383 here, so that the biased field fits in 15 bits
  // and the or cannot touch the sign. The branch above keeps the upper end; the table's smallest
  // nonzero results, near 2^-1074, stay far above the lower one.
  return {static_cast<std::uint16_t>(sign | (x.Exponent() + 16383)), x.Significand()};
}

// Runs one operation on the type under test and returns its result in the form the row expects.
// OnX87 is its twin on the hardware: the cases must mean the same in both, since both are compared
// with the same Expected.
Pattern Ours(Op op, const Pattern &pa, const Pattern &pb) {
  // Both operands are built for every operation. For the raw operands of the conversions in and of
  // WordFraction, a has no meaning and goes unused; those cases read pa.Bits instead. FromParts
  // must still accept such bits, for example a significand of 1 without its leading bit. Rows of
  // one operand leave B as {}, which builds +0.
  const ExtendedReal a = FromPattern(pa);
  const ExtendedReal b = FromPattern(pb);
  switch (op) {
    case Op::Sum:
      // Exact sums are rounded to 64 bits, to nearest with ties to even. With last place 2^-63, 1
      // + 2^-64 lies halfway between 1 and its neighbour and goes to 1, whose last bit is even;
      // starting from 1 + 2^-63 the same addend goes up to 1 + 2^-62.
      return ToPattern(a + b);
    case Op::Difference:
      // Bits shifted far out must still leave a trace while rounding is decided. 1 - 2^-200 is
      // below 1 by much less than half a place, so it rounds back to 1; x - x has to come out as
      // +0, not -0.
      return ToPattern(a - b);
    case Op::Product:
      // The full product needs up to 128 bits before it is rounded. (1 + 2^-63)^2 is 1 + 2^-62 +
      // 2^-126, and the last term is far below half a place, so the result is 0x8000000000000002.
      return ToPattern(a * b);
    case Op::Quotient:
      // For 1 / 3 the exponent is -2, hence 0x3FFD, and the significand repeats the digit A. The
      // part cut off is two thirds of a last place, more than half, so the final A is rounded up
      // to B.
      return ToPattern(a / b);
    case Op::Root:
      // The root is rounded once as well: the root of 1 + 2^-63 is a little less than 1 + 2^-64,
      // so it falls just below the tie and gives 1. The root of -0 stays -0, while that of -1 is a
      // NaN.
      return ToPattern(Sqrt(a));
    case Op::Negation:
      // Has to flip the sign bit and not subtract from zero: 0 - 0 is +0, but the table expects
      // -(+0) to be -0.
      return ToPattern(-a);
    case Op::Less:
      // With a NaN on either side the answer must be 0, so a less-than cannot be derived by
      // negating its opposite.
      return {0, a < b ? 1U : 0U};
    case Op::Equal:
      // Equality is not equality of bits: -0 and +0 have different Tops yet give 1, and a NaN
      // compared with itself gives 0.
      return {0, a == b ? 1U : 0U};
    case Op::ToFloat:
      // The float's 32 bits are widened with zeros, so a NaN or a negative result leaves Top at 0
      // and keeps its sign in bit 31 of Bits.
      return {0, std::bit_cast<std::uint32_t>(a.ToFloat())};
    case Op::ToDouble:
      // A double keeps 53 of the 64 significand bits, so the low 11 decide the rounding, with
      // 0x400 as the tie. One third ends in 0x2AB there, which is below 0x400, so it is cut to
      // 0x3FD5555555555555. Below the normal range fewer bits are kept, and the subnormal rows
      // check that.
      return {0, std::bit_cast<std::uint64_t>(a.ToDouble())};
    case Op::Truncate:
      // The cast keeps the two's complement bits, so -2.5 cut to -2 reads 0xFFFFFFFFFFFFFFFE. What
      // no signed 64-bit integer can hold gives 0x8000000000000000, the same bits as an exact
      // -2^63, so the result alone does not tell the two apart.
      return {0, static_cast<std::uint64_t>(a.Truncate())};
    case Op::RoundHalfEven:
      // Rounding can itself leave the integer range. The operand 0x403D:FFFFFFFFFFFFFFFF is 2^63 -
      // 0.5, halfway between 2^63 - 1 and 2^63; the even one is 2^63, which does not fit, so the
      // result is 0x8000000000000000. Truncate cuts the same operand to 2^63 - 1.
      return {0, static_cast<std::uint64_t>(a.RoundHalfEven())};
    case Op::FromFloat:
      // Takes the low 32 bits as a float. Widening is exact, so 0x3DCCCCCD shows the float's own
      // 24 digits, 0xCCCCCD, followed by zeros, and not a closer value of one tenth.
      return ToPattern(ExtendedReal(std::bit_cast<float>(static_cast<std::uint32_t>(pa.Bits))));
    case Op::FromDouble:
      // Subnormals must be normalised on the way in: the double with bits 1 is 2^-1074, which
      // becomes field 0x3BCD, 15309 = 16383 - 1074, with the leading bit set.
      return ToPattern(ExtendedReal(std::bit_cast<double>(pa.Bits)));
    case Op::FromInteger:
      // The bits are read as a signed integer, so all ones is -1 and 0x8000000000000000 is -2^63.
      // No rounding is needed, as 64 significand bits hold the magnitude of every such integer.
      return ToPattern(ExtendedReal(static_cast<std::int64_t>(pa.Bits)));
    case Op::Sine:
      // For Sine and Cosine the table is the only reference, since OnX87 gives no result for them.
      // The match is to the bit, so a change to the evaluation that moves the last place fails
      // here even if the new value is as close to the true one.
      return ToPattern(Sine(a));
    case Op::Cosine:
      return ToPattern(Cosine(a));
    case Op::WordFraction:
      // For the word 1 the quotient by 2^32 - 1 is 2^-32 + 2^-64 + 2^-96 and so on. With exponent
      // -32, field 0x3FDF, the significand is 2^63 + 2^31 plus slightly more than a half, which
      // rounds up to 0x8000000080000001. The word of all ones gives exactly 1, so the range
      // includes both ends.
      return ToPattern(WordFraction(static_cast<std::uint32_t>(pa.Bits)));
  }
  return {};
}

// One check: an operation, its operands and the fixed bits of the result. The rows do not depend
// on each other, so their order carries no meaning.
struct Row {
  Op Operation;
  Pattern A;
  Pattern B;  // for the operations of two operands
  // Its form follows Operation: an extended value, or Top 0 with the result's bits in Bits. For a
  // NaN only the fact that it is one counts.
  Pattern Expected;
  // Printed when the row fails. Some labels are shared, as by the WordFraction rows, so there the
  // expected bits in the message identify the row.
  const char *What;
};

// A NaN's sign and payload are the machine's (and no picture holds one):
// any NaN is the expected NaN.
bool IsNaN(Op op, const Pattern &p) {
  // The form of the result decides how a NaN is recognised, which is why the operation is passed
  // along with the Pattern.
  switch (op) {
    case Op::Less:
    case Op::Equal:
    case Op::Truncate:
    case Op::RoundHalfEven:
      // Truth values and integers have no NaN. An operand that is a NaN still gives a definite
      // result for these operations, 0 or 0x8000000000000000, and that must match exactly.
      return false;
    case Op::ToFloat:
      // A float NaN such as 0x7FC00000 stands in Bits with Top 0, so the test on Top below would
      // miss it; the bits have to be read as a float.
      return std::isnan(std::bit_cast<float>(static_cast<std::uint32_t>(p.Bits)));
    case Op::ToDouble:
      return std::isnan(std::bit_cast<double>(p.Bits));
    default:
      // Both conditions are needed: an infinity has the same exponent field of all ones, but
      // nothing in its significand besides the leading bit.
      return (p.Top & 0x7FFFU) == 0x7FFFU && (p.Bits & ~Lead) != 0;
  }
}

// The row's expectation chooses the rule. If it is a NaN, any NaN will do, so
// 7FFF:C000000000000000 passes for FFFF:C000000000000000. Otherwise the bits must agree, and an
// unexpected NaN fails.
bool Same(Op op, const Pattern &got, const Pattern &expected) {
  if (IsNaN(op, expected)) {
    return IsNaN(op, got);
  }
  // Compares patterns and not values, so +0 where -0 is expected is a failure, although the two
  // are equal as numbers.
  return got.Top == expected.Top && got.Bits == expected.Bits;
}

std::string Text(const Pattern &p) {
  // Four digits, the colon, sixteen digits and the closing zero take 22 characters, so the buffer
  // has room to spare.
  char text[32];
  // The cast fits the argument to %llx, since std::uint64_t is unsigned long on some platforms and
  // unsigned long long on others.
  std::snprintf(text, sizeof text, "%04x:%016llx", p.Top, static_cast<unsigned long long>(p.Bits));
  return text;
}

// Operands and results as the x87 holds them (results that are not extended
// as their bits); the palette's and light's arguments as the program forms them.
// clang-format off
constexpr Row Table[] = {
    {Op::Sum, {0x3FFF, 0x8000000000000000}, {0x3FBF, 0x8000000000000000}, {0x3FFF, 0x8000000000000000}, "1 + 2^-64: a tie, to the even 1"},
    {Op::Sum, {0x3FFF, 0x8000000000000001}, {0x3FBF, 0x8000000000000000}, {0x3FFF, 0x8000000000000002}, "(1 + 2^-63) + 2^-64: a tie, to the even 1 + 2^-62"},
    {Op::Sum, {0x3FFF, 0x8000000000000000}, {0x3FBF, 0x8000000000000001}, {0x3FFF, 0x8000000000000001}, "just over a tie: up"},
    {Op::Sum, {0x3FFF, 0x8000000000000001}, {0x3FBE, 0xFFFFFFFFFFFFFFFF}, {0x3FFF, 0x8000000000000001}, "just under a tie: down"},
    {Op::Sum, {0x3FFF, 0x8000000000000000}, {0x3FBF, 0x8000000000000001}, {0x3FFF, 0x8000000000000001}, "a tie but for a bit far below it: up"},
    {Op::Difference, {0x3FFF, 0x8000000000000000}, {0x3FBE, 0x8000000000000000}, {0x3FFF, 0x8000000000000000}, "1 - 2^-65: a tie below 1, to even"},
    {Op::Difference, {0x3FFF, 0x8000000000000000}, {0x3F37, 0x8000000000000000}, {0x3FFF, 0x8000000000000000}, "1 - 2^-200: only the sticky bit, which rounds back to 1"},
    {Op::Difference, {0x3FFF, 0xFFFFFFFFFFFFFFFF}, {0x3FFE, 0xFFFFFFFFFFFFFFFF}, {0x3FFE, 0xFFFFFFFFFFFFFFFF}, "cancellation of 63 places, exact"},
    {Op::Difference, {0x4000, 0xC000000000000000}, {0x4000, 0xC000000000000000}, {0x0000, 0x0000000000000000}, "x - x is +0"},
    {Op::Sum, {0x8000, 0x0000000000000000}, {0x8000, 0x0000000000000000}, {0x8000, 0x0000000000000000}, "-0 + -0 is -0"},
    {Op::Sum, {0x8000, 0x0000000000000000}, {0x0000, 0x0000000000000000}, {0x0000, 0x0000000000000000}, "-0 + +0 is +0"},
    {Op::Sum, {0x4009, 0xC90FDAA22168C235}, {0xC002, 0xADF85458A2BB4A9B}, {0x4009, 0xC7B3E9F970234BA0}, "random digits, gap 7, opposite signs"},
    {Op::Sum, {0x3FFF, 0xFFFFFFFFFFFFFFFF}, {0x3FC0, 0x8000000000000000}, {0x4000, 0x8000000000000000}, "a carry out of the top: 2 exactly"},
    {Op::Sum, {0x7FFF, 0x8000000000000000}, {0x3FFF, 0x8000000000000000}, {0x7FFF, 0x8000000000000000}, "inf + 1 is inf"},
    {Op::Sum, {0x7FFF, 0xC000000000000000}, {0x3FFF, 0x8000000000000000}, {0x7FFF, 0xC000000000000000}, "a NaN stays a NaN"},
    {Op::Difference, {0x7FFF, 0x8000000000000000}, {0x7FFF, 0x8000000000000000}, {0xFFFF, 0xC000000000000000}, "inf - inf is a NaN"},
    {Op::Product, {0x3FFF, 0xC000000000000001}, {0x3FFF, 0xC000000000000001}, {0x4000, 0x9000000000000002}, "digits 63 places apart"},
    {Op::Product, {0x3FFF, 0x8000000000000001}, {0x3FFF, 0x8000000000000001}, {0x3FFF, 0x8000000000000002}, "(1 + 2^-63)^2: the 2^-126 is a sticky bit, down"},
    {Op::Product, {0x3FFF, 0x8000000000000003}, {0x3FFF, 0xAAAAAAAAAAAAAAAB}, {0x3FFF, 0xAAAAAAAAAAAAAAAF}, "random-looking digits, 128-bit product"},
    {Op::Product, {0x3FFF, 0xFFFFFFFF00000001}, {0x3FFF, 0xFFFFFFFF00000001}, {0x4000, 0xFFFFFFFE00000003}, "a product that ends on a tie"},
    {Op::Product, {0xC004, 0x9E3779B97F4A7C15}, {0x3FF6, 0xF39CC0605CEDC834}, {0xBFFC, 0x968F893E6A64EF09}, "opposite signs"},
    {Op::Product, {0x8000, 0x0000000000000000}, {0x4000, 0xC000000000000000}, {0x8000, 0x0000000000000000}, "-0 x 3 is -0"},
    {Op::Product, {0x7FFF, 0x8000000000000000}, {0x0000, 0x0000000000000000}, {0xFFFF, 0xC000000000000000}, "inf x 0 is a NaN"},
    {Op::Quotient, {0x3FFF, 0x8000000000000000}, {0x4000, 0xC000000000000000}, {0x3FFD, 0xAAAAAAAAAAAAAAAB}, "1 / 3"},
    {Op::Quotient, {0x4000, 0x8000000000000000}, {0x4000, 0xC000000000000000}, {0x3FFE, 0xAAAAAAAAAAAAAAAB}, "2 / 3"},
    {Op::Quotient, {0x4002, 0xC90FDAA22168C235}, {0x4000, 0xADF85458A2BB4A9B}, {0x4001, 0x93EEDFB138EDEF7F}, "random digits"},
    {Op::Quotient, {0x3FFF, 0xFFFFFFFFFFFFFFFF}, {0x3FFF, 0xFFFFFFFFFFFFFFFE}, {0x3FFF, 0x8000000000000001}, "a quotient just over 1"},
    {Op::Quotient, {0x3FFF, 0x8000000000000000}, {0x3FFF, 0xFFFFFFFFFFFFFFFF}, {0x3FFE, 0x8000000000000001}, "a quotient just under 1"},
    {Op::Quotient, {0xC006, 0xB504F333F9DE6484}, {0x3FFC, 0x8000000000000000}, {0xC009, 0xB504F333F9DE6484}, "by a power of two: exact"},
    {Op::Quotient, {0x401E, 0xFFFFFFFF00000000}, {0x401E, 0xFFFFFFFF00000000}, {0x3FFF, 0x8000000000000000}, "w / w is 1"},
    {Op::Quotient, {0x3FFF, 0x8000000000000000}, {0x0000, 0x0000000000000000}, {0x7FFF, 0x8000000000000000}, "1 / +0 is +inf"},
    {Op::Quotient, {0x3FFF, 0x8000000000000000}, {0x8000, 0x0000000000000000}, {0xFFFF, 0x8000000000000000}, "1 / -0 is -inf"},
    {Op::Quotient, {0x0000, 0x0000000000000000}, {0x0000, 0x0000000000000000}, {0xFFFF, 0xC000000000000000}, "0 / 0 is a NaN"},
    {Op::Root, {0x4000, 0x8000000000000000}, {}, {0x3FFF, 0xB504F333F9DE6484}, "sqrt 2"},
    {Op::Root, {0x4000, 0xC000000000000000}, {}, {0x3FFF, 0xDDB3D742C265539E}, "sqrt 3"},
    {Op::Root, {0x4001, 0x8000000000000000}, {}, {0x4000, 0x8000000000000000}, "sqrt 4 is 2"},
    {Op::Root, {0x3FFF, 0xFFFFFFFFFFFFFFFF}, {}, {0x3FFF, 0xB504F333F9DE6484}, "just under 2"},
    {Op::Root, {0x3FFF, 0x8000000000000001}, {}, {0x3FFF, 0x8000000000000000}, "just over 1"},
    {Op::Root, {0x3FFE, 0xC4C6628B80DC1CD1}, {}, {0x3FFE, 0xE0714040FB1117D4}, "an odd exponent"},
    {Op::Root, {0x8000, 0x0000000000000000}, {}, {0x8000, 0x0000000000000000}, "sqrt -0 is -0"},
    {Op::Root, {0xBFFF, 0x8000000000000000}, {}, {0xFFFF, 0xC000000000000000}, "sqrt -1 is a NaN"},
    {Op::Root, {0x7FFF, 0x8000000000000000}, {}, {0x7FFF, 0x8000000000000000}, "sqrt inf is inf"},
    {Op::Negation, {0x0000, 0x0000000000000000}, {}, {0x8000, 0x0000000000000000}, "-(+0) is -0"},
    {Op::Negation, {0x3FEB, 0x9E3779B97F4A7C15}, {}, {0xBFEB, 0x9E3779B97F4A7C15}, "only the sign changes"},
    {Op::Negation, {0x7FFF, 0x8000000000000000}, {}, {0xFFFF, 0x8000000000000000}, "-inf"},
    {Op::Less, {0x8000, 0x0000000000000000}, {0x0000, 0x0000000000000000}, {0x0000, 0x0000000000000000}, "-0 < +0 is false"},
    {Op::Equal, {0x8000, 0x0000000000000000}, {0x0000, 0x0000000000000000}, {0x0000, 0x0000000000000001}, "-0 == +0"},
    {Op::Less, {0x3FFF, 0x8000000000000000}, {0x3FFF, 0x8000000000000001}, {0x0000, 0x0000000000000001}, "1 < its neighbour"},
    {Op::Less, {0x3FFF, 0x8000000000000001}, {0x3FFF, 0x8000000000000000}, {0x0000, 0x0000000000000000}, "not the other way"},
    {Op::Less, {0xC000, 0x8000000000000000}, {0xBFFF, 0x8000000000000000}, {0x0000, 0x0000000000000001}, "-2 < -1"},
    {Op::Less, {0xBFFA, 0x8000000000000000}, {0x3C7B, 0x8000000000000000}, {0x0000, 0x0000000000000001}, "a negative below a tiny positive"},
    {Op::Equal, {0x3FFF, 0x8000000000000000}, {0x3FFF, 0x8000000000000001}, {0x0000, 0x0000000000000000}, "1 is not its neighbour"},
    {Op::Less, {0x7FFF, 0xC000000000000000}, {0x3FFF, 0x8000000000000000}, {0x0000, 0x0000000000000000}, "NaN < 1 is false"},
    {Op::Less, {0x3FFF, 0x8000000000000000}, {0x7FFF, 0xC000000000000000}, {0x0000, 0x0000000000000000}, "1 < NaN is false"},
    {Op::Equal, {0x7FFF, 0xC000000000000000}, {0x7FFF, 0xC000000000000000}, {0x0000, 0x0000000000000000}, "NaN == NaN is false"},
    {Op::Less, {0x43E7, 0x8000000000000000}, {0x7FFF, 0x8000000000000000}, {0x0000, 0x0000000000000001}, "a huge value < inf"},
    {Op::Less, {0xFFFF, 0x8000000000000000}, {0xC3E7, 0x8000000000000000}, {0x0000, 0x0000000000000001}, "-inf < a huge negative value"},
    {Op::FromFloat, {0x0000, 0x0000000080000000}, {}, {0x8000, 0x0000000000000000}, "float -0"},
    {Op::FromFloat, {0x0000, 0x0000000000000001}, {}, {0x3F6A, 0x8000000000000000}, "the least float subnormal"},
    {Op::FromFloat, {0x0000, 0x00000000007FFFFF}, {}, {0x3F80, 0xFFFFFE0000000000}, "the largest float subnormal"},
    {Op::FromFloat, {0x0000, 0x000000007F7FFFFF}, {}, {0x407E, 0xFFFFFF0000000000}, "the largest float"},
    {Op::FromFloat, {0x0000, 0x00000000FF800000}, {}, {0xFFFF, 0x8000000000000000}, "float -inf"},
    {Op::FromFloat, {0x0000, 0x000000007FC00000}, {}, {0x7FFF, 0xC000000000000000}, "a float NaN"},
    {Op::FromFloat, {0x0000, 0x000000003DCCCCCD}, {}, {0x3FFB, 0xCCCCCD0000000000}, "float 0.1"},
    {Op::FromDouble, {0x0000, 0x8000000000000000}, {}, {0x8000, 0x0000000000000000}, "double -0"},
    {Op::FromDouble, {0x0000, 0x0000000000000001}, {}, {0x3BCD, 0x8000000000000000}, "the least double subnormal"},
    {Op::FromDouble, {0x0000, 0x000FFFFFFFFFFFFF}, {}, {0x3C00, 0xFFFFFFFFFFFFF000}, "a double subnormal"},
    {Op::FromDouble, {0x0000, 0x7FEFFFFFFFFFFFFF}, {}, {0x43FE, 0xFFFFFFFFFFFFF800}, "the largest double"},
    {Op::FromDouble, {0x0000, 0x7FF0000000000000}, {}, {0x7FFF, 0x8000000000000000}, "double inf"},
    {Op::FromDouble, {0x0000, 0x7FF8000000000000}, {}, {0x7FFF, 0xC000000000000000}, "a double NaN"},
    {Op::FromInteger, {0x0000, 0x0000000000000000}, {}, {0x0000, 0x0000000000000000}, "0"},
    {Op::FromInteger, {0x0000, 0xFFFFFFFFFFFFFFFF}, {}, {0xBFFF, 0x8000000000000000}, "-1"},
    {Op::FromInteger, {0x0000, 0x8000000000000000}, {}, {0xC03E, 0x8000000000000000}, "-2^63"},
    {Op::FromInteger, {0x0000, 0x7FFFFFFFFFFFFFFF}, {}, {0x403D, 0xFFFFFFFFFFFFFFFE}, "2^63 - 1"},
    {Op::FromInteger, {0x0000, 0x0123456789ABCDEF}, {}, {0x4037, 0x91A2B3C4D5E6F780}, "64 significant bits and fewer"},
    {Op::ToFloat, {0x3FFF, 0x8000008000000000}, {}, {0x0000, 0x000000003F800000}, "a float tie, to even"},
    {Op::ToFloat, {0x3FFF, 0x8000008000000001}, {}, {0x0000, 0x000000003F800001}, "just over a float tie"},
    {Op::ToFloat, {0x3F69, 0x8000000000000000}, {}, {0x0000, 0x0000000000000000}, "half the least subnormal: to 0"},
    {Op::ToFloat, {0x3F69, 0x8000000000000001}, {}, {0x0000, 0x0000000000000001}, "just over: the least subnormal"},
    {Op::ToFloat, {0x3F6A, 0xC000000000000000}, {}, {0x0000, 0x0000000000000002}, "a subnormal tie, to even"},
    {Op::ToFloat, {0x3F80, 0xFFFFFF0000000000}, {}, {0x0000, 0x0000000000800000}, "rounds up into the normals"},
    {Op::ToFloat, {0x407E, 0xFFFFFF8000000000}, {}, {0x0000, 0x000000007F800000}, "past the largest float: inf"},
    {Op::ToFloat, {0xBC17, 0x8000000000000000}, {}, {0x0000, 0x0000000080000000}, "far below: -0"},
    {Op::ToFloat, {0x8000, 0x0000000000000000}, {}, {0x0000, 0x0000000080000000}, "-0"},
    {Op::ToFloat, {0x7FFF, 0xC000000000000000}, {}, {0x0000, 0x000000007FC00000}, "a NaN"},
    {Op::ToDouble, {0x3FFD, 0xAAAAAAAAAAAAAAAB}, {}, {0x0000, 0x3FD5555555555555}, "1/3 to double"},
    {Op::ToDouble, {0x3FFF, 0x80000000000007FF}, {}, {0x0000, 0x3FF0000000000001}, "just under 1 + 2^-52"},
    {Op::ToDouble, {0x3FFF, 0x8000000000000400}, {}, {0x0000, 0x3FF0000000000000}, "a double tie, to even"},
    {Op::ToDouble, {0x3FFF, 0x8000000000000C00}, {}, {0x0000, 0x3FF0000000000002}, "a double tie, to even, up"},
    {Op::ToDouble, {0x3BF9, 0xC90FDAA22168C235}, {}, {0x0000, 0x00001921FB54442D}, "a double subnormal"},
    {Op::ToDouble, {0x3BCC, 0x8000000000000000}, {}, {0x0000, 0x0000000000000000}, "half the least double subnormal: to 0"},
    {Op::ToDouble, {0x3BCC, 0x8000000000000001}, {}, {0x0000, 0x0000000000000001}, "just over: the least subnormal"},
    {Op::ToDouble, {0x3C00, 0xFFFFFFFFFFFFFFFF}, {}, {0x0000, 0x0010000000000000}, "rounds up into the normals"},
    {Op::ToDouble, {0xC3FF, 0x8000000000000000}, {}, {0x0000, 0xFFF0000000000000}, "past the largest double: -inf"},
    {Op::ToDouble, {0x43FE, 0xFFFFFFFFFFFFFFFF}, {}, {0x0000, 0x7FF0000000000000}, "rounds up past the largest double: inf"},
    {Op::Truncate, {0xC000, 0xA000000000000000}, {}, {0x0000, 0xFFFFFFFFFFFFFFFE}, "-2.5 cut to -2"},
    {Op::Truncate, {0x403D, 0xFFFFFFFFFFFFFFFF}, {}, {0x0000, 0x7FFFFFFFFFFFFFFF}, "2^63 - 1"},
    {Op::Truncate, {0x403E, 0x8000000000000000}, {}, {0x0000, 0x8000000000000000}, "2^63: no integer holds it"},
    {Op::Truncate, {0xC03E, 0x8000000000000000}, {}, {0x0000, 0x8000000000000000}, "-2^63 exactly"},
    {Op::Truncate, {0x403F, 0x8000000000000000}, {}, {0x0000, 0x8000000000000000}, "2^64"},
    {Op::Truncate, {0x403E, 0xFFFFFFFFFFFFFFFF}, {}, {0x0000, 0x8000000000000000}, "just under 2^64"},
    {Op::Truncate, {0x7FFF, 0x8000000000000000}, {}, {0x0000, 0x8000000000000000}, "inf"},
    {Op::Truncate, {0x7FFF, 0xC000000000000000}, {}, {0x0000, 0x8000000000000000}, "a NaN"},
    {Op::RoundHalfEven, {0x4000, 0xA000000000000000}, {}, {0x0000, 0x0000000000000002}, "2.5 to 2"},
    {Op::RoundHalfEven, {0x4000, 0xE000000000000000}, {}, {0x0000, 0x0000000000000004}, "3.5 to 4"},
    {Op::RoundHalfEven, {0xBFFE, 0x8000000000000000}, {}, {0x0000, 0x0000000000000000}, "-0.5 to 0"},
    {Op::RoundHalfEven, {0x3FFE, 0x8000000000000001}, {}, {0x0000, 0x0000000000000001}, "just over a half: 1"},
    {Op::RoundHalfEven, {0x403D, 0xFFFFFFFFFFFFFFFF}, {}, {0x0000, 0x8000000000000000}, "2^63 - 1"},
    {Op::RoundHalfEven, {0x403E, 0x8000000000000000}, {}, {0x0000, 0x8000000000000000}, "2^63"},
    {Op::RoundHalfEven, {0xC03E, 0x8000000000000000}, {}, {0x0000, 0x8000000000000000}, "-2^63"},
    {Op::RoundHalfEven, {0x403F, 0x8000000000000000}, {}, {0x0000, 0x8000000000000000}, "2^64"},
    {Op::WordFraction, {0x0000, 0x0000000000000000}, {}, {0x0000, 0x0000000000000000}, "w / (2^32 - 1)"},
    {Op::WordFraction, {0x0000, 0x0000000000000001}, {}, {0x3FDF, 0x8000000080000001}, "w / (2^32 - 1)"},
    {Op::WordFraction, {0x0000, 0x0000000000000002}, {}, {0x3FE0, 0x8000000080000001}, "w / (2^32 - 1)"},
    {Op::WordFraction, {0x0000, 0x0000000000000003}, {}, {0x3FE0, 0xC0000000C0000001}, "w / (2^32 - 1)"},
    {Op::WordFraction, {0x0000, 0x0000000000003039}, {}, {0x3FEC, 0xC0E40000C0E40001}, "w / (2^32 - 1)"},
    {Op::WordFraction, {0x0000, 0x000000007FFFFFFF}, {}, {0x3FFD, 0xFFFFFFFEFFFFFFFF}, "w / (2^32 - 1)"},
    {Op::WordFraction, {0x0000, 0x0000000080000000}, {}, {0x3FFE, 0x8000000080000001}, "w / (2^32 - 1)"},
    {Op::WordFraction, {0x0000, 0x0000000080000001}, {}, {0x3FFE, 0x8000000180000002}, "w / (2^32 - 1)"},
    {Op::WordFraction, {0x0000, 0x00000000DEADBEEF}, {}, {0x3FFE, 0xDEADBEEFDEADBEF0}, "w / (2^32 - 1)"},
    {Op::WordFraction, {0x0000, 0x00000000FFFFFFFE}, {}, {0x3FFE, 0xFFFFFFFEFFFFFFFF}, "w / (2^32 - 1)"},
    {Op::WordFraction, {0x0000, 0x00000000FFFFFFFF}, {}, {0x3FFF, 0x8000000000000000}, "w / (2^32 - 1)"},
    {Op::Sine, {0x4000, 0xB84E8869F3F55CB0}, {}, {0x3FFD, 0x8483EE0C9834834F}, "band 0: red"},
    {Op::Sine, {0xBFFF, 0xA78D3631C681F72C}, {}, {0xBFFE, 0xF746EA3A45F8A62A}, "band 0: green"},
    {Op::Sine, {0x3FFE, 0xC90FDAA22168C235}, {}, {0x3FFE, 0xB504F333F9DE6485}, "band 0: blue"},
    {Op::Sine, {0x4000, 0xCFF60B89F3F55CB0}, {}, {0xBFFB, 0xDC58B66F691C8761}, "band 1: red"},
    {Op::Sine, {0xBFFE, 0xF07C5FE38D03EE58}, {}, {0xBFFE, 0xCEA4D7825D634811}, "band 1: green"},
    {Op::Sine, {0x3FFF, 0x93D6F39110B4611A}, {}, {0x3FFE, 0xEA2FEE504A86D8FF}, "band 1: blue"},
    {Op::Sine, {0x4000, 0xE79D8EA9F3F55CB0}, {}, {0xBFFD, 0xEB3FB57B7A553984}, "band 2: red"},
    {Op::Sine, {0xBFFE, 0x91DE53638D03EE58}, {}, {0xBFFE, 0x8A1A378B252A383B}, "band 2: green"},
    {Op::Sine, {0x3FFF, 0xC325F9D110B4611A}, {}, {0x3FFE, 0xFFBA1248E254D4FE}, "band 2: blue"},
    {Op::Sine, {0x4000, 0xFF4511E9F3F55CB0}, {}, {0xBFFE, 0xBFD1D92EECEC84DE}, "band 3: red"},
    {Op::Sine, {0xBFFC, 0xCD01198E340FB960}, {}, {0xBFFC, 0xCBA33AB527B6FDBA}, "band 3: green"},
    {Op::Sine, {0x3FFF, 0xF275005110B4611A}, {}, {0x3FFE, 0xF2BAA7DC36DA444E}, "band 3: blue"},
    {Op::Sine, {0x4001, 0x8B764A74F9FAAE58}, {}, {0xBFFE, 0xF01BD2B147F9F5AA}, "band 4: red"},
    {Op::Sine, {0x3FFC, 0xAD771671CBF046A0}, {}, {0x3FFC, 0xACA301999F09BBAD}, "band 4: green"},
    {Op::Sine, {0x4000, 0x90E20328885A308D}, {}, {0x3FFE, 0xC4F3124AE03786BF}, "band 4: blue"},
    {Op::Sine, {0x4001, 0x974A0BF4F9FAAE58}, {}, {0xBFFE, 0xFFF83A9DDA6DB7C3}, "band 5: red"},
    {Op::Sine, {0x3FFE, 0x89FBD19C72FC11A8}, {}, {0x3FFE, 0x83661D973AA310AF}, "band 5: green"},
    {Op::Sine, {0x4000, 0xA8898628885A308D}, {}, {0x3FFD, 0xF9243A0D3F954E29}, "band 5: blue"},
    {Op::Sine, {0x4001, 0xA31DCDB4F9FAAE58}, {}, {0xBFFE, 0xED42AEDD95ED3DEA}, "band 6: red"},
    {Op::Sine, {0x3FFE, 0xE899DF9C72FC11A8}, {}, {0x3FFE, 0xC9E478A62D3D4B51}, "band 6: green"},
    {Op::Sine, {0x4000, 0xC03109A8885A308D}, {}, {0x3FFC, 0x8D78D8DDA2BFCA65}, "band 6: blue"},
    {Op::Sine, {0x4001, 0xAEF18F34F9FAAE58}, {}, {0xBFFE, 0xBA820AFFF8B54988}, "band 7: red"},
    {Op::Sine, {0x3FFF, 0xA39BF5CE397E08D4}, {}, {0x3FFE, 0xF51E8C16DEF9B615}, "band 7: green"},
    {Op::Sine, {0x4000, 0xD7D88CA8885A308D}, {}, {0xBFFC, 0xEA72045B9911B238}, "band 7: blue"},
    {Op::Sine, {0x4001, 0xBAC550B4F9FAAE58}, {}, {0xBFFD, 0xDD221294D523112D}, "band 8: red"},
    {Op::Sine, {0x3FFF, 0xD2EAFBCE397E08D4}, {}, {0x3FFE, 0xFF3DD0C3D437BB52}, "band 8: green"},
    {Op::Sine, {0x4000, 0xEF800FA8885A308D}, {}, {0xBFFE, 0x90ACC77969A632BD}, "band 8: blue"},
    {Op::Sine, {0x4001, 0xC6991234F9FAAE58}, {}, {0xBFFB, 0x9D8A39E5DB1F55A5}, "band 9: red"},
    {Op::Sine, {0x4000, 0x811D00E71CBF046B}, {}, {0x3FFE, 0xE6E44F9DAE5DF45C}, "band 9: green"},
    {Op::Sine, {0x4001, 0x8393C954442D1847}, {}, {0xBFFE, 0xD3330860F2FA09AC}, "band 9: blue"},
    {Op::Sine, {0x4001, 0xD26CD3B4F9FAAE58}, {}, {0x3FFD, 0x93AEAA16249A5776}, "band 10: red"},
    {Op::Sine, {0x4000, 0x98C483E71CBF046B}, {}, {0x3FFE, 0xAF5BE726F1B2E2A2}, "band 10: green"},
    {Op::Sine, {0x4001, 0x8F678AD4442D1847}, {}, {0xBFFE, 0xF9333C3204000E62}, "band 10: blue"},
    {Op::Sine, {0x4001, 0xDE409534F9FAAE58}, {}, {0x3FFE, 0x9D66F17F040D15C9}, "band 11: red"},
    {Op::Sine, {0x4000, 0xB06C06E71CBF046B}, {}, {0x3FFD, 0xC04930FA751A7DC1}, "band 11: green"},
    {Op::Sine, {0x4001, 0x9B3B4C54442D1847}, {}, {0xBFFE, 0xFD8B89FC3E9A54AE}, "band 11: blue"},
    {Op::Sine, {0x4001, 0xEA145734F9FAAE58}, {}, {0x3FFE, 0xDBB4820FC7B770A4}, "band 12: red"},
    {Op::Sine, {0x4000, 0xC8138AE71CBF046B}, {}, {0x3FF8, 0xFC4D2D71D0C1C0DC}, "band 12: green"},
    {Op::Sine, {0x4001, 0xA70F0E54442D1847}, {}, {0xBFFE, 0xDFA5B6C58EFA77AA}, "band 12: blue"},
    {Op::Sine, {0x4001, 0xF5E81834F9FAAE58}, {}, {0x3FFE, 0xFC55ED372AD16E69}, "band 13: red"},
    {Op::Sine, {0x4000, 0xDFBB0CE71CBF046B}, {}, {0xBFFD, 0xB194E83810D16E38}, "band 13: green"},
    {Op::Sine, {0x4001, 0xB2E2CF54442D1847}, {}, {0xBFFE, 0xA38B791B2268B74F}, "band 13: blue"},
    {Op::Sine, {0x4002, 0x80DDED1A7CFD572C}, {}, {0x3FFE, 0xFAE30B2C97BA5F78}, "band 14: red"},
    {Op::Sine, {0x4000, 0xF76290E71CBF046B}, {}, {0xBFFE, 0xA9884464032030A3}, "band 14: green"},
    {Op::Sine, {0x4001, 0xBEB69154442D1847}, {}, {0xBFFD, 0xA2B58D9129345DA8}, "band 14: blue"},
    {Op::Sine, {0x4002, 0x86C7CD9A7CFD572C}, {}, {0x3FFE, 0xD78DF3267EB74043}, "band 15: red"},
    {Op::Sine, {0x4001, 0x878509738E5F8236}, {}, {0xBFFE, 0xE3609D041B6FF532}, "band 15: green"},
    {Op::Sine, {0x4001, 0xCA8A5254442D1847}, {}, {0x3FFA, 0xBD2A9DD9CB8B4EF3}, "band 15: blue"},
    {Op::Sine, {0x4002, 0x8CB1AE9A7CFD572C}, {}, {0x3FFE, 0x971C36A2676E515D}, "band 16: red"},
    {Op::Sine, {0x4001, 0x9358CB738E5F8236}, {}, {0xBFFE, 0xFE8394179DAB8638}, "band 16: green"},
    {Op::Sine, {0x4001, 0xD65E1454442D1847}, {}, {0x3FFD, 0xCECEBAEA6C7A69BD}, "band 16: blue"},
    {Op::Cosine, {0x3FF2, 0xFFFFFF0000000000}, {}, {0x3FFE, 0xFFFFFF8000010AAB}, "light angle 0x1.fffffep-13"},
    {Op::Sine, {0x3FF2, 0xFFFFFF0000000000}, {}, {0x3FF2, 0xFFFFFED55555D777}, "light angle 0x1.fffffep-13"},
    {Op::Cosine, {0x3FF3, 0x8000000000000000}, {}, {0x3FFE, 0xFFFFFF8000000AAB}, "light angle 0x1p-12"},
    {Op::Sine, {0x3FF3, 0x8000000000000000}, {}, {0x3FF2, 0xFFFFFFD555555777}, "light angle 0x1p-12"},
    {Op::Cosine, {0x3FF3, 0x8000010000000000}, {}, {0x3FFE, 0xFFFFFF7FFFFE0AAB}, "light angle 0x1.000002p-12"},
    {Op::Sine, {0x3FF3, 0x8000010000000000}, {}, {0x3FF3, 0x800000EAAAAA2BBC}, "light angle 0x1.000002p-12"},
    {Op::Cosine, {0x3FF3, 0xDDB3D70000000000}, {}, {0x3FFE, 0xFFFFFE8000014743}, "light angle 0x1.bb67aep-12"},
    {Op::Sine, {0x3FF3, 0xDDB3D70000000000}, {}, {0x3FF3, 0xDDB3D6912614D363}, "light angle 0x1.bb67aep-12"},
    {Op::Cosine, {0x3FF3, 0xE897680000000000}, {}, {0x3FFE, 0xFFFFFE595A745C97}, "light angle 0x1.d12edp-12"},
    {Op::Sine, {0x3FF3, 0xE897680000000000}, {}, {0x3FF3, 0xE89767800000A5AD}, "light angle 0x1.d12edp-12"},
    {Op::Cosine, {0x3FF3, 0xE897690000000000}, {}, {0x3FFE, 0xFFFFFE595A70BA3A}, "light angle 0x1.d12ed2p-12"},
    {Op::Sine, {0x3FF3, 0xE897690000000000}, {}, {0x3FF3, 0xE897687FFFFEFF08}, "light angle 0x1.d12ed2p-12"},
    {Op::Cosine, {0x3FF4, 0x8F1BBD0000000000}, {}, {0x3FFE, 0xFFFFFD7FFFFFCF5E}, "light angle 0x1.1e377ap-11"},
    {Op::Sine, {0x3FF4, 0x8F1BBD0000000000}, {}, {0x3FF4, 0x8F1BBC88BE37B865}, "light angle 0x1.1e377ap-11"},
    {Op::Cosine, {0x3FF4, 0x9285FF0000000000}, {}, {0x3FFE, 0xFFFFFD6117192D6C}, "light angle 0x1.250bfep-11"},
    {Op::Sine, {0x3FF4, 0x9285FF0000000000}, {}, {0x3FF4, 0x9285FE80000044F8}, "light angle 0x1.250bfep-11"},
    {Op::Cosine, {0x3FF4, 0xD352C70000000000}, {}, {0x3FFE, 0xFFFFFA8C738E833B}, "light angle 0x1.a6a58ep-11"},
    {Op::Sine, {0x3FF4, 0xD352C70000000000}, {}, {0x3FF4, 0xD352C57FFFFF01A8}, "light angle 0x1.a6a58ep-11"},
    {Op::Cosine, {0x3FF4, 0xD443950000000000}, {}, {0x3FFE, 0xFFFFFA8000001005}, "light angle 0x1.a8872ap-11"},
    {Op::Sine, {0x3FF4, 0xD443950000000000}, {}, {0x3FF4, 0xD443937AD96E4B12}, "light angle 0x1.a8872ap-11"},
    {Op::Cosine, {0x3FF4, 0xFA8D310000000000}, {}, {0x3FFE, 0xFFFFF8563F7D3169}, "light angle 0x1.f51a62p-11"},
    {Op::Sine, {0x3FF4, 0xFA8D310000000000}, {}, {0x3FF4, 0xFA8D2E800001F7D4}, "light angle 0x1.f51a62p-11"},
    {Op::Cosine, {0x3FF5, 0x8520180000000000}, {}, {0x3FFE, 0xFFFFF758B46DBABA}, "light angle 0x1.0a403p-10"},
    {Op::Sine, {0x3FF5, 0x8520180000000000}, {}, {0x3FF5, 0x8520168000006D5A}, "light angle 0x1.0a403p-10"},
    {Op::Cosine, {0x3FF5, 0xAC53460000000000}, {}, {0x3FFE, 0xFFFFF17FFFFE3BC7}, "light angle 0x1.58a68cp-10"},
    {Op::Sine, {0x3FF5, 0xAC53460000000000}, {}, {0x3FF5, 0xAC5342BF182A200E}, "light angle 0x1.58a68cp-10"},
    {Op::Cosine, {0x3FF5, 0xB092370000000000}, {}, {0x3FFE, 0xFFFFF0C6D4424702}, "light angle 0x1.61246ep-10"},
    {Op::Sine, {0x3FF5, 0xB092370000000000}, {}, {0x3FF5, 0xB09233800000E4BC}, "light angle 0x1.61246ep-10"},
    {Op::Cosine, {0x3FF5, 0xB7D3760000000000}, {}, {0x3FFE, 0xFFFFEF80000168B4}, "light angle 0x1.6fa6ecp-10"},
    {Op::Sine, {0x3FF5, 0xB7D3760000000000}, {}, {0x3FF5, 0xB7D3720CF4F2FE30}, "light angle 0x1.6fa6ecp-10"},
    {Op::Cosine, {0x3FF5, 0xE8F6AB0000000000}, {}, {0x3FFE, 0xFFFFE580000167E7}, "light angle 0x1.d1ed56p-10"},
    {Op::Sine, {0x3FF5, 0xE8F6AB0000000000}, {}, {0x3FF5, 0xE8F6A2F627B66450}, "light angle 0x1.d1ed56p-10"},
    {Op::Cosine, {0x3FF6, 0xC1FD610000000000}, {}, {0x3FFE, 0xFFFFB67FFFFEF0E5}, "light angle 0x1.83fac2p-9"},
    {Op::Sine, {0x3FF6, 0xC1FD610000000000}, {}, {0x3FF6, 0xC1FD4E6F3FDC4307}, "light angle 0x1.83fac2p-9"},
    {Op::Cosine, {0x3FF6, 0xC34E120000000000}, {}, {0x3FFE, 0xFFFFB57FFFFF8E50}, "light angle 0x1.869c24p-9"},
    {Op::Sine, {0x3FF6, 0xC34E120000000000}, {}, {0x3FF6, 0xC34DFF0DECE2CA5E}, "light angle 0x1.869c24p-9"},
    {Op::Cosine, {0x3FF6, 0xE9832F0000000000}, {}, {0x3FFE, 0xFFFF957FFFFECF81}, "light angle 0x1.d3065ep-9"},
    {Op::Sine, {0x3FF6, 0xE9832F0000000000}, {}, {0x3FF6, 0xE9830E9E4E153A85}, "light angle 0x1.d3065ep-9"},
    {Op::Cosine, {0x3FF6, 0xEE7F510000000000}, {}, {0x3FFE, 0xFFFF90E78B124E68}, "light angle 0x1.dcfea2p-9"},
    {Op::Sine, {0x3FF6, 0xEE7F510000000000}, {}, {0x3FF6, 0xEE7F2E8000013CDE}, "light angle 0x1.dcfea2p-9"},
    {Op::Cosine, {0x3FF7, 0x986BAD0000000000}, {}, {0x3FFE, 0xFFFF4A7FFFFE3E3C}, "light angle 0x1.30d75ap-8"},
    {Op::Sine, {0x3FF7, 0x986BAD0000000000}, {}, {0x3FF7, 0x986B88FA8BE94AF2}, "light angle 0x1.30d75ap-8"},
    {Op::Cosine, {0x3FF7, 0xF2BDFB0000000000}, {}, {0x3FFE, 0xFFFE33A912E5DA3B}, "light angle 0x1.e57bf6p-8"},
    {Op::Sine, {0x3FF7, 0xF2BDFB0000000000}, {}, {0x3FF7, 0xF2BD698000010547}, "light angle 0x1.e57bf6p-8"},
    {Op::Cosine, {0x3FF8, 0x907FE60000000000}, {}, {0x3FFE, 0xFFFD738000000747}, "light angle 0x1.20ffccp-7"},
    {Op::Sine, {0x3FF8, 0x907FE60000000000}, {}, {0x3FF8, 0x907F6B3B413A89D6}, "light angle 0x1.20ffccp-7"},
    {Op::Cosine, {0x3FF8, 0xD6AA1E0000000000}, {}, {0x3FFE, 0xFFFA5FFE6C6C01AB}, "light angle 0x1.ad543cp-7"},
    {Op::Sine, {0x3FF8, 0xD6AA1E0000000000}, {}, {0x3FF8, 0xD6A88B8000014CC1}, "light angle 0x1.ad543cp-7"},
    {Op::Cosine, {0x3FF8, 0xE2EDA40000000000}, {}, {0x3FFE, 0xFFF9B6C304BA7146}, "light angle 0x1.c5db48p-7"},
    {Op::Sine, {0x3FF8, 0xE2EDA40000000000}, {}, {0x3FF8, 0xE2EBC87FFFFE9C8E}, "light angle 0x1.c5db48p-7"},
    {Op::Cosine, {0x3FF8, 0xE424640000000000}, {}, {0x3FFE, 0xFFF9A57FFFFE385F}, "light angle 0x1.c848c8p-7"},
    {Op::Sine, {0x3FF8, 0xE424640000000000}, {}, {0x3FF8, 0xE42280D4218E0D6B}, "light angle 0x1.c848c8p-7"},
    {Op::Cosine, {0x3FF8, 0xF973260000000000}, {}, {0x3FFE, 0xFFF8677FFFFE37DA}, "light angle 0x1.f2e64cp-7"},
    {Op::Sine, {0x3FF8, 0xF973260000000000}, {}, {0x3FF8, 0xF970AE69B4CA0E29}, "light angle 0x1.f2e64cp-7"},
    {Op::Cosine, {0x3FF9, 0xA025C60000000000}, {}, {0x3FFE, 0xFFF37A3280DA7D4D}, "light angle 0x1.404b8cp-6"},
    {Op::Sine, {0x3FF9, 0xA025C60000000000}, {}, {0x3FF9, 0xA02329800000CABE}, "light angle 0x1.404b8cp-6"},
    {Op::Cosine, {0x3FF9, 0xFCFBFF0000000000}, {}, {0x3FFE, 0xFFE0C0800000AA2F}, "light angle 0x1.f9f7fep-6"},
    {Op::Sine, {0x3FF9, 0xFCFBFF0000000000}, {}, {0x3FF9, 0xFCF1B3D3C25E2BFF}, "light angle 0x1.f9f7fep-6"},
    {Op::Cosine, {0x3FFA, 0x8650EA0000000000}, {}, {0x3FFE, 0xFFDCC467A64E92BD}, "light angle 0x1.0ca1d4p-5"},
    {Op::Sine, {0x3FFA, 0x8650EA0000000000}, {}, {0x3FFA, 0x864AC07FFFFFC2A4}, "light angle 0x1.0ca1d4p-5"},
    {Op::Cosine, {0x3FFA, 0xD8A0EA0000000000}, {}, {0x3FFE, 0xFFA45D8000009E02}, "light angle 0x1.b141d4p-5"},
    {Op::Sine, {0x3FFA, 0xD8A0EA0000000000}, {}, {0x3FFA, 0xD887107AF0786B92}, "light angle 0x1.b141d4p-5"},
    {Op::Cosine, {0x3FFB, 0xAC4FC00000000000}, {}, {0x3FFE, 0xFF182C800000792D}, "light angle 0x1.589f8p-4"},
    {Op::Sine, {0x3FFB, 0xAC4FC00000000000}, {}, {0x3FFB, 0xAC1BB96ABCF15C35}, "light angle 0x1.589f8p-4"},
    {Op::Cosine, {0x3FFB, 0xCF55970000000000}, {}, {0x3FFE, 0xFEB0725A0C0F39FB}, "light angle 0x1.9eab2ep-4"},
    {Op::Sine, {0x3FFB, 0xCF55970000000000}, {}, {0x3FFB, 0xCEFAF880000017A6}, "light angle 0x1.9eab2ep-4"},
    {Op::Cosine, {0x3FFB, 0xD00F5D0000000000}, {}, {0x3FFE, 0xFEAE187FFFFE3791}, "light angle 0x1.a01ebap-4"},
    {Op::Sine, {0x3FFB, 0xD00F5D0000000000}, {}, {0x3FFB, 0xCFB3CA24DBED03E2}, "light angle 0x1.a01ebap-4"},
    {Op::Cosine, {0x3FFB, 0xD22A0A0000000000}, {}, {0x3FFE, 0xFEA73B7FFFFED21E}, "light angle 0x1.a45414p-4"},
    {Op::Sine, {0x3FFB, 0xD22A0A0000000000}, {}, {0x3FFB, 0xD1CBA8EA8BB18F5B}, "light angle 0x1.a45414p-4"},
    {Op::Cosine, {0x3FFB, 0xE26FD00000000000}, {}, {0x3FFE, 0xFE6FD53454CBD59C}, "light angle 0x1.c4dfap-4"},
    {Op::Sine, {0x3FFB, 0xE26FD00000000000}, {}, {0x3FFB, 0xE1F9C77FFFFF3A62}, "light angle 0x1.c4dfap-4"},
    {Op::Cosine, {0x3FFC, 0x8E41990000000000}, {}, {0x3FFE, 0xFD889D8000013C31}, "light angle 0x1.1c8332p-3"},
    {Op::Sine, {0x3FFC, 0x8E41990000000000}, {}, {0x3FFC, 0x8DCC92407AAE0C77}, "light angle 0x1.1c8332p-3"},
    {Op::Cosine, {0x3FFC, 0xDFA70E0000000000}, {}, {0x3FFE, 0xF9EB107FFFFFC307}, "light angle 0x1.bf4e1cp-3"},
    {Op::Sine, {0x3FFC, 0xDFA70E0000000000}, {}, {0x3FFC, 0xDDE0EE3F63D34C44}, "light angle 0x1.bf4e1cp-3"},
    {Op::Cosine, {0x3FFD, 0xA0E6EF0000000000}, {}, {0x3FFE, 0xF3765C7FFFFF4C2A}, "light angle 0x1.41cddep-2"},
    {Op::Sine, {0x3FFD, 0xA0E6EF0000000000}, {}, {0x3FFD, 0x9E44446FC2F7413A}, "light angle 0x1.41cddep-2"},
    {Op::Cosine, {0x3FFD, 0xB00D620000000000}, {}, {0x3FFE, 0xF103B8E7963F9A60}, "light angle 0x1.601ac4p-2"},
    {Op::Sine, {0x3FFD, 0xB00D620000000000}, {}, {0x3FFD, 0xAC9A7E8000014D4F}, "light angle 0x1.601ac4p-2"},
    {Op::Cosine, {0x3FFD, 0xF320010000000000}, {}, {0x3FFE, 0xE3AD13A4E96C34DA}, "light angle 0x1.e64002p-2"},
    {Op::Sine, {0x3FFD, 0xF320010000000000}, {}, {0x3FFD, 0xEA173180000059FA}, "light angle 0x1.e64002p-2"},
    {Op::Cosine, {0x3FFD, 0xF3830F0000000000}, {}, {0x3FFE, 0xE3966A70EB63C2A4}, "light angle 0x1.e7061ep-2"},
    {Op::Sine, {0x3FFD, 0xF3830F0000000000}, {}, {0x3FFD, 0xEA6F457FFFFFECB8}, "light angle 0x1.e7061ep-2"},
    {Op::Cosine, {0x3FFD, 0xF634050000000000}, {}, {0x3FFE, 0xE2F7E18000011CE7}, "light angle 0x1.ec680ap-2"},
    {Op::Sine, {0x3FFD, 0xF634050000000000}, {}, {0x3FFD, 0xECD2EF78B5E71576}, "light angle 0x1.ec680ap-2"},
    {Op::Cosine, {0x3FFD, 0xFEC12E0000000000}, {}, {0x3FFE, 0xE0F581800000CA10}, "light angle 0x1.fd825cp-2"},
    {Op::Sine, {0x3FFD, 0xFEC12E0000000000}, {}, {0x3FFD, 0xF45F4994E0AE667C}, "light angle 0x1.fd825cp-2"},
    {Op::Cosine, {0x3FFE, 0xA2061D0000000000}, {}, {0x3FFE, 0xCE6A798000011325}, "light angle 0x1.440c3ap-1"},
    {Op::Sine, {0x3FFE, 0xA2061D0000000000}, {}, {0x3FFE, 0x976BE728C7A33066}, "light angle 0x1.440c3ap-1"},
    {Op::Cosine, {0x3FFF, 0x8626A50000000000}, {}, {0x3FFD, 0xFF9EB87FFFFF8768}, "light angle 0x1.0c4d4ap+0"},
    {Op::Sine, {0x3FFF, 0x8626A50000000000}, {}, {0x3FFE, 0xDDCFE52BE28A0148}, "light angle 0x1.0c4d4ap+0"},
    {Op::Cosine, {0x3FFF, 0x86B3D20000000000}, {}, {0x3FFD, 0xFDB4D36E289DE5D3}, "light angle 0x1.0d67a4p+0"},
    {Op::Sine, {0x3FFF, 0x86B3D20000000000}, {}, {0x3FFE, 0xDE5C557FFFFEB4E9}, "light angle 0x1.0d67a4p+0"},
    {Op::Cosine, {0x3FFF, 0xA0FA4E0000000000}, {}, {0x3FFD, 0x9DBA984E2385318E}, "light angle 0x1.41f49cp+0"},
    {Op::Sine, {0x3FFF, 0xA0FA4E0000000000}, {}, {0x3FFE, 0xF38CB17FFFFF9F83}, "light angle 0x1.41f49cp+0"},
    {Op::Cosine, {0x3FFF, 0xAA26720000000000}, {}, {0x3FFC, 0xF4E5B37FFFFFB073}, "light angle 0x1.544ce4p+0"},
    {Op::Sine, {0x3FFF, 0xAA26720000000000}, {}, {0x3FFE, 0xF892327295520FA3}, "light angle 0x1.544ce4p+0"},
    {Op::Cosine, {0x3FFF, 0xDB3C0E0000000000}, {}, {0xBFFC, 0x90E4B37FFFFFB5DA}, "light angle 0x1.b6781cp+0"},
    {Op::Sine, {0x3FFF, 0xDB3C0E0000000000}, {}, {0x3FFE, 0xFD6C9E1D7144F8D7}, "light angle 0x1.b6781cp+0"},
    {Op::Cosine, {0x4000, 0x90A4BF0000000000}, {}, {0xBFFE, 0xA2CEA2800000495A}, "light angle 0x1.21497ep+1"},
    {Op::Sine, {0x4000, 0x90A4BF0000000000}, {}, {0x3FFE, 0xC58F470E0B546CB8}, "light angle 0x1.21497ep+1"},
    {Op::Cosine, {0x4000, 0x9F21000000000000}, {}, {0xBFFE, 0xCAFD1069187EFCF4}, "light angle 0x1.3e42p+1"},
    {Op::Sine, {0x4000, 0x9F21000000000000}, {}, {0x3FFE, 0x9BFC6F7FFFFFB0E5}, "light angle 0x1.3e42p+1"},
    {Op::Cosine, {0x4000, 0xA59F7C0000000000}, {}, {0xBFFE, 0xD9BEC47FFFFF8645}, "light angle 0x1.4b3ef8p+1"},
    {Op::Sine, {0x4000, 0xA59F7C0000000000}, {}, {0x3FFE, 0x869F2F80A8A2F2B6}, "light angle 0x1.4b3ef8p+1"},
};
// clang-format on

TEST(ExtendedResults, EveryOperationGivesTheTablesBits) {
  // EXPECT_TRUE lets the loop go on after a failure, so one run shows every row that differs. The
  // pattern of failing rows helps: ties alone point to rounding, while rows across many operations
  // point to the double arithmetic underneath or to the conversions to and from Pattern.
  for (const Row &row : Table) {
    const Pattern got = Ours(row.Operation, row.A, row.B);
    EXPECT_TRUE(Same(row.Operation, got, row.Expected))
        << row.What << ": " << Text(got) << ", not " << Text(row.Expected);
  }
}

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64

// Lays the Pattern out as the x87 stores it in memory: eight bytes of significand, then two of
// sign and exponent, low byte first. The guard above admits only x86 targets whose long double has
// a 64-bit significand; elsewhere this layout would not be that of the type.
long double ToX87(const Pattern &p) {
  // A long double takes 12 or 16 bytes but the format fills only ten. Zeroing the rest means the
  // copy into x below reads no uninitialised bytes.
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &p.Bits, 8);
  std::memcpy(bytes + 8, &p.Top, 2);
  long double x = 0;
  std::memcpy(&x, bytes, sizeof x);
  return x;
}

// The reverse of ToX87. A float or double passed in is first widened to long double, which is
// exact for finite values, and the cases for conversions in rely on that.
Pattern FromX87(long double x) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &x, sizeof x);
  Pattern p{};
  // Only the first ten bytes are taken. Those after them are padding with no defined content, so
  // comparing them could fail for equal values.
  std::memcpy(&p.Bits, bytes, 8);
  std::memcpy(&p.Top, bytes + 8, 2);
  return p;
}

// The x87's own conversion, cut toward zero, giving -2^63 for what no
// 64-bit integer holds.
std::int64_t TruncateOnX87(long double x) {
  // An assembler instruction stands in for a C++ cast because the cast is undefined when the value
  // does not fit, and the table has rows for just that: 2^63, 2^64, infinity and a NaN.
  std::int64_t n = 0;
  // The instruction cuts toward zero whatever rounding mode is set, stores 64 bits and pops the
  // x87 stack. "t" places x on top of that stack, and the "st" clobber tells the compiler that the
  // register has been popped; without it the compiler would lose track of the stack. The processor
  // must support SSE3.
  asm("fisttpll %0" : "=m"(n) : "t"(x) : "st");
  return n;
}

// Gives the hardware's result for the same row, or nothing where the x87 is not a reference. The
// arithmetic relies on the x87's usual state, 64-bit precision and rounding to nearest even;
// another precision or rounding mode would change the results.
std::optional<Pattern> OnX87(Op op, const Pattern &pa, const Pattern &pb) {
  // As in Ours, the raw operands of the conversions in are copied here too but not used as long
  // doubles.
  const long double a = ToX87(pa);
  const long double b = ToX87(pb);
  switch (op) {
    case Op::Sum:
      return FromX87(a + b);
    case Op::Difference:
      return FromX87(a - b);
    case Op::Product:
      return FromX87(a * b);
    case Op::Quotient:
      return FromX87(a / b);
    case Op::Root:
      return FromX87(__builtin_sqrtl(a));
    case Op::Negation:
      return FromX87(-a);
    case Op::Less:
      return Pattern{0, a < b ? 1U : 0U};
    case Op::Equal:
      return Pattern{0, a == b ? 1U : 0U};
    case Op::ToFloat:
      // The conversion goes straight from extended to float, so it rounds once. By way of a
      // double, 1 + 2^-24 + 2^-63 would first lose its last bit and become the exact float tie 1 +
      // 2^-24, which then goes to 1; the row expects 0x3F800001, the float above.
      return Pattern{0, std::bit_cast<std::uint32_t>(static_cast<float>(a))};
    case Op::ToDouble:
      return Pattern{0, std::bit_cast<std::uint64_t>(static_cast<double>(a))};
    case Op::Truncate:
      return Pattern{0, static_cast<std::uint64_t>(TruncateOnX87(a))};
    case Op::RoundHalfEven:
      // Rounds by the current mode, which by default is to nearest even, so 2.5 gives 2 and 3.5
      // gives 4.
      return Pattern{0, static_cast<std::uint64_t>(__builtin_llrintl(a))};
    case Op::FromFloat:
      return FromX87(std::bit_cast<float>(static_cast<std::uint32_t>(pa.Bits)));
    case Op::FromDouble:
      return FromX87(std::bit_cast<double>(pa.Bits));
    case Op::FromInteger:
      // Exact for every 64-bit integer: 2^63 - 1 has 63 significant bits, so they move up one
      // place to 0xFFFFFFFFFFFFFFFE.
      return FromX87(static_cast<long double>(static_cast<std::int64_t>(pa.Bits)));
    case Op::WordFraction:
      // The divisor is 2^32 - 1, written as a long double so that the quotient is formed and
      // rounded in extended precision. Both operands are exact, so the only rounding is the
      // division's.
      return FromX87(static_cast<long double>(static_cast<std::uint32_t>(pa.Bits)) / 4294967295.0L);
    case Op::Sine:
    case Op::Cosine:
      // No result here means no comparison: the table's sines and cosines may differ from the
      // x87's in the last place, so an exact match would fail for good values.
      return std::nullopt;
  }
  return std::nullopt;
}

// Checks the Expected column and does not call Ours. If a row fails here, the table disagrees with
// the hardware or the x87 is not in its usual state; if it fails only in the test above, the fault
// lies on the side of ExtendedReal or its conversions. A new row should be able to pass both where
// both apply.
TEST(ExtendedResultsAgainstX87, TheTableHoldsTheX87sResults) {
  for (const Row &row : Table) {
    // An empty result skips the row, so the Sine and Cosine rows pass through here without being
    // checked.
    if (const std::optional<Pattern> x87 = OnX87(row.Operation, row.A, row.B)) {
      EXPECT_TRUE(Same(row.Operation, *x87, row.Expected))
          << row.What << ": the x87 gives " << Text(*x87) << ", not " << Text(row.Expected);
    }
  }
}

#endif

}  // namespace
