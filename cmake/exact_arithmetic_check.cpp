// Built and run when the build is configured, with the build's own compile
// and link flags: does float and double arithmetic still give the one
// picture? Each failure names what changes it; the exit status is how many.
#include <cfloat>
#include <cstdio>

int main() {
  int failures = 0;
  // Each result rounded to its own type, not kept wider.
  if (FLT_EVAL_METHOD != 0) {
    std::puts(
        "float and double arithmetic is evaluated wider than its type (FLT_EVAL_METHOD "
        "is not 0): on 32-bit x86, build with -msse2 -mfpmath=sse");
    ++failures;
  }
  // A subnormal result survives: nothing in the process (crtfastmath.o, which
  // -Ofast or -ffast-math link in) flushes it, or its operand, to zero.
  volatile float tiny = 0x1p-140F;
  volatile float scale = 0x1p-5F;
  if (tiny * scale == 0.0F || tiny / (1 / scale) != 0x1p-145F) {
    std::puts(
        "subnormal floats are flushed to zero in the whole process: crtfastmath.o was "
        "linked in (by -Ofast, -ffast-math or -funsafe-math-optimizations at link time)");
    ++failures;
  }
  // A product and a sum rounded one after the other, never fused into one
  // multiply-add: (1 + 2^-30)(1 - 2^-30) is 1 - 2^-60, rounded to 1.
  volatile double a = 1 + 0x1p-30;
  volatile double b = 1 - 0x1p-30;
  volatile double c = -1;
  if (a * b + c != 0.0) {
    std::puts(
        "a product and a sum were contracted into one fused multiply-add "
        "(-ffp-contract=fast)");
    ++failures;
  }
  return failures;
}
