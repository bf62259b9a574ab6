/*
 * Setting lookups answer with the caller's fallback, whatever the name.
 */
#include "platform/SystemConfig.h"

int systemConfigInt(const char*, int fallback) {
    return fallback;
}

bool systemConfigBool(const char*, bool fallback) {
    return fallback;
}

void systemConfigSetInt(const char*, int) {}
