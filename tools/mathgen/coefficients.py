#!/usr/bin/env python3
"""Prints the constants of dll_Engine/foundation/math/Transcendental.cpp: the
polynomials (near-minimax, fitted on Chebyshev points in 50 digits), the parts
of pi/2, pi and ln 2, and the bits of 2/pi for the reduction of huge angles.
Needs python3-mpmath. Run: python3 tools/mathgen/coefficients.py"""
import mpmath as mp

mp.mp.dps = 60


def hexd(v):
    return float(v).hex()


def fit(name, f, a, b, n):
    poly, _ = mp.chebyfit(f, [a, b], n, error=True)
    print("// %s on [%s, %s], lowest term first" % (name, mp.nstr(a, 6), mp.nstr(b, 6)))
    print("const double %s[%d] = {" % (name, n))
    for c in reversed(poly):
        print("    %s, // %s" % (hexd(c), mp.nstr(float(c), 17)))
    print("};")


def odd(f, lead):
    # (f(r) - r) / r^3 as a function of z = r^2
    def g(z):
        if z == 0:
            return mp.mpf(lead)
        r = mp.sqrt(z)
        return (f(r) - r) / (z * r)
    return g


def cosTail(z):
    if z == 0:
        return mp.mpf(1) / 24
    r = mp.sqrt(z)
    return (mp.cos(r) - 1 + z / 2) / (z * z)


def logTail(w):
    # log(1+f) = 2s + s*w*Q(w) with s = f/(2+f) and w = s^2
    if w == 0:
        return mp.mpf(2) / 3
    r = mp.sqrt(w)
    return (2 * mp.atanh(r) - 2 * r) / (w * r)


def parts(name, v, bits, count):
    """v as a sum of count doubles, all but the last of bits significant bits."""
    out = []
    rest = mp.mpf(v)
    for i in range(count):
        if i == count - 1:
            p = mp.mpf(float(rest))
        else:
            e = mp.floor(mp.log(abs(rest), 2))
            unit = mp.mpf(2) ** (e - bits + 1)
            p = mp.floor(rest / unit) * unit
        out.append(p)
        rest -= p
    for i, p in enumerate(out):
        print("const double %s%d = %s;" % (name, i + 1, hexd(p)))


pi4 = mp.pi / 4
s = (mp.sqrt(2) - 1) / (mp.sqrt(2) + 1)
fit("SIN_TAIL", odd(mp.sin, mp.mpf(-1) / 6), 0, pi4 ** 2, 7)
fit("COS_TAIL", cosTail, 0, pi4 ** 2, 7)
fit("ASIN_TAIL", odd(mp.asin, mp.mpf(1) / 6), 0, mp.mpf(1) / 4, 13)
fit("ATAN_TAIL", odd(mp.atan, mp.mpf(-1) / 3), 0, (mp.mpf(7) / 16) ** 2, 12)
fit("LOG_TAIL", logTail, 0, s * s, 8)
# Shorter ones for the float forms, which need some 35 bits before rounding.
fit("SINF_TAIL", odd(mp.sin, mp.mpf(-1) / 6), 0, pi4 ** 2, 4)
fit("COSF_TAIL", cosTail, 0, pi4 ** 2, 4)
fit("ASINF_TAIL", odd(mp.asin, mp.mpf(1) / 6), 0, mp.mpf(1) / 4, 9)
fit("ATANF_TAIL", odd(mp.atan, mp.mpf(-1) / 3), 0, (mp.mpf(7) / 16) ** 2, 8)
fit("LOGF_TAIL", logTail, 0, s * s, 5)
# A first guess of the cube root on [1, 2], which Newton steps refine.
fit("CBRT_GUESS", mp.cbrt, 1, 2, 4)
# pi/2 in three parts: k times the first two is exact for k < 2^20.
parts("PIO2_", mp.pi / 2, 33, 3)
parts("PIO2_DD", mp.pi / 2, 53, 2)
parts("PI_DD", mp.pi, 53, 2)
parts("ATAN_HALF_DD", mp.atan(mp.mpf(1) / 2), 53, 2)
parts("ATAN_ONE_HALF_DD", mp.atan(mp.mpf(3) / 2), 53, 2)
parts("PIO4_DD", mp.pi / 4, 53, 2)
# ln 2: k times the first part is exact for |k| < 2^11.
parts("LN2_", mp.log(2), 42, 2)
parts("INV_LN10_DD", 1 / mp.log(10), 53, 2)
print("const double TWO_OVER_PI_DD = %s;" % hexd(2 / mp.pi))
# 2/pi in 64-bit words, word w holding the bits of weights 2^-(64w+1) to 2^-(64w+64).
words = 20
mp.mp.dps = 450
v = mp.floor(2 / mp.pi * mp.mpf(2) ** (64 * words))
print("const uint64_t TWO_OVER_PI_BITS[%d] = {" % words)
for w in range(words):
    print("    0x%016xull," % int((int(v) >> (64 * (words - 1 - w))) & ((1 << 64) - 1)))
print("};")
