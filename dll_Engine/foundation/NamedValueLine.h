#pragma once

#include <cstdint>
#include <string>

// Named-value lines of the definition and save formats: one value a line, the
// name left-aligned in 25 columns, the value, optionally a tab and a comment.
//
// The load functions parse one line that must start with the expected name
// (compared without regard to case); with show set a wrong name is reported in
// a message box. They return true when the name matched and a value was read;
// otherwise the output is left unchanged. Only the first value token is read,
// the rest of the line (usually a "//" comment) is ignored.
//
// The save functions format one line into out, which holds size characters
// (the text is cut to fit); the caller writes it with File::putLine. A comment
// that is not null (even an empty one) is written after a tab.

// True when the names are equal without regard to case; else, with show set,
// the message "Error loading field: expected ..., found ...".
bool checkVarName(const char* found, const char* expected, bool show);

class File;

bool loadBool(const char* line, const char* name, bool& out, bool show);
bool loadInt(const char* line, const char* name, int& out, bool show);
bool loadLong(const char* line, const char* name, long& out, bool show);
// The next line of f as a named integer (or finite float) inside low..high.
// A value outside is refused: false and, with show, the message
// "<file>(<line>): <name> <value> is outside <low>..<high>".
bool readInt(File& f, const char* name, int32_t& out, int64_t low, int64_t high, bool show);
bool readFloat(File& f, const char* name, float& out, double low, double high, bool show);
// The text of this thread's last refused number (shown or not), "" after
// clearLastRefusal: a quiet check can tell what it refused.
const std::string& lastRefusal();
void clearLastRefusal();
// Unsigned 64-bit; a leading '-' gives the two's complement, so that the
// signed text written by saveSeed reads back unchanged.
bool loadSeed(const char* line, const char* name, uint64_t& out, bool show);
bool loadFloat(const char* line, const char* name, float& out, bool show);
// Three floats after the name; false (and nothing stored) when fewer follow.
bool loadVector3(const char* line, const char* name, float out[3], bool show);
// The text between the first double quote after the name and the next one
// (or the line's end), cut to size - 1 characters. Once the name matched the
// output is emptied; false when there is no opening quote.
bool loadString(const char* line, const char* name, char* out, int size, bool show);
template <int N> bool loadString(const char* line, const char* name, char (&out)[N], bool show) {
    return loadString(line, name, out, N, show);
}

void saveBool(char* out, int size, const char* name, bool value, const char* comment);
void saveInt(char* out, int size, const char* name, int value, const char* comment);
void saveLong(char* out, int size, const char* name, long value, const char* comment);
// The 64-bit value printed signed.
void saveSeed(char* out, int size, const char* name, uint64_t value, const char* comment);
void saveFloat(char* out, int size, const char* name, float value, const char* comment);
void saveString(char* out, int size, const char* name, const char* value, const char* comment);

template <int N> void saveBool(char (&out)[N], const char* name, bool value, const char* comment) {
    saveBool(out, N, name, value, comment);
}
template <int N> void saveInt(char (&out)[N], const char* name, int value, const char* comment) {
    saveInt(out, N, name, value, comment);
}
template <int N> void saveLong(char (&out)[N], const char* name, long value, const char* comment) {
    saveLong(out, N, name, value, comment);
}
template <int N> void saveSeed(char (&out)[N], const char* name, uint64_t value, const char* comment) {
    saveSeed(out, N, name, value, comment);
}
template <int N> void saveFloat(char (&out)[N], const char* name, float value, const char* comment) {
    saveFloat(out, N, name, value, comment);
}
template <int N> void saveString(char (&out)[N], const char* name, const char* value, const char* comment) {
    saveString(out, N, name, value, comment);
}

// Reads three tokens (blanks, tabs, line feeds) of text as decimal floats or,
// with bits set, as decimal integers holding the floats' bit patterns. Returns
// the text after the third token, or null when fewer are there (the values
// read so far are stored).
const char* parseVector3(float out[3], const char* text, bool bits);
