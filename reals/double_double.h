// Pairs of doubles whose sum holds about 106 significant bits, from IEEE
// double + - * / alone (no fused multiply-add: the build forbids contraction).
#pragma once

namespace double_double {

struct Pair {
  double Hi;
  double Lo;
};

// a + b exactly, as the rounded sum and its error.
inline Pair TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// a x b exactly (Dekker): each factor split into halves of 26 bits.
inline Pair TwoProduct(double a, double b) {
  constexpr double Splitter = 134217729.0;  // 2^27 + 1
  const double ca = Splitter * a;
  const double ah = ca - (ca - a);
  const double al = a - ah;
  const double cb = Splitter * b;
  const double bh = cb - (cb - b);
  const double bl = b - bh;
  const double p = a * b;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline Pair Add(Pair a, Pair b) {
  const Pair s = TwoSum(a.Hi, b.Hi);
  const Pair t = TwoSum(a.Lo, b.Lo);
  Pair u = TwoSum(s.Hi, s.Lo + t.Hi);
  return TwoSum(u.Hi, u.Lo + t.Lo);
}

inline Pair Negate(Pair a) { return {-a.Hi, -a.Lo}; }

inline Pair Multiply(Pair a, Pair b) {
  const Pair p = TwoProduct(a.Hi, b.Hi);
  return TwoSum(p.Hi, p.Lo + (a.Hi * b.Lo + a.Lo * b.Hi));
}

inline Pair Divide(Pair a, double b) {
  const double q = a.Hi / b;
  const Pair p = TwoProduct(q, b);
  const double rest = ((a.Hi - p.Hi) - p.Lo + a.Lo) / b;
  return TwoSum(q, rest);
}

}  // namespace double_double
