/* A stand-in for the C library's mathematics that differs in the last bit:
 * loaded with LD_PRELOAD, every transcendental function of libm gives its
 * library's result with the lowest bit of the significand flipped, as a
 * C library of another version or a compiler's expansion might. The
 * simulation computes with its own functions, so no per-tick digest may
 * change under it (tools/tests/libm_preload_test.sh). Built with
 * -fno-builtin, so that the compiler keeps these names as plain functions. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <string.h>

static double nudge(double v) {
    uint64_t b;
    memcpy(&b, &v, sizeof b);
    /* Infinities and NaN stay; a finite result moves one ulp. */
    if (((b >> 52) & 0x7ff) != 0x7ff) {
        b ^= 1;
        memcpy(&v, &b, sizeof v);
    }
    return v;
}

static float nudgef(float v) {
    uint32_t b;
    memcpy(&b, &v, sizeof b);
    if (((b >> 23) & 0xff) != 0xff) {
        b ^= 1;
        memcpy(&v, &b, sizeof v);
    }
    return v;
}

static void* next(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

#define ONE(name)                                                                                            \
    double name(double x) {                                                                                  \
        static double (*real)(double);                                                                       \
        if (!real)                                                                                           \
            real = (double (*)(double))next(#name);                                                          \
        return nudge(real(x));                                                                               \
    }                                                                                                        \
    float name##f(float x) {                                                                                 \
        static float (*real)(float);                                                                         \
        if (!real)                                                                                           \
            real = (float (*)(float))next(#name "f");                                                        \
        return nudgef(real(x));                                                                              \
    }

#define TWO(name)                                                                                            \
    double name(double x, double y) {                                                                        \
        static double (*real)(double, double);                                                               \
        if (!real)                                                                                           \
            real = (double (*)(double, double))next(#name);                                                  \
        return nudge(real(x, y));                                                                            \
    }                                                                                                        \
    float name##f(float x, float y) {                                                                        \
        static float (*real)(float, float);                                                                  \
        if (!real)                                                                                           \
            real = (float (*)(float, float))next(#name "f");                                                 \
        return nudgef(real(x, y));                                                                           \
    }

ONE(sin)
ONE(cos)
ONE(tan)
ONE(asin)
ONE(acos)
ONE(atan)
ONE(sinh)
ONE(cosh)
ONE(tanh)
ONE(exp)
ONE(exp2)
ONE(expm1)
ONE(log)
ONE(log2)
ONE(log10)
ONE(log1p)
ONE(cbrt)
TWO(atan2)
TWO(pow)
TWO(hypot)

void sincos(double x, double* s, double* c) {
    static void (*real)(double, double*, double*);
    if (!real)
        real = (void (*)(double, double*, double*))next("sincos");
    real(x, s, c);
    *s = nudge(*s);
    *c = nudge(*c);
}

void sincosf(float x, float* s, float* c) {
    static void (*real)(float, float*, float*);
    if (!real)
        real = (void (*)(float, float*, float*))next("sincosf");
    real(x, s, c);
    *s = nudgef(*s);
    *c = nudgef(*c);
}
