/*
 * Measures the MMath functions in units in the last place (ulp) against the C library, in both
 * double and float. A function and an argument go through ours and reference, and ulps turns the
 * two results into one error, which most tests hold to at most 2. Arguments come from a table of
 * hard cases and from pseudo-random sweeps with fixed seeds, so a run can be repeated exactly.
 * Special values are checked one by one, and stored bit patterns pin the exact results.
 */
#include "foundation/math/Transcendental.h"
#include "foundation/FloatBits.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// The references are the C library's long double functions: 11 bits more
// than a double, so an error of a fraction of an ulp still shows.

namespace {

// The values index NAMES, so both lists must keep the same order. sincos has two entries because
// it yields two results, each judged under its own name.
enum Fn { SIN, COS, TAN, ASIN, ACOS, ATAN, LOG, LOG10, CBRT, SINCOS_S, SINCOS_C };
const char* const NAMES[] = {"sin", "cos",   "tan",  "asin",     "acos",    "atan",
                             "log", "log10", "cbrt", "sincos s", "sincos c"};

// Calls the double overloads. The float twin below has the same body, but its argument type
// selects the float functions, so the two cannot be merged by converting the result.
double ours(Fn f, double x) {
    double s, c;
    switch (f) {
    case SIN:
        return MMath::sin(x);
    case COS:
        return MMath::cos(x);
    case TAN:
        return MMath::tan(x);
    case ASIN:
        return MMath::asin(x);
    case ACOS:
        return MMath::acos(x);
    case ATAN:
        return MMath::atan(x);
    case LOG:
        return MMath::log(x);
    case LOG10:
        return MMath::log10(x);
    case CBRT:
        return MMath::cbrt(x);
    case SINCOS_S:
        MMath::sincos(x, &s, &c);
        return s;
    case SINCOS_C:
        MMath::sincos(x, &s, &c);
        return c;
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return 0;
}

// x must stay a float up to the call; widened to double it would select the other overload and
// leave the float code untested.
float ours(Fn f, float x) {
    float s, c;
    switch (f) {
    case SIN:
        return MMath::sin(x);
    case COS:
        return MMath::cos(x);
    case TAN:
        return MMath::tan(x);
    case ASIN:
        return MMath::asin(x);
    case ACOS:
        return MMath::acos(x);
    case ATAN:
        return MMath::atan(x);
    case LOG:
        return MMath::log(x);
    case LOG10:
        return MMath::log10(x);
    case CBRT:
        return MMath::cbrt(x);
    case SINCOS_S:
        MMath::sincos(x, &s, &c);
        return s;
    case SINCOS_C:
        MMath::sincos(x, &s, &c);
        return c;
    }
    return 0;
}

// Both halves of sincos share the references of sin and cos. Doubles and floats widen to long
// double exactly, so the reference sees the very argument the tested function got.
long double reference(Fn f, long double x) {
    switch (f) {
    case SIN:
    case SINCOS_S:
        return sinl(x);
    case COS:
    case SINCOS_C:
        return cosl(x);
    case TAN:
        return tanl(x);
    case ASIN:
        return asinl(x);
    case ACOS:
        return acosl(x);
    case ATAN:
        return atanl(x);
    case LOG:
        return logl(x);
    case LOG10:
        return log10l(x);
    case CBRT:
        return cbrtl(x);
    }
    return 0;
}

// |got - want| in units in the last place of want, for a format of digits
// bits and smallest exponent minExp.
double ulps(long double got, long double want, int digits, int minExp) {
    // NaN compares unequal to everything, so it needs its own test before any arithmetic. 1e30
    // stands for an error that no bound here accepts.
    if (std::isnan(want))
        return std::isnan(got) ? 0 : 1e30;
    // Infinities must match in sign too. Subtracting two equal ones would give NaN instead of an
    // error of 0.
    if (std::isinf(want) || std::isinf(got))
        return got == want ? 0 : 1e30;
    int e;
    // frexpl scales the mantissa into [0.5, 1), so 1.0 gives e = 1 and, with 53 digits, an ulp of
    // 2^(1 - 53) = 2^-52. The lower limit minExp keeps the ulp at the fixed spacing of subnormal
    // numbers, where precision no longer follows the exponent.
    frexpl(fabsl(want), &e);
    const long double ulp = ldexpl(1.0L, std::max(e - digits, minExp));
    return double(fabsl(got - want) / ulp);
}

// A double has 53 significant bits and its smallest subnormal is 2^-1074; for a float these are 24
// and 2^-149.
double ulpsD(double got, long double want) {
    return ulps(got, want, 53, -1074);
}
double ulpsF(float got, long double want) {
    return ulps(got, want, 24, -149);
}

// DBL_TRUE_MIN is the smallest subnormal, well below DBL_MIN, the smallest normal number. Both
// appear in the table.
const double HUGE_D = DBL_MAX, TINY_D = DBL_TRUE_MIN;

// Arguments where reductions, breakpoints and domain edges are.
const struct Hard {
    // Arguments are mostly hex floats because they name exact neighbours of a breakpoint:
    // 0x1.bffffffffffffp-2 is the double just below 0.4375. Each x is also tried after rounding to
    // float, where such neighbours may fall together.
    Fn f;
    double x;
} HARD[] = {
    // near multiples of pi/2, small and huge
    {SIN, 0x1.921fb54442d18p+0},
    {COS, 0x1.921fb54442d18p+0},
    {TAN, 0x1.921fb54442d18p+0},
    {SIN, 0x1.921fb54442d18p+1},
    {COS, 0x1.921fb54442d18p+1},
    {TAN, 0x1.921fb54442d18p+1},
    {SIN, 0x1.2d97c7f3321d2p+2},
    {COS, 0x1.2d97c7f3321d2p+2},
    {TAN, 0x1.2d97c7f3321d2p+2},
    {SIN, 0x1.921fb54442d18p+19},
    {COS, 0x1.921fb54442d18p+19},
    {SIN, 0x1.921fb54442d18p+20},
    {COS, 0x1.921fb54442d18p+20},
    {SIN, 355.0},
    {COS, 355.0},
    {TAN, 355.0},
    {SIN, 103993.0},
    {COS, 103993.0},
    {SIN, 0x1.921fb6p+0},
    {COS, 0x1.921fb6p+0},
    {SIN, 0x1.921fb6p+1},
    // the double closest to a multiple of pi/2
    {SIN, 0x1.6ac5b262ca1ffp+849},
    {COS, 0x1.6ac5b262ca1ffp+849},
    {TAN, 0x1.6ac5b262ca1ffp+849},
    {SIN, 1e22},
    {COS, 1e22},
    {TAN, 1e22},
    {SIN, 1e300},
    {COS, 1e300},
    {SIN, HUGE_D},
    {COS, HUGE_D},
    {TAN, HUGE_D},
    {SIN, 0x1p1023},
    {COS, 0x1p1023},
    {SINCOS_S, 1e22},
    {SINCOS_C, 1e22},
    {SINCOS_S, 0x1.921fb54442d18p+0},
    {SINCOS_C, 0x1.921fb54442d18p+0},
    {SIN, 0x1.fffffffffffffp-2},
    {COS, 0x1.921fb54442d18p-1},
    {SIN, 0x1.921fb54442d19p-1},
    {TAN, 0x1.921fb54442d18p-1},
    {TAN, 0x1.921fb54442d19p-1},
    // tiny and subnormal
    {SIN, 1e-300},
    {COS, 1e-300},
    {TAN, 1e-300},
    {SIN, TINY_D},
    {TAN, TINY_D},
    {SIN, 0x1p-26},
    {SIN, 0x1.fffffffffffffp-27},
    {COS, 0x1p-27},
    {ASIN, TINY_D},
    {ATAN, TINY_D},
    {ATAN, 0x1p-27},
    {CBRT, TINY_D},
    {CBRT, DBL_MIN},
    {LOG, TINY_D},
    {LOG, DBL_MIN},
    {LOG10, TINY_D},
    {ASIN, 1e-300},
    // the domain edges and breakpoints
    {ASIN, 1.0},
    {ASIN, -1.0},
    {ASIN, 0.5},
    {ASIN, 0x1.0000000000001p-1},
    {ASIN, 0x1.fffffffffffffp-2},
    {ASIN, 0x1.fffffffffffffp-1},
    {ACOS, 1.0},
    {ACOS, -1.0},
    {ACOS, 0.5},
    {ACOS, -0.5},
    {ACOS, 0x1.0000000000001p-1},
    {ACOS, -0x1.0000000000001p-1},
    {ACOS, 0x1.fffffffffffffp-1},
    {ACOS, -0x1.fffffffffffffp-1},
    {ACOS, 0.0},
    {ACOS, 0x1p-58},
    {ATAN, 0.4375},
    {ATAN, 0x1.bffffffffffffp-2},
    {ATAN, 0.6875},
    {ATAN, 0x1.5ffffffffffffp-1},
    {ATAN, 1.0},
    {ATAN, 1.1875},
    {ATAN, 0x1.2ffffffffffffp+0},
    {ATAN, 2.4375},
    {ATAN, 0x1.37fffffffffffp+1},
    {ATAN, 0x1p66},
    {ATAN, 0x1.fffffffffffffp+65},
    {ATAN, HUGE_D},
    {ATAN, -1.0},
    {LOG, 1.0},
    {LOG, 0x1.0000000000001p+0},
    {LOG, 0x1.fffffffffffffp-1},
    {LOG, 0x1.6a09e667f3bcdp+0},
    {LOG, 0x1.6a09e667f3bcep+0},
    {LOG, 0x1.6a09e667f3bccp-1},
    {LOG, 2.0},
    {LOG, HUGE_D},
    {LOG, 0.5},
    {LOG10, 10.0},
    {LOG10, 1000.0},
    {LOG10, 0x1.0000000000001p+0},
    {LOG10, HUGE_D},
    {LOG10, 0.1},
    {CBRT, 1.0},
    {CBRT, 8.0},
    {CBRT, 27.0},
    {CBRT, -2.0},
    {CBRT, HUGE_D},
    {CBRT, 0x1.fffffffffffffp+0},
    {CBRT, 0x1.fffffffffffffp+2},
};

TEST(Transcendental, HardArgumentsWithinTwoUlp) {
    for (const Hard& h : HARD) {
        const long double want = reference(h.f, h.x);
        EXPECT_LE(ulpsD(ours(h.f, h.x), want), 2.0) << NAMES[h.f] << "(" << std::hexfloat << h.x << ")";
        // The float reference is taken at xf, not at h.x, because rounding the argument alone can
        // change the result completely: the sine of the double nearest pi is about 1.2e-16, that
        // of the float nearest pi about -8.7e-8.
        const float xf = float(h.x);
        // Entries such as 1e300 exceed the float range and become infinite; infinities have their
        // own test.
        if (std::isinf(xf))
            continue;
        EXPECT_LE(ulpsF(ours(h.f, xf), reference(h.f, xf)), 2.0)
            << NAMES[h.f] << "f(" << std::hexfloat << xf << ")";
    }
}

// A fixed sequence of arguments over each function's ranges, both signs.
uint64_t next(uint64_t& s) {
    // A xorshift step. A state of 0 would stay 0 for good, so seeds must be nonzero. The state
    // belongs to the caller, which keeps the tests independent of each other and of their order.
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
}

TEST(Transcendental, SweepsWithinTwoUlp) {
    // logScale spreads the arguments evenly over the exponents and needs lo above 0, so the rows
    // starting at 0 are linear. negative adds arguments of the other sign and stays off for the
    // logarithms, which have no real value there.
    const struct Range {
        Fn f;
        double lo, hi;
        bool logScale, negative;
    } ranges[] = {
        {SIN, 1e-9, 8, true, true},      {SIN, 1, 2e6, false, true},
        {SIN, 1e6, 1e300, true, true},   {COS, 1e-9, 8, true, true},
        {COS, 1, 2e6, false, true},      {COS, 1e6, 1e300, true, true},
        {TAN, 1e-9, 8, true, true},      {TAN, 1, 2e6, false, true},
        {TAN, 1e6, 1e300, true, true},   {SINCOS_S, 0, 100, false, true},
        {SINCOS_C, 0, 100, false, true}, {ASIN, 1e-12, 1, true, true},
        {ASIN, 0, 1, false, true},       {ACOS, 1e-12, 1, true, true},
        {ACOS, 0, 1, false, true},       {ATAN, 1e-12, 1e12, true, true},
        {ATAN, 0, 4, false, true},       {LOG, 1e-300, 1e300, true, false},
        {LOG, 0.5, 2, false, false},     {LOG10, 1e-300, 1e300, true, false},
        {LOG10, 0.5, 2, false, false},   {CBRT, 1e-300, 1e300, true, true},
        {CBRT, 0, 10, false, true},
    };
    // One sequence runs on through all rows, so inserting, removing or moving a row changes the
    // arguments of every row after it.
    uint64_t s = 88172645463325252ull;
    for (const Range& r : ranges) {
        double worst = 0, worstF = 0, at = 0, atF = 0;
        for (int i = 0; i < 20000; ++i) {
            // The top 53 bits fill a double's mantissa exactly, giving u in [0, 1) without
            // rounding up to 1.
            const double u = double(next(s) >> 11) * 0x1p-53;
            // On the log scale u = 0.5 gives the geometric middle: for 1e-300 to 1e300 that is 1.
            // A linear draw would almost never reach small arguments.
            double x = r.logScale ? std::exp(std::log(r.lo) + u * (std::log(r.hi) - std::log(r.lo)))
                                  : r.lo + u * (r.hi - r.lo);
            // The sign takes a further draw only when the row allows negatives, so changing that
            // flag also shifts the sequence for what follows.
            if (r.negative && (next(s) & 1))
                x = -x;
            const double e = ulpsD(ours(r.f, x), reference(r.f, x));
            // Only the largest error is kept, with its argument, so a bad range is reported once
            // and not up to 20000 times.
            if (e > worst) {
                worst = e;
                at = x;
            }
            // In the widest ranges xf may turn into infinity or 0. Matching NaN or infinite
            // results then count as an error of 0.
            const float xf = float(x);
            const double ef = ulpsF(ours(r.f, xf), reference(r.f, xf));
            if (ef > worstF) {
                worstF = ef;
                atF = xf;
            }
        }
        EXPECT_LE(worst, 2.0) << NAMES[r.f] << " at " << std::hexfloat << at;
        EXPECT_LE(worstF, 2.0) << NAMES[r.f] << "f at " << std::hexfloat << atF;
    }
}

TEST(Transcendental, Atan2WithinTwoUlp) {
    uint64_t s = 1234567;
    double worst = 0, worstF = 0;
    for (int i = 0; i < 40000; ++i) {
        // The initialisers run from left to right, so u takes the first draw and v the second, and
        // the pairs are the same on each run.
        const double u = double(next(s) >> 11) * 0x1p-53, v = double(next(s) >> 11) * 0x1p-53;
        // magnitudes from 1e-40 to 1e40 apart, every quadrant
        double y = std::exp((u - 0.5) * 92.0), x = std::exp((v - 0.5) * 92.0);
        if (next(s) & 1)
            y = -y;
        if (next(s) & 1)
            x = -x;
        worst = std::max(worst, ulpsD(MMath::atan2(y, x), atan2l(y, x)));
        // y and x each stay within about 1e-20 to 1e20 and fit a float, but their quotient can
        // reach 1e40, beyond the float range, and the result must still hold.
        worstF = std::max(worstF, ulpsF(MMath::atan2(float(y), float(x)), atan2l(float(y), float(x))));
    }
    EXPECT_LE(worst, 2.0);
    EXPECT_LE(worstF, 2.0);
    // Quotients that overflow or underflow even in double, both ends of the range, and a negative
    // zero over a negative x, where the result is -pi and not a zero.
    const double pairs[][2] = {{1e-310, 1e-300},   {1e300, 1e-300},   {1e-300, -1e300}, {HUGE_D, HUGE_D},
                               {-HUGE_D, -HUGE_D}, {TINY_D, -TINY_D}, {1.0, -1.0},      {1.0, 0x1p-60},
                               {0x1p-61, -1.0},    {3.0, 4.0},        {-0.0, -1e-300}};
    for (const auto& p : pairs)
        EXPECT_LE(ulpsD(MMath::atan2(p[0], p[1]), atan2l(p[0], p[1])), 2.0)
            << std::hexfloat << p[0] << ", " << p[1];
}

// Needed for signed zeros: -0.0 == 0.0 holds, so a plain comparison would miss a lost sign.
uint64_t bits(double x) {
    return FloatBits::of(x);
}

TEST(Transcendental, InfinitiesNanAndOutOfDomain) {
    const double inf = std::numeric_limits<double>::infinity(),
                 nan = std::numeric_limits<double>::quiet_NaN();
    // The doubles nearest pi and pi / 2. They share a mantissa and differ by one in the exponent,
    // so halving is exact.
    const double pi = 0x1.921fb54442d18p+1, pio2 = 0x1.921fb54442d18p+0;
    for (double x : {inf, -inf, nan}) {
        EXPECT_TRUE(std::isnan(MMath::sin(x)));
        EXPECT_TRUE(std::isnan(MMath::cos(x)));
        EXPECT_TRUE(std::isnan(MMath::tan(x)));
        EXPECT_TRUE(std::isnan(MMath::sin(float(x))));
        // Starting at 0 makes a result that sincos failed to write show up as not NaN.
        double s = 0, c = 0;
        MMath::sincos(x, &s, &c);
        EXPECT_TRUE(std::isnan(s) && std::isnan(c));
    }
    // NaN must pass through whatever its sign bit, including in asin and acos, whose clamping must
    // not turn it into a limit. For atan2 it is tried on either side.
    for (double x : {nan, -nan}) {
        EXPECT_TRUE(std::isnan(MMath::asin(x)));
        EXPECT_TRUE(std::isnan(MMath::acos(x)));
        EXPECT_TRUE(std::isnan(MMath::atan(x)));
        EXPECT_TRUE(std::isnan(MMath::log(x)));
        EXPECT_TRUE(std::isnan(MMath::log10(x)));
        EXPECT_TRUE(std::isnan(MMath::cbrt(x)));
        EXPECT_TRUE(std::isnan(MMath::atan2(x, 1.0)));
        EXPECT_TRUE(std::isnan(MMath::atan2(1.0, x)));
    }
    // asin and acos clamp: a dot product of unit vectors just above 1
    EXPECT_EQ(0.0f, MMath::acos(1.0000001f));
    // The float results are compared with pi rounded to float, since the double constant itself
    // would not be equal.
    EXPECT_EQ(float(pi), MMath::acos(-1.0000001f));
    EXPECT_EQ(float(pio2), MMath::asin(1.0000001f));
    EXPECT_EQ(-float(pio2), MMath::asin(float(-inf)));
    // Clamping covers infinity as well, so acos(inf) is acos(1) = 0, where the C library gives
    // NaN.
    EXPECT_EQ(0.0, MMath::acos(inf));
    EXPECT_EQ(pi, MMath::acos(-2.0));
    EXPECT_EQ(pio2, MMath::asin(1.5));
    EXPECT_EQ(0.0, MMath::acos(1.0));
    EXPECT_EQ(pi, MMath::acos(-1.0));
    EXPECT_EQ(pio2, MMath::atan(inf));
    EXPECT_EQ(-pio2, MMath::atan(-inf));
    // The logarithms do not clamp: below zero they give NaN, and at zero of either sign minus
    // infinity.
    EXPECT_TRUE(std::isnan(MMath::log(-1.0)));
    EXPECT_TRUE(std::isnan(MMath::log10(-inf)));
    EXPECT_TRUE(std::isnan(MMath::log(-1.0f)));
    EXPECT_EQ(-inf, MMath::log(0.0));
    EXPECT_EQ(-inf, MMath::log(-0.0));
    EXPECT_EQ(-inf, MMath::log10(0.0f));
    EXPECT_EQ(inf, MMath::log(inf));
    EXPECT_EQ(0.0, MMath::log(1.0));
    EXPECT_EQ(inf, MMath::cbrt(inf));
    EXPECT_EQ(-inf, MMath::cbrt(-inf));
    // signed zeros stay
    EXPECT_EQ(bits(-0.0), bits(MMath::sin(-0.0)));
    EXPECT_EQ(bits(-0.0), bits(MMath::tan(-0.0)));
    EXPECT_EQ(bits(-0.0), bits(MMath::asin(-0.0)));
    EXPECT_EQ(bits(-0.0), bits(MMath::atan(-0.0)));
    EXPECT_EQ(bits(-0.0), bits(MMath::cbrt(-0.0)));
    EXPECT_EQ(1.0, MMath::cos(-0.0));
    // atan2 at zeros and infinities, as the C library gives them
    const double ys[] = {0.0, -0.0, 1.0, -1.0, inf, -inf};
    const double xs[] = {0.0, -0.0, 1.0, -1.0, inf, -inf};
    for (double y : ys)
        for (double x : xs)
            EXPECT_LE(ulpsD(MMath::atan2(y, x), atan2l(y, x)), 1.0) << y << ", " << x;
    // ulps sees no difference between 0.0 and -0.0, so the sign of a zero result is checked by its
    // bits.
    EXPECT_EQ(bits(-0.0), bits(MMath::atan2(-0.0, 1.0)));
    EXPECT_EQ(bits(-pi), bits(MMath::atan2(-0.0, -0.0)));
}

// The bits each function gives for a few arguments: any change to the
// functions changes every digest of the simulation, and shows here first.
TEST(Transcendental, ResultsKeepTheirBits) {
    // Each included row gives the function, the argument, and the result bits for double and
    // float. The rows are compiled inside this initialiser, so a change in the order or type of
    // the fields must be matched in the fixture.
    const struct Stored {
        Fn f;
        double x;
        uint64_t d;
        uint32_t f32;
    } stored[] = {
#include "fixtures/transcendental_bits.inc"
    };
    for (const Stored& s : stored) {
        // Exact equality on purpose: a result that moved by one bit fails here even if it is still
        // within two ulp or more accurate than before.
        EXPECT_EQ(s.d, bits(ours(s.f, s.x))) << NAMES[s.f] << "(" << std::hexfloat << s.x << ")";
        // The argument is rounded to float first, so f32 holds the result of the float overload
        // and not the double result narrowed.
        EXPECT_EQ(s.f32, FloatBits::of(ours(s.f, float(s.x))))
            << NAMES[s.f] << "f(" << std::hexfloat << float(s.x) << ")";
    }
    // The same for two arguments, stored in the order of the call, y before x.
    const struct Stored2 {
        double y, x;
        uint64_t d;
        uint32_t f32;
    } stored2[] = {
#include "fixtures/transcendental_atan2_bits.inc"
    };
    for (const Stored2& s : stored2) {
        EXPECT_EQ(s.d, bits(MMath::atan2(s.y, s.x))) << std::hexfloat << s.y << ", " << s.x;
        EXPECT_EQ(s.f32, FloatBits::of(MMath::atan2(float(s.y), float(s.x))))
            << std::hexfloat << float(s.y) << ", " << float(s.x);
    }
}

} // namespace

namespace {

// e^x over its whole range within two ulp; exact at 0; its limits.
TEST(Transcendental, ExpWithinTwoUlp) {
    // exp has no entry in Fn and is called directly, with a seed of its own, so the other sweeps
    // keep their arguments.
    uint64_t s = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < 20000; ++i) {
        // x runs from -745 to 709.7, from results among the smallest subnormals to just below the
        // overflow at about 709.78.
        const double x = -745.0 + 1454.7 * (double(next(s) >> 11) * 0x1p-53);
        EXPECT_LE(ulpsD(MMath::exp(x), expl((long double)x)), 2.0) << "exp(" << std::hexfloat << x << ")";
    }
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(MMath::exp(0.0), 1.0);
    EXPECT_TRUE(std::isnan(MMath::exp(NAN)));
    EXPECT_EQ(MMath::exp(inf), inf);
    EXPECT_EQ(MMath::exp(-inf), 0.0);
    // Just outside the range on both sides. e^-746 is less than half the smallest subnormal and
    // rounds to 0, while e^-745 is a little more than half of it and must stay above 0.
    EXPECT_EQ(MMath::exp(710.0), inf);
    EXPECT_EQ(MMath::exp(-746.0), 0.0);
    EXPECT_GT(MMath::exp(-745.0), 0.0) << "a subnormal";
}

} // namespace
