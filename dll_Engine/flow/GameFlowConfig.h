#pragma once

#include <string>

// Configuration reads of the game flow. The required keys report a missing
// key in the log and give false; the others fall back to their default.
bool cfgRequireInt(const char* name, int& out);
// A required int inside low..high; one outside is refused with the message
// "<file>(<line>): <name> <value> is outside <low>..<high>" (caption "Error").
bool cfgRequireIntIn(const char* name, int& out, int low, int high);
bool cfgRequireBool(const char* name, bool& out);
bool cfgRequireString(const char* name, std::string& out);
bool cfgBool(const char* name, bool fallback);
