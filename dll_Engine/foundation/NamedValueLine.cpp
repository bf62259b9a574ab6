/*
 * Parses and formats lines that hold a padded name, a value and an optional comment after a tab. A
 * loader splits the line with LineTokens, checks the first token through checkVarName and only
 * then converts what follows. loadInt, loadLong, readInt and readFloat check the range through
 * CheckedNumber, while the seed and float loaders use the C library and take whatever it returns.
 * The int loader and both readers hand a refused number to refuse, which keeps the text per thread
 * for lastRefusal. The savers pass the result of snprintf to finish.
 */
#include "foundation/NamedValueLine.h"

#include "foundation/CheckedNumber.h"
#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "platform/MessageBox.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The line is taken apart in a copy of at most this many characters.
const int LINE_COPY = 499;

// Checks the line's first token against the name; the value token comes next.
// A line without tokens (or null) is no wrong name.
bool matchName(LineTokens& tokens, const char* name, bool show) {
    // Takes the name token even when it turns out wrong, so the same tokens cannot be tried
    // against a second name.
    const char* found = tokens.next();
    if (!found)
        return false;
    return checkVarName(found, name, show);
}

// Stores the converted value token of a line whose name matches.
template <class T, class Convert>
bool loadValue(const char* line, const char* name, T& out, bool show, Convert convert) {
    LineTokens tokens(line, LINE_COPY);
    const char* value = matchName(tokens, name, show) ? tokens.next() : nullptr;
    if (!value)
        return false;
    // convert cannot report a failure: once a value token exists, the load succeeds with whatever
    // it returns.
    out = convert(value);
    return true;
}

// snprintf returns a negative count on failure, and out is then emptied so that the caller has a
// terminated string. Text that was merely cut gives a positive count and stays as it is.
void finish(char* out, int size, int written) {
    if (written < 0 && size > 0)
        out[0] = 0;
}

// A null comment adds nothing to the line; an empty one still adds the tab.
const char* commentTab(const char* comment) {
    return comment ? "\t" : "";
}
const char* commentText(const char* comment) {
    return comment ? comment : "";
}

// The value token of a line whose name matches; null otherwise.
const char* valueToken(LineTokens& tokens, const char* name, bool show) {
    return matchName(tokens, name, show) ? tokens.next() : nullptr;
}

// A token that starts as a decimal number.
bool isNumber(const char* v) {
    // Looks at one character after an optional sign: "-12" counts as a number, "-" and ".5" do
    // not.
    const char* d = *v == '-' || *v == '+' ? v + 1 : v;
    return *d >= '0' && *d <= '9';
}

// Kept whether shown or not: a quiet check can still say what it refused.
thread_local std::string lastRefusalText;

void refuse(const std::string& text, bool show) {
    // Stored before show is tested. A later successful load does not clear it, so call
    // clearLastRefusal before the reads whose outcome is to be asked for.
    lastRefusalText = text;
    if (show)
        platform::showMessageBox(text.c_str(), "Load error", MB_OK);
}

} // namespace

const std::string& lastRefusal() {
    // A reference to this thread's own string, which the next refusal overwrites; copy it to keep
    // it.
    return lastRefusalText;
}

void clearLastRefusal() {
    lastRefusalText.clear();
}

bool checkVarName(const char* found, const char* expected, bool show) {
    // A null on either side counts as a mismatch. A wrong name is reported here but does not
    // change lastRefusal.
    if (found && expected && LineTokens::sameNoCase(found, expected))
        return true;
    if (show) {
        char text[1100];
        std::snprintf(text, sizeof text, "Error loading field: expected %s, found %s",
                      expected ? expected : "", found ? found : "");
        platform::showMessageBox(text, "Load error", MB_OK);
    }
    return false;
}

bool loadBool(const char* line, const char* name, bool& out, bool show) {
    // Any token but "yes", such as "1" or "true", stores false and still counts as loaded.
    return loadValue(line, name, out, show, [](const char* v) { return LineTokens::sameNoCase(v, "yes"); });
}

// A number that does not fit an int is refused, never cut to its low bits;
// text that is no number reads as 0, as it always did.
bool loadInt(const char* line, const char* name, int& out, bool show) {
    LineTokens tokens(line, LINE_COPY);
    const char* value = valueToken(tokens, name, show);
    if (!value)
        return false;
    // Three outcomes: "2147483647" is stored, "2147483648" is refused with out unchanged, and
    // "abc" stores 0 and returns true.
    int64_t v = 0;
    if (CheckedNumber::parseInt(value, INT32_MIN, INT32_MAX, v)) {
        out = int(v);
        return true;
    }
    if (isNumber(value)) {
        char text[300];
        // The precisions bound the name and the value, so the message takes at most 157 characters
        // and its end with the limits is never cut off.
        std::snprintf(text, sizeof text,
                      "Error loading field: %.60s %.40s is outside -2147483648..2147483647", name ? name : "",
                      value);
        refuse(text, show);
        return false;
    }
    out = 0;
    return true;
}

bool loadLong(const char* line, const char* name, long& out, bool show) {
    LineTokens tokens(line, LINE_COPY);
    const char* value = valueToken(tokens, name, show);
    if (!value)
        return false;
    int64_t v = 0;
    if (CheckedNumber::parseInt(value, INT64_MIN, INT64_MAX, v)) {
        out = long(v);
        return true;
    }
    if (isNumber(value))
        return false;
    out = 0;
    return true;
}

