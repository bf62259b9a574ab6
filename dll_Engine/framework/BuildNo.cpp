/*
 * Returns a fixed number under an unmangled C name.
 */
#include "framework/BuildNo.h"

extern "C" int engineGetBuildNo() {
    return 60928;
}
