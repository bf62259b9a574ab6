#include "foundation/math/Transcendental.h"
#include "foundation/FloatBits.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Only +, -, *, / and sqrt, which IEEE rounds exactly, and integer work: no
// call of the C library's mathematics, so no compiler may expand or fold one.
// The constants come from tools/mathgen/coefficients.py.

namespace MMath {
namespace {

// SIN_TAIL on [0, 0.61685], lowest term first
const double SIN_TAIL[7] = {
    -0x1.5555555555555p-3,  // -0.16666666666666666
    0x1.1111111111110p-7,   // 0.008333333333333331
    -0x1.a01a01a019938p-13, // -0.00019841269841265065
    0x1.71de3a546095bp-19,  // 2.7557319219339167e-06
    -0x1.ae645412c560cp-26, // -2.5052106232447578e-08
    0x1.61217f0b800d5p-33,  // 1.6058531618986147e-10
    -0x1.ab17d404de5b3p-41, // -7.586697117706918e-13
};
// COS_TAIL on [0, 0.61685], lowest term first
const double COS_TAIL[7] = {
    0x1.5555555555555p-5,   // 0.041666666666666664
    -0x1.6c16c16c16c16p-10, // -0.0013888888888888887
    0x1.a01a01a019d0ap-16,  // 2.4801587301584645e-05
    -0x1.27e4fb7712d65p-22, // -2.7557319221402824e-07
    0x1.1eed8deb97a97p-29,  // 2.087675579108042e-09
    -0x1.9394ba0cd6ed5p-37, // -1.1470460887609959e-11
    0x1.ab785b00b4646p-45,  // 4.7458719020432915e-14
};
// ASIN_TAIL on [0, 0.25], lowest term first
const double ASIN_TAIL[13] = {
    0x1.5555555555556p-3,  // 0.16666666666666669
    0x1.3333333332ecap-4,  // 0.07499999999998433
    0x1.6db6db6e31f13p-5,  // 0.04464285714635543
    0x1.f1c71c1db0623p-6,  // 0.030381944138531247
    0x1.6e8bb1c8209a2p-6,  // 0.02237217294214989
    0x1.1c4d35cf95421p-6,  // 0.017352392720869973
    0x1.c9cf07674736ap-7,  // 0.013971212973552933
    0x1.782651caa6547p-7,  // 0.011479177415184906
    0x1.52420b04b37bep-7,  // 0.01032281435018578
    0x1.65a9c4dfcf8b2p-8,  // 0.005457506718640358
    0x1.1d189408314eep-6,  // 0.01740087944269402
    -0x1.e6aaa8a0a04ccp-7, // -0.014851887071247204
    0x1.d72b2bc8155f8p-6,  // 0.028757851367421566
};
// ATAN_TAIL on [0, 0.191406], lowest term first
const double ATAN_TAIL[12] = {
    -0x1.5555555555555p-2, // -0.3333333333333333
    0x1.99999999998c5p-3,  // 0.1999999999999941
    -0x1.2492492485503p-3, // -0.14285714285566806
    0x1.c71c71bd2b8bcp-4,  // 0.11111111096645038
    -0x1.745d154c84f7ap-4, // -0.09090908355602592
    0x1.3b1375ce5bdc6p-4,  // 0.07692285554889286
    -0x1.110c9ce7b0572p-4, // -0.06666241923359964
    0x1.e170800a46210p-5,  // 0.05876946456755061
    -0x1.ab59b417b2d3fp-5, // -0.05216679739313656
    0x1.7001816fd063fp-5,  // 0.04492259293193656
    -0x1.0f62bba6a2558p-5, // -0.033128134256069586
    0x1.e4167464d3de8p-7,  // 0.014773184616983806
};
// LOG_TAIL on [0, 0.0294373], lowest term first
const double LOG_TAIL[8] = {
    0x1.5555555555555p-1, // 0.6666666666666666
    0x1.9999999999a38p-2, // 0.4000000000000088
    0x1.2492492476cccp-2, // 0.28571428570803614
    0x1.c71c720159177p-3, // 0.22222222391713917
    0x1.745cf9048dd95p-3, // 0.18181795640132906
    0x1.3b1c355a8f7a2p-3, // 0.15386239702814658
    0x1.0fbe95d716020p-3, // 0.13268773138656886
    0x1.0c039c49989c6p-3, // 0.13086626147840102
};
// SINF_TAIL on [0, 0.61685], lowest term first
const double SINF_TAIL[4] = {
    -0x1.555555545e0acp-3,  // -0.1666666666385529
    0x1.11110def2e1c9p-7,   // 0.008333331874710208
    -0x1.a013a793b98cep-13, // -0.00019840086735384846
    0x1.6dbe0838a06e9p-19,  // 2.724992580305979e-06
};
// COSF_TAIL on [0, 0.61685], lowest term first
const double COSF_TAIL[4] = {
    0x1.5555555502cf4p-5,   // 0.0416666666643212
    -0x1.6c16bf54e7232p-10, // -0.001388888767201679
    0x1.a015c47d920acp-16,  // 2.480060037715673e-05
    -0x1.25244e23e6e3ap-22, // -2.730095920390147e-07
};
// ASINF_TAIL on [0, 0.25], lowest term first
const double ASINF_TAIL[9] = {
    0x1.555555555ba9ep-3,  // 0.16666666666738633
    0x1.333333133277ep-4,  // 0.07499999953429712
    0x1.6db6f5e9d0b98p-5,  // 0.044642906474584965
    0x1.f1beb9c867b18p-6,  // 0.030379945210024933
    0x1.6f347e4a44c5dp-6,  // 0.022412417726695433
    0x1.14eefea06d8d9p-6,  // 0.016902683886393575
    0x1.144d1f0d0554dp-6,  // 0.01686409027396012
    0x1.17d722d86d4bep-10, // 0.001067506315036312
    0x1.d06eddee004bep-6,  // 0.02834674523183333
};
// ATANF_TAIL on [0, 0.191406], lowest term first
const double ATANF_TAIL[8] = {
    -0x1.555555554eafap-2, // -0.3333333333318219
    0x1.99999976d33e7p-3,  // 0.1999999989879193
    -0x1.24923a231fa56p-3, // -0.14285703105629705
    0x1.c7177aa5626c2p-4,  // 0.11110637577635443
    -0x1.73f4e0202366bp-4, // -0.09080970334090359
    0x1.365e29f1d3084p-4,  // 0.07577339539165179
    -0x1.e40705222613bp-5, // -0.05908537867179794
    0x1.fb0be6dc0041dp-6,  // 0.03094766182767127
};
// LOGF_TAIL on [0, 0.0294373], lowest term first
const double LOGF_TAIL[5] = {
    0x1.5555555564e96p-1, // 0.6666666666737509
    0x1.999998cafbf2ap-2, // 0.3999999879733759
    0x1.249323e4d7fc7p-2, // 0.2857175453591449
    0x1.c67ada017cf97p-3, // 0.22191400830308503
    0x1.8c8c11e54d389p-3, // 0.19362653714202008
};
// CBRT_GUESS on [1, 2], lowest term first
const double CBRT_GUESS[4] = {
    0x1.1c90a1fb8969fp-1,  // 0.5557909602691388
    0x1.296213a52f037p-1,  // 0.5808263911380952
    -0x1.44f0d2e8403a6p-3, // -0.1586624600531909
    0x1.6ae260afe5091p-6,  // 0.022148699208245196
};
const double PIO2_1 = 0x1.921fb54400000p+0;
const double PIO2_2 = 0x1.0b4611a600000p-34;
const double PIO2_3 = 0x1.3198a2e037073p-69;
const double PIO2_DD1 = 0x1.921fb54442d18p+0;
const double PIO2_DD2 = 0x1.1a62633145c07p-54;
const double PI_DD1 = 0x1.921fb54442d18p+1;
const double PI_DD2 = 0x1.1a62633145c07p-53;
const double ATAN_HALF_DD1 = 0x1.dac670561bb4fp-2;
const double ATAN_HALF_DD2 = 0x1.a2b7f222f65e2p-56;
const double ATAN_ONE_HALF_DD1 = 0x1.f730bd281f69bp-1;
const double ATAN_ONE_HALF_DD2 = 0x1.007887af0cbbdp-56;
const double PIO4_DD1 = 0x1.921fb54442d18p-1;
const double PIO4_DD2 = 0x1.1a62633145c07p-55;
const double LN2_1 = 0x1.62e42fefa3800p-1;
const double LN2_2 = 0x1.ef35793c76730p-45;
const double INV_LN10_DD1 = 0x1.bcb7b1526e50ep-2;
const double INV_LN10_DD2 = 0x1.95355baaafad3p-57;
const double TWO_OVER_PI_DD = 0x1.45f306dc9c883p-1;
const uint64_t TWO_OVER_PI_BITS[20] = {
    0xa2f9836e4e441529ull, 0xfc2757d1f534ddc0ull, 0xdb6295993c439041ull, 0xfe5163abdebbc561ull,
    0xb7246e3a424dd2e0ull, 0x06492eea09d1921cull, 0xfe1deb1cb129a73eull, 0xe88235f52ebb4484ull,
    0xe99c7026b45f7e41ull, 0x3991d639835339f4ull, 0x9c845f8bbdf9283bull, 0x1ff897ffde05980full,
    0xef2f118b5a0a6d1full, 0x6d367ecf27cb09b7ull, 0x4f463f669e5fea2dull, 0x7527bac7ebe5f17bull,
    0x3d0739f78a5292eaull, 0x6bfb5fb11f8d5d08ull, 0x56033046fc7b6babull, 0xf0cfbc209af4361dull,
};

const double SQRT2 = 0x1.6a09e667f3bcdp+0;
// The cube roots of 1, 2 and 4.
const double CBRT_R[3] = {1.0, 0x1.428a2f98d728bp+0, 0x1.965fea53d6e3dp+0};
const double NAN_D = std::numeric_limits<double>::quiet_NaN();

double absOf(double x) {
    return FloatBits::toDouble(FloatBits::of(x) & ~(1ull << 63));
}

// |x| with the sign of s.
double withSignOf(double x, double s) {
    return FloatBits::toDouble((FloatBits::of(x) & ~(1ull << 63)) | (FloatBits::of(s) & (1ull << 63)));
}

bool isNan(double x) {
    return x != x;
}

// 2^e for e in the normal range.
double pow2(int e) {
    return FloatBits::toDouble(uint64_t(1023 + e) << 52);
}

int floorDiv(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// A value held as an unevaluated sum hi + lo.
struct Pair {
    double hi, lo;
};

// a + b exactly, when |a| >= |b| or a is zero.
Pair fastTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

Pair twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// a * b exactly (Dekker's product: no fused multiply-add), for |a|, |b| < 2^995.
Pair twoProduct(double a, double b) {
    const double ca = 134217729.0 * a, cb = 134217729.0 * b;
    const double ah = ca - (ca - a), al = a - ah;
    const double bh = cb - (cb - b), bl = b - bh;
    const double p = a * b;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

template <int N> double poly(const double (&c)[N], double z) {
    double v = c[N - 1];
    for (int i = N - 2; i >= 0; --i)
        v = v * z + c[i];
    return v;
}

// ---- argument reduction: x = n pi/2 + r, |r| <= pi/4 -----------------------

struct Reduced {
    double hi, lo; // r = hi + lo
    int n;
};

// Bits [p, p + 64) of the little-endian limbs a[0..3]; bits outside are 0.
uint64_t bitsAt(const uint64_t a[4], int p) {
    auto limb = [&](int i) -> uint64_t { return i >= 0 && i < 4 ? a[i] : 0; };
    const int i = floorDiv(p, 64), s = p - 64 * i;
    if (s == 0)
        return limb(i);
    return (limb(i) >> s) | (limb(i + 1) << (64 - s));
}

// For any finite ax > pi/4: multiplies the 53 bits of ax by the bits of 2/pi
// that reach the quadrant and the first 190 bits of the fraction (the words
// before give whole multiples of 4).
Reduced reduceLarge(double ax) {
    const uint64_t b = FloatBits::of(ax);
    const uint64_t m = (b & ((1ull << 52) - 1)) | (1ull << 52);
    const int e = int(b >> 52) - 1075; // ax = m 2^e
    const int ws = floorDiv(e - 66, 64) + 1;
    const int s0 = e - 64 * ws - 64; // -62 to 1
    uint64_t a[4];
    unsigned __int128 carry = 0;
    for (int i = 0; i < 4; ++i) {
        const int w = ws + 3 - i;
        const uint64_t word = w >= 0 ? TWO_OVER_PI_BITS[w] : 0;
        const unsigned __int128 p = (unsigned __int128)m * word + carry;
        a[i] = uint64_t(p);
        carry = p >> 64;
    }
    // a 2^(s0 - 192) is ax 2/pi modulo 4: the point sits above bit q.
    const int q = 192 - s0;
    int n = int(bitsAt(a, q) & 3);
    uint64_t f2 = bitsAt(a, q - 64), f1 = bitsAt(a, q - 128), f0 = bitsAt(a, q - 192);
    bool negative = false;
    if (f2 >> 63) {
        // A fraction of a half or more: the next quadrant, less the rest.
        n = (n + 1) & 3;
        negative = true;
        f0 = ~f0 + 1;
        f1 = ~f1 + (f0 == 0 ? 1 : 0);
        f2 = ~f2 + ((f0 == 0 && f1 == 0) ? 1 : 0);
    }
    // Shift the leading bit to the top, so that 106 bits of it count.
    int shift = 0;
    while (f2 == 0 && shift < 128) {
        f2 = f1;
        f1 = f0;
        f0 = 0;
        shift += 64;
    }
    if (f2 == 0)
        return {0.0, 0.0, n};
    int lz = 0;
    while (!(f2 >> 63)) {
        ++lz;
        f2 <<= 1;
        f2 |= f1 >> 63;
        f1 <<= 1;
        f1 |= f0 >> 63;
        f0 <<= 1;
    }
    shift += lz;
    const uint64_t top = f2 >> 11, next = ((f2 & 0x7ff) << 42) | (f1 >> 22);
    const double hi = double(top) * pow2(-53 - shift), lo = double(next) * pow2(-106 - shift);
    // r = (hi + lo) pi/2
    Pair p = twoProduct(hi, PIO2_DD1);
    p.lo += hi * PIO2_DD2 + lo * PIO2_DD1;
    const Pair r = fastTwoSum(p.hi, p.lo);
    return negative ? Reduced{-r.hi, -r.lo, n} : Reduced{r.hi, r.lo, n};
}

Reduced reduce(double ax) {
    if (ax <= PIO4_DD1)
        return {ax, 0.0, 0};
    if (ax < 0x1p20) {
        // Three parts of pi/2: k times each of the first two is exact.
        const int n = int(ax * TWO_OVER_PI_DD + 0.5);
        const double k = n;
        const double t = ax - k * PIO2_1;
        const Pair u = twoSum(t, -(k * PIO2_2));
        const Pair r = twoSum(u.hi, u.lo - k * PIO2_3);
        // The parts leave an error near 2^-100: a smaller r needs more bits.
        if (absOf(r.hi) >= 0x1p-36)
            return {r.hi, r.lo, n & 3};
    }
    return reduceLarge(ax);
}

// sin(r + rl) and cos(r + rl) for |r| <= pi/4.
double sinKernel(double r, double rl) {
    const double z = r * r;
    return r + (r * z * poly(SIN_TAIL, z) + rl * (1.0 - 0.5 * z));
}

double cosKernel(double r, double rl) {
    const double z = r * r;
    const double hz = 0.5 * z;
    const double w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + (z * z * poly(COS_TAIL, z) - r * rl));
}

// (ah + al) / (bh + bl), for |al| <= ulp(ah) and |bl| <= ulp(bh)
double divide(double ah, double al, double bh, double bl) {
    const double q = ah / bh;
    const Pair p = twoProduct(q, bh);
    const double rest = (((ah - p.hi) - p.lo) + al) - q * bl;
    return q + rest / bh;
}

double tanKernel(double r, double rl, bool odd) {
    const Pair z = twoProduct(r, r);
    const double zl = z.lo + 2.0 * r * rl;
    const Pair s = fastTwoSum(r, rl + r * z.hi * poly(SIN_TAIL, z.hi));
    const double hz = 0.5 * z.hi;
    const double ch = 1.0 - hz;
    const Pair c = fastTwoSum(ch, (((1.0 - ch) - hz) - 0.5 * zl) + z.hi * z.hi * poly(COS_TAIL, z.hi));
    return odd ? -divide(c.hi, c.lo, s.hi, s.lo) : divide(s.hi, s.lo, c.hi, c.lo);
}

// asin(s) - s for a square root s of z, and the error of the rounded root.
double sqrtError(double z, double s) {
    if (s == 0.0)
        return 0.0;
    const Pair p = twoProduct(s, s);
    return ((z - p.hi) - p.lo) / (2.0 * s);
}

// atan(t + tl) for t >= 0, as a pair.
Pair atanPair(double t, double tl) {
    if (t >= 0x1p66)
        return {PIO2_DD1, PIO2_DD2};
    if (t < 0x1p-27)
        return {t, tl};
    double baseHi = 0.0, baseLo = 0.0, u;
    if (t < 0.4375) {
        u = t;
    } else if (t < 0.6875) {
        baseHi = ATAN_HALF_DD1;
        baseLo = ATAN_HALF_DD2;
        u = (2.0 * t - 1.0) / (2.0 + t);
    } else if (t < 1.1875) {
        baseHi = PIO4_DD1;
        baseLo = PIO4_DD2;
        u = (t - 1.0) / (t + 1.0);
    } else if (t < 2.4375) {
        baseHi = ATAN_ONE_HALF_DD1;
        baseLo = ATAN_ONE_HALF_DD2;
        u = (2.0 * t - 3.0) / (2.0 + 3.0 * t);
    } else {
        baseHi = PIO2_DD1;
        baseLo = PIO2_DD2;
        u = -1.0 / t;
    }
    const double z = u * u;
    // The reductions keep d atan = dt / (1 + t^2).
    const double tail = u * z * poly(ATAN_TAIL, z) + (tl != 0.0 ? tl / (1.0 + t * t) : 0.0);
    if (baseHi == 0.0)
        return {u, tail};
    const Pair h = fastTwoSum(baseHi, u);
    return {h.hi, h.lo + (tail + baseLo)};
}

// log x as a pair, for finite x > 0.
Pair logPair(double x) {
    int k = 0;
    if (x < 0x1p-1022) {
        x *= 0x1p54;
        k = -54;
    }
    const uint64_t b = FloatBits::of(x);
    k += int(b >> 52) - 1023;
    double m = FloatBits::toDouble((b & ((1ull << 52) - 1)) | (1023ull << 52));
    if (m > SQRT2) {
        m *= 0.5;
        ++k;
    }
    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double hfsq = 0.5 * f * f;
    const double dk = k;
    // log(1 + f) = f - (hfsq - s (hfsq + R)), with f - hfsq kept exact
    const Pair d = twoSum(f, -hfsq);
    const Pair h = twoSum(dk * LN2_1, d.hi);
    return {h.hi, h.lo + (d.lo + (s * (hfsq + z * poly(LOG_TAIL, z)) + dk * LN2_2))};
}

// The terms of e^r - 1 past r: c(r) = r - r^2 (EXP_TAIL(r^2)), and
// e^r = 1 + r + r c / (2 - c), for |r| <= ln2 / 2.
const double EXP_TAIL[5] = {
    0x1.555555555553ep-3,   -0x1.6c16c16bebd93p-9, 0x1.1566aaf25de2cp-14,
    -0x1.bbd41c5d26bf1p-20, 0x1.6376972bea4d0p-25,
};
// Past these e^x is no finite double, below those it rounds to zero.
const double EXP_OVER = 0x1.62e42fefa39efp+9, EXP_UNDER = -0x1.74910d52d3051p+9;
const double INV_LN2 = 0x1.71547652b82fep+0;
// ln2 in two parts, the first short enough that k times it is exact for
// every k of the range.
const double EXP_LN2_1 = 0x1.62e42feep-1, EXP_LN2_2 = 0x1.a39ef35793c76p-33;

} // namespace

double sin(double x) {
    const double ax = absOf(x);
    if (ax < 0x1p-26)
        return x;
    if (!(ax < std::numeric_limits<double>::infinity()))
        return x - x;
    const Reduced r = reduce(ax);
    const double v = (r.n & 1) ? cosKernel(r.hi, r.lo) : sinKernel(r.hi, r.lo);
    return withSignOf(1.0, x) * ((r.n & 2) ? -v : v);
}

double cos(double x) {
    const double ax = absOf(x);
    if (ax < 0x1p-27)
        return 1.0;
    if (!(ax < std::numeric_limits<double>::infinity()))
        return x - x;
    const Reduced r = reduce(ax);
    const double v = (r.n & 1) ? sinKernel(r.hi, r.lo) : cosKernel(r.hi, r.lo);
    return ((r.n + 1) & 2) ? -v : v;
}

void sincos(double x, double* s, double* c) {
    const double ax = absOf(x);
    if (ax < 0x1p-27) {
        *s = x;
        *c = 1.0;
        return;
    }
    if (!(ax < std::numeric_limits<double>::infinity())) {
        *s = *c = x - x;
        return;
    }
    const Reduced r = reduce(ax);
    const double sv = sinKernel(r.hi, r.lo), cv = cosKernel(r.hi, r.lo);
    const double sr = (r.n & 1) ? cv : sv, cr = (r.n & 1) ? sv : cv;
    *s = withSignOf(1.0, x) * ((r.n & 2) ? -sr : sr);
    *c = ((r.n + 1) & 2) ? -cr : cr;
}

double tan(double x) {
    const double ax = absOf(x);
    if (ax < 0x1p-27)
        return x;
    if (!(ax < std::numeric_limits<double>::infinity()))
        return x - x;
    const Reduced r = reduce(ax);
    return withSignOf(1.0, x) * tanKernel(r.hi, r.lo, r.n & 1);
}

double asin(double x) {
    const double ax = absOf(x);
    if (!(ax <= 1.0))
        return isNan(x) ? x + x : withSignOf(PIO2_DD1, x);
    if (ax < 0x1p-26)
        return x;
    if (ax <= 0.5) {
        const double z = x * x;
        return x + x * z * poly(ASIN_TAIL, z);
    }
    // asin x = pi/2 - 2 asin sqrt((1 - x) / 2)
    const double z = (1.0 - ax) * 0.5;
    const double s = std::sqrt(z);
    const double tail = sqrtError(z, s) + s * z * poly(ASIN_TAIL, z);
    const Pair h = fastTwoSum(PIO2_DD1, -2.0 * s);
    return withSignOf(h.hi + (h.lo + (PIO2_DD2 - 2.0 * tail)), x);
}

double acos(double x) {
    const double ax = absOf(x);
    if (!(ax <= 1.0))
        return isNan(x) ? x + x : (x > 0.0 ? 0.0 : PI_DD1);
    if (ax <= 0.5) {
        // pi/2 - asin x
        if (ax < 0x1p-57)
            return PIO2_DD1;
        const double z = x * x;
        const double tail = x * z * poly(ASIN_TAIL, z);
        const Pair h = fastTwoSum(PIO2_DD1, -x);
        return h.hi + (h.lo + (PIO2_DD2 - tail));
    }
    // 2 asin sqrt((1 - |x|) / 2), from pi when x is negative
    const double z = (1.0 - ax) * 0.5;
    const double s = std::sqrt(z);
    const double tail = sqrtError(z, s) + s * z * poly(ASIN_TAIL, z);
    if (x > 0.0)
        return 2.0 * (s + tail);
    const Pair h = fastTwoSum(PI_DD1, -2.0 * s);
    return h.hi + (h.lo + (PI_DD2 - 2.0 * tail));
}

double atan(double x) {
    if (isNan(x))
        return x + x;
    const Pair a = atanPair(absOf(x), 0.0);
    return withSignOf(a.hi + a.lo, x);
}

double atan2(double y, double x) {
    if (isNan(x) || isNan(y))
        return x + y;
    const bool left = FloatBits::of(x) >> 63;
    double ax = absOf(x), ay = absOf(y);
    const double inf = std::numeric_limits<double>::infinity();
    if (ay == 0.0)
        return left ? withSignOf(PI_DD1, y) : y;
    if (ax == 0.0)
        return withSignOf(PIO2_DD1, y);
    if (ax == inf) {
        if (ay == inf)
            return withSignOf(left ? 3.0 * PIO4_DD1 : PIO4_DD1, y);
        return left ? withSignOf(PI_DD1, y) : withSignOf(0.0, y);
    }
    if (ay == inf)
        return withSignOf(PIO2_DD1, y);
    // Both scaled alike so that the larger lies in [1, 2): the quotient and
    // its remainder stay normal.
    if (ax < 0x1p-900 && ay < 0x1p-900) {
        ax *= 0x1p600;
        ay *= 0x1p600;
    } else if (ax > 0x1p1000 || ay > 0x1p1000) {
        ax *= 0x1p-600;
        ay *= 0x1p-600;
    }
    const double big = ax > ay ? ax : ay;
    const double scale = FloatBits::toDouble(uint64_t(2046 - int(FloatBits::of(big) >> 52)) << 52);
    ax *= scale;
    ay *= scale;
    if (ay > ax * 0x1p60)
        return withSignOf(PIO2_DD1, y);
    if (ax > ay * 0x1p60)
        return left ? withSignOf(PI_DD1, y) : y / x;
    const double t = ay / ax;
    const Pair p = twoProduct(t, ax);
    const double tl = ((ay - p.hi) - p.lo) / ax;
    const Pair a = atanPair(t, tl);
    if (!left)
        return withSignOf(a.hi + a.lo, y);
    const Pair h = fastTwoSum(PI_DD1, -a.hi);
    return withSignOf(h.hi + (h.lo + (PI_DD2 - a.lo)), y);
}

double log(double x) {
    if (isNan(x))
        return x + x;
    if (x < 0.0)
        return NAN_D;
    if (x == 0.0)
        return -std::numeric_limits<double>::infinity();
    if (x == std::numeric_limits<double>::infinity())
        return x;
    const Pair p = logPair(x);
    return p.hi + p.lo;
}

double log10(double x) {
    if (isNan(x))
        return x + x;
    if (x < 0.0)
        return NAN_D;
    if (x == 0.0)
        return -std::numeric_limits<double>::infinity();
    if (x == std::numeric_limits<double>::infinity())
        return x;
    const Pair p = logPair(x);
    const Pair a = twoProduct(p.hi, INV_LN10_DD1);
    return a.hi + (a.lo + (p.lo * INV_LN10_DD1 + p.hi * INV_LN10_DD2));
}

double cbrt(double x) {
    const double ax = absOf(x);
    if (ax == 0.0 || !(ax < std::numeric_limits<double>::infinity()))
        return x + x;
    double a = ax;
    int k = 0;
    if (a < 0x1p-1022) {
        a *= 0x1p54;
        k = -18;
    }
    const uint64_t b = FloatBits::of(a);
    const int e = int(b >> 52) - 1023;
    const int q = floorDiv(e, 3);
    k += q;
    // a = m 2^r 2^(3q), m in [1, 2), r in 0..2
    const double m = FloatBits::toDouble((b & ((1ull << 52) - 1)) | (1023ull << 52));
    const double r = FloatBits::toDouble(uint64_t(1023 + (e - 3 * q)) << 52);
    const double v = m * r;
    double y = poly(CBRT_GUESS, m) * CBRT_R[e - 3 * q];
    y = y - (y * y * y - v) / (3.0 * y * y);
    y = y - (y * y * y - v) / (3.0 * y * y);
    // The last step from the exact residue y^3 - v.
    const Pair y2 = twoProduct(y, y);
    const Pair y3 = twoProduct(y2.hi, y);
    const double residue = (y3.hi - v) + (y3.lo + y2.lo * y);
    y = y - residue / (3.0 * y2.hi);
    return withSignOf(y * pow2(k), x);
}

double exp(double x) {
    if (isNan(x))
        return x + x;
    if (x > EXP_OVER)
        return std::numeric_limits<double>::infinity();
    if (x < EXP_UNDER)
        return 0.0;
    // x = k ln2 + r, |r| <= ln2 / 2; k rounded to nearest by the addition.
    const double k = (x * INV_LN2 + 0x1.8p52) - 0x1.8p52;
    // x - k ln2 is exact in its first part.
    const double rh = x - k * EXP_LN2_1, rl = k * EXP_LN2_2;
    const double r = rh - rl;
    const double t = r * r;
    const double c = r - t * poly(EXP_TAIL, t);
    const double y = 1.0 - ((rl - (r * c) / (2.0 - c)) - rh);
    // Scaled in two exact steps, so that a subnormal result rounds once.
    const int n = int(k), n1 = n / 2;
    return y * pow2(n1) * pow2(n - n1);
}

// ---- the float forms: double arithmetic, shorter polynomials ----------------
// Each keeps some 35 bits or more before its one rounding to float, and hands
// what is rare (huge arguments, a reduction too close to a multiple of pi/2,
// zeros, infinities, NaN) to the double form.

namespace {

// x = n pi/2 + r for a float |x| < 2^20; false when r needs more bits.
bool reduceFloat(double ax, double* r, int* n) {
    if (ax <= PIO4_DD1) {
        *r = ax;
        *n = 0;
        return true;
    }
    if (!(ax < 0x1p20))
        return false;
    const int k = int(ax * TWO_OVER_PI_DD + 0.5);
    const double dk = k;
    *r = ((ax - dk * PIO2_1) - dk * PIO2_2) - dk * PIO2_3;
    *n = k & 3;
    return absOf(*r) >= 0x1p-36;
}

double sinFloatKernel(double r) {
    const double z = r * r;
    return r + r * z * poly(SINF_TAIL, z);
}

double cosFloatKernel(double r) {
    const double z = r * r;
    return (1.0 - 0.5 * z) + z * z * poly(COSF_TAIL, z);
}

// atan t for finite t >= 0.
double atanFloatKernel(double t) {
    double base = 0.0, u;
    if (t < 0.4375) {
        u = t;
    } else if (t < 0.6875) {
        base = ATAN_HALF_DD1;
        u = (2.0 * t - 1.0) / (2.0 + t);
    } else if (t < 1.1875) {
        base = PIO4_DD1;
        u = (t - 1.0) / (t + 1.0);
    } else if (t < 2.4375) {
        base = ATAN_ONE_HALF_DD1;
        u = (2.0 * t - 3.0) / (2.0 + 3.0 * t);
    } else {
        base = PIO2_DD1;
        u = -1.0 / t;
    }
    const double z = u * u;
    return base + (u + u * z * poly(ATANF_TAIL, z));
}

// asin |x| for |x| <= 1.
double asinFloatKernel(double ax) {
    if (ax <= 0.5) {
        const double z = ax * ax;
        return ax + ax * z * poly(ASINF_TAIL, z);
    }
    const double z = (1.0 - ax) * 0.5;
    const double s = std::sqrt(z);
    return PIO2_DD1 - 2.0 * (s + s * z * poly(ASINF_TAIL, z));
}

// log x for a finite x > 0 from a float (a normal double).
double logFloatKernel(double x) {
    const uint64_t b = FloatBits::of(x);
    int k = int(b >> 52) - 1023;
    double m = FloatBits::toDouble((b & ((1ull << 52) - 1)) | (1023ull << 52));
    if (m > SQRT2) {
        m *= 0.5;
        ++k;
    }
    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double hfsq = 0.5 * f * f;
    const double dk = k;
    return dk * LN2_1 + (f - (hfsq - (s * (hfsq + z * poly(LOGF_TAIL, z)) + dk * LN2_2)));
}

} // namespace

float sin(float x) {
    const double xd = x;
    double r;
    int n;
    if (!reduceFloat(absOf(xd), &r, &n))
        return float(sin(xd));
    const double v = (n & 1) ? cosFloatKernel(r) : sinFloatKernel(r);
    return float(withSignOf(1.0, xd) * ((n & 2) ? -v : v));
}

float cos(float x) {
    const double xd = x;
    double r;
    int n;
    if (!reduceFloat(absOf(xd), &r, &n))
        return float(cos(xd));
    const double v = (n & 1) ? sinFloatKernel(r) : cosFloatKernel(r);
    return float(((n + 1) & 2) ? -v : v);
}

void sincos(float x, float* s, float* c) {
    const double xd = x;
    double r;
    int n;
    if (!reduceFloat(absOf(xd), &r, &n)) {
        double sd, cd;
        sincos(xd, &sd, &cd);
        *s = float(sd);
        *c = float(cd);
        return;
    }
    const double sv = sinFloatKernel(r), cv = cosFloatKernel(r);
    const double sr = (n & 1) ? cv : sv, cr = (n & 1) ? sv : cv;
    *s = float(withSignOf(1.0, xd) * ((n & 2) ? -sr : sr));
    *c = float(((n + 1) & 2) ? -cr : cr);
}

float tan(float x) {
    const double xd = x;
    double r;
    int n;
    if (!reduceFloat(absOf(xd), &r, &n))
        return float(tan(xd));
    const double sv = sinFloatKernel(r), cv = cosFloatKernel(r);
    return float(withSignOf(1.0, xd) * ((n & 1) ? -cv / sv : sv / cv));
}

float asin(float x) {
    const double xd = x, ax = absOf(xd);
    if (!(ax <= 1.0))
        return float(asin(xd));
    return float(withSignOf(asinFloatKernel(ax), xd));
}

float acos(float x) {
    const double xd = x, ax = absOf(xd);
    if (!(ax <= 1.0))
        return float(acos(xd));
    if (ax <= 0.5)
        return float(PIO2_DD1 - withSignOf(asinFloatKernel(ax), xd));
    const double z = (1.0 - ax) * 0.5;
    const double s = std::sqrt(z);
    const double a = 2.0 * (s + s * z * poly(ASINF_TAIL, z));
    return float(xd > 0.0 ? a : PI_DD1 - a);
}

float atan(float x) {
    const double xd = x, ax = absOf(xd);
    if (!(ax < std::numeric_limits<double>::infinity()))
        return float(atan(xd));
    return float(withSignOf(atanFloatKernel(ax), xd));
}

float atan2(float y, float x) {
    const double yd = y, xd = x, ax = absOf(xd), ay = absOf(yd);
    const double inf = std::numeric_limits<double>::infinity();
    // Zeros, infinities and NaN as the double form has them.
    if (!(ax > 0.0 && ax < inf && ay > 0.0 && ay < inf))
        return float(atan2(yd, xd));
    // A quotient of floats stays well within double's range.
    const double a = atanFloatKernel(ay / ax);
    return float(withSignOf(xd < 0.0 ? PI_DD1 - a : a, yd));
}

float log(float x) {
    const double xd = x;
    if (!(xd > 0.0 && xd < std::numeric_limits<double>::infinity()))
        return float(log(xd));
    return float(logFloatKernel(xd));
}

float log10(float x) {
    const double xd = x;
    if (!(xd > 0.0 && xd < std::numeric_limits<double>::infinity()))
        return float(log10(xd));
    return float(logFloatKernel(xd) * INV_LN10_DD1);
}

float cbrt(float x) {
    const double xd = x, ax = absOf(xd);
    if (ax == 0.0 || !(ax < std::numeric_limits<double>::infinity()))
        return x + x;
    // Every float, subnormal ones too, is a normal double.
    const uint64_t b = FloatBits::of(ax);
    const int e = int(b >> 52) - 1023;
    const int q = floorDiv(e, 3);
    const double m = FloatBits::toDouble((b & ((1ull << 52) - 1)) | (1023ull << 52));
    const double v = m * FloatBits::toDouble(uint64_t(1023 + (e - 3 * q)) << 52);
    double y = poly(CBRT_GUESS, m) * CBRT_R[e - 3 * q];
    y = y - (y * y * y - v) / (3.0 * y * y);
    y = y - (y * y * y - v) / (3.0 * y * y);
    return float(withSignOf(y * pow2(q), xd));
}

} // namespace MMath