bool readInt(File& f, const char* name, int32_t& out, int64_t low, int64_t high, bool show) {
    // The line is taken from f before its name is checked, so a wrong name or a refused value
    // still leaves f past it.
    const char* line = f.getLine();
    LineTokens tokens(line, LINE_COPY);
    const char* value = line ? valueToken(tokens, name, show) : nullptr;
    if (!value)
        return false;
    int64_t v = 0;
    // Unlike loadInt, there is no fallback to 0: text that is no number is refused as well.
    if (!CheckedNumber::parseInt(value, low, high, v)) {
        refuse(CheckedNumber::outside(f.getName(), f.getLineNumber(), name, value, low, high), show);
        return false;
    }
    // low and high are 64 bits wide but the result is not, so the caller must pass bounds that lie
    // within the int32_t range.
    out = int32_t(v);
    return true;
}

bool readFloat(File& f, const char* name, float& out, double low, double high, bool show) {
    const char* line = f.getLine();
    LineTokens tokens(line, LINE_COPY);
    const char* value = line ? valueToken(tokens, name, show) : nullptr;
    if (!value)
        return false;
    double v = 0;
    // The range is tested in double precision, before the value is rounded to float.
    if (!CheckedNumber::parseFloat(value, low, high, v)) {
        refuse(CheckedNumber::outside(f.getName(), f.getLineNumber(), name, value, low, high), show);
        return false;
    }
    out = float(v);
    return true;
}

bool loadSeed(const char* line, const char* name, uint64_t& out, bool show) {
    return loadValue(line, name, out, show,
                     [](const char* v) { return (uint64_t)std::strtoull(v, nullptr, 10); });
}

bool loadFloat(const char* line, const char* name, float& out, bool show) {
    return loadValue(line, name, out, show, [](const char* v) { return (float)std::atof(v); });
}

bool loadVector3(const char* line, const char* name, float out[3], bool show) {
    LineTokens tokens(line, LINE_COPY);
    if (!matchName(tokens, name, show))
        return false;
    // parseVector3 stores each number as it goes, so a local array keeps out unchanged when fewer
    // than three follow.
    float v[3];
    if (!parseVector3(v, tokens.text().c_str() + tokens.offset(), false))
        return false;
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
    return true;
}

bool loadString(const char* line, const char* name, char* out, int size, bool show) {
    LineTokens tokens(line, LINE_COPY);
    if (!matchName(tokens, name, show) || !out || size <= 0)
        return false;
    // Emptied after the name check and before the search for a quote: a wrong name leaves the old
    // text, a missing quote leaves "".
    out[0] = 0;
    // Works on the raw text behind the name instead of on tokens, because the quoted text may
    // contain blanks.
    const char* rest = tokens.text().c_str() + tokens.offset();
    const char* open = std::strchr(rest, '"');
    if (!open)
        return false;
    ++open;
    const char* close = std::strchr(open, '"');
    // Without a closing quote the rest of the copied line is taken. With size 4, "abcdef" gives n
    // = 6, cut to 3, and out becomes "abc" and the final zero.
    int n = close ? (int)(close - open) : (int)std::strlen(open);
    if (n > size - 1)
        n = size - 1;
    std::memcpy(out, open, n);
    out[n] = 0;
    return true;
}

void saveBool(char* out, int size, const char* name, bool value, const char* comment) {
    // The 25 columns are a minimum: a longer name is written whole, and the blank after it still
    // separates it from the value.
    finish(out, size,
           std::snprintf(out, size, "%-25s %-3s%s%s", name, value ? "yes" : "no", commentTab(comment),
                         commentText(comment)));
}

void saveInt(char* out, int size, const char* name, int value, const char* comment) {
    finish(
        out, size,
        std::snprintf(out, size, "%-25s %-5d%s%s", name, value, commentTab(comment), commentText(comment)));
}

void saveLong(char* out, int size, const char* name, long value, const char* comment) {
    finish(
        out, size,
        std::snprintf(out, size, "%-25s %-5ld%s%s", name, value, commentTab(comment), commentText(comment)));
}

void saveSeed(char* out, int size, const char* name, uint64_t value, const char* comment) {
    // The largest value, 18446744073709551615, is written as -1, which strtoull in loadSeed turns
    // back into the same 64 bits.
    finish(out, size,
           std::snprintf(out, size, "%-25s %-5" PRId64 "%s%s", name, (int64_t)value, commentTab(comment),
                         commentText(comment)));
}

void saveFloat(char* out, int size, const char* name, float value, const char* comment) {
    // Six decimals are written, so 1.5 becomes 1.500000 and a value such as 0.0000001 reads back
    // as 0.
    finish(out, size,
           std::snprintf(out, size, "%-25s %-5f%s%s", name, (double)value, commentTab(comment),
                         commentText(comment)));
}

void saveString(char* out, int size, const char* name, const char* value, const char* comment) {
    // value must not contain a double quote, since loadString ends the text at the first one after
    // the opening quote.
    finish(out, size,
           std::snprintf(out, size, "%-25s \"%s\"%s%s", name, value ? value : "", commentTab(comment),
                         commentText(comment)));
}

const char* parseVector3(float out[3], const char* text, bool bits) {
    if (!text)
        return nullptr;
    // Split at full length, not at LINE_COPY, so that the offset returned at the end also holds
    // for the caller's text.
    LineTokens tokens(text, (int)std::strlen(text));
    for (int i = 0; i < 3; ++i) {
        const char* token = tokens.next();
        if (!token)
            return nullptr;
        if (bits) {
            // the 32 bits of the number, written signed or unsigned
            uint32_t pattern = (uint32_t)std::strtoll(token, nullptr, 10);
            // Copies the bits, where an assignment would convert the number: 1065353216 gives 1.0,
            // and both 3212836864 and -1082130432 give -1.0.
            std::memcpy(&out[i], &pattern, sizeof pattern);
        } else {
            out[i] = (float)std::atof(token);
        }
    }
    return text + tokens.offset();
}
