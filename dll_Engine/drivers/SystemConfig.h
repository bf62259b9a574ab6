#pragma once

// The configuration values the platform object reads and writes, with the
// value used when the configuration lacks them.
int systemConfigInt(const char* name, int fallback);
bool systemConfigBool(const char* name, bool fallback);
void systemConfigSetInt(const char* name, int value);
