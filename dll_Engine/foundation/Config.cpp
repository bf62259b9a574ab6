/*
 * Reads the settings file into typed records, serves them by name and writes them back. init
 * splits each line into a name and a value, picks the type from the value's spelling, and keeps
 * the record in vars, the name in order and the line number in lines. save walks order and not the
 * map, so the file keeps its sequence. Code that may change the set of variables moves
 * changeCount; a value set through a pointer from get does not.
 */
#include "foundation/Config.h"
#include "foundation/CheckedNumber.h"
#include "foundation/LineTokens.h"

#include "foundation/File.h"
#include "foundation/Application.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Only reports: the caller skips the setting and goes on with the next line.
void refuse(const std::string& text) {
    platform::showMessageBox(text.c_str(), "Error", MB_ICONERROR | MB_OK);
}

} // namespace

Config::Config(const char* p) {
    ++changeCount;
    path[0] = 0;
    if (p) {
        // Keeps at most 255 characters; save without an argument writes to this copy, while init
        // opens the full path.
        std::strncpy(path, p, sizeof(path) - 1);
        path[sizeof(path) - 1] = 0;
    }
    // init fails only when the file does not open, and has then shown its own message; this second
    // one adds the path and the current folder.
    if (!init(p)) {
        char folder[256];
        folder[0] = 0;
        platform::getCurrentDir(folder, sizeof(folder));
        char text[600];
        std::snprintf(text, sizeof(text), "Cannot read config file : %s\nCurrent dir : %s\n", p, folder);
        platform::showMessageBox(text, "Error", MB_ICONERROR | MB_OK);
        Application::exit(-1);
    }
}

Config::~Config() {
    ++changeCount;
}

bool Config::init(const char* p) {
    ++changeCount;
    if (!p)
        return true;
    File file;
    if (!file.open(p, File::READ, File::TEXT)) {
        platform::showMessageBox("Cannot open config file", "Error", MB_ICONERROR | MB_OK);
        return false;
    }
    order.clear();
    lines.clear();
    while (char* line = file.getLine()) {
        if (line[0] == ';' || line[0] == '\n')
            continue;
        const char* seps = "= \t\n";
        char* save = nullptr;
        char* name = strtok_r(line, seps, &save);
        // Separators in a row count as one, so "speed = 3 fast" gives "speed" and "3". Both point
        // into the line, where strtok_r has written zeros.
        char* value = name ? strtok_r(nullptr, seps, &save) : nullptr;
        // A name without a value has nothing to store; a name the record
        // cannot hold is not a setting of this system.
        if (!name || !value || !CfgVar::isStorableName(name))
            continue;
        if (vars.count(name)) {
            // The name is listed again although its value is dropped, so save writes a line for
            // each occurrence, each with the stored value.
            order.push_back(name);
            continue; // the first occurrence wins
        }
        const int lineNumber = file.getLineNumber();
        // These spellings skip the number checks; the same tests pick the type further down and
        // must stay in step with these.
        const bool notNumber =
            std::strchr(value, '"') || !std::strcmp(value, "false") || !std::strcmp(value, "true");
        // Text that is no number reads as 0, as it always did; a number must
        // fit its type.
        double real = 0;
        int64_t whole = 0;
        if (!notNumber && std::strchr(value, '.')) {
            char* end = nullptr;
            // A first conversion tells a word from a number out of range: ".x" converts nothing
            // and becomes 0.0, while "1.0e99" converts but exceeds FLT_MAX, so it is refused.
            real = std::strtod(value, &end);
            if (end != value && !CheckedNumber::parseFloat(value, -FLT_MAX, FLT_MAX, real)) {
                refuse(CheckedNumber::outside(p, lineNumber, name, value, -double(FLT_MAX), double(FLT_MAX)));
                continue;
            }
            if (end == value)
                real = 0;
        } else if (!notNumber && !CheckedNumber::parseInt(value, INT32_MIN, INT32_MAX, whole)) {
            // parseInt fails for a word as well as for a number that is too large. A leading digit
            // tells them apart: "3000000000" is refused with a message, "high" is stored as the
            // int 0.
            const char* digits = *value == '-' || *value == '+' ? value + 1 : value;
            if (*digits >= '0' && *digits <= '9') {
                refuse(CheckedNumber::outside(p, lineNumber, name, value, int64_t(INT32_MIN),
                                              int64_t(INT32_MAX)));
                continue;
            }
            whole = 0;
        }
        // Reached only by accepted settings, so a refused one is neither listed nor written back.
        order.push_back(name);
        lines[name] = lineNumber;
        if (std::strchr(value, '"')) {
            const char* text = "";
            char* s2 = nullptr;
            // The pieces between quotes are taken: "abc" in quotes gives abc. An empty pair yields
            // no piece, and the text stays "".
            if (char* piece = strtok_r(value, "\"", &s2))
                text = piece;
            vars.emplace(name, CfgVar(name, text));
        } else if (std::strcmp(value, "false") == 0) {
            vars.emplace(name, CfgVar(name, false));
        } else if (std::strcmp(value, "true") == 0) {
            vars.emplace(name, CfgVar(name, true));
        } else if (std::strchr(value, '.')) {
            vars.emplace(name, CfgVar(name, float(real)));
        } else {
            vars.emplace(name, CfgVar(name, int(whole)));
        }
    }
    return true;
}

int Config::getLine(const char* name) const {
    auto it = name ? lines.find(name) : lines.end();
    return it == lines.end() ? 0 : it->second;
}

uint32_t Config::changeCount = 0;

CfgVar* Config::get(const char* name) {
    if (!name)
        return nullptr;
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : &it->second;
}

void Config::add(const CfgVar& var, bool flag) {
    // A name the file could not give back is not a setting of this system.
    if (!CfgVar::isStorableName(var.name))
        return;
    ++changeCount;
    auto it = vars.find(var.name);
    if (it == vars.end()) {
        vars.emplace(var.name, var);
    } else {
        // Assigned in place, so a pointer from get stays valid and sees the new type and value.
        it->second = var;
        it->second.flag = flag ? 1 : 0;
    }
    // A removed name is still listed, so adding it again returns it to its old place in the file.
    for (const std::string& n : order)
        if (n == var.name)
            return;
    order.push_back(var.name);
}

void Config::remove(const char* name) {
    // Counts even when nothing is erased, which only costs callers another lookup.
    ++changeCount;
    if (name)
        vars.erase(name);
}

bool Config::save(const char* p) {
    if (!p)
        return false;
    File file;
    if (!file.open(p, File::WRITE, File::TEXT))
        return false;
    for (const std::string& n : order) {
        auto it = vars.find(n);
        // Names whose variable was removed are still in order and are passed over here.
        if (it == vars.end())
            continue;
        CfgVar& v = it->second;
        if (LineTokens::sameNoCase(n.c_str(), "hWindow"))
            v.setInt(0);
        switch (v.type) {
        case CfgVar::BOOL:
            file.printf("%s\t%s\n", v.name, v.value.b ? "true" : "false");
            break;
        case CfgVar::INT:
            file.printf("%s\t%d\n", v.name, v.value.i);
            break;
        case CfgVar::FLOAT: {
            // "inf" and "nan" hold no '.', so they would read back as ints.
            char number[64];
            // The longest finite float takes 47 characters with its sign and six decimals, so 64
            // are enough. 0.5 is written as "0.500000", and infinity becomes "inf.0".
            std::snprintf(number, sizeof number, "%f", double(v.value.f));
            file.printf("%s\t%s%s\n", v.name, number, std::strchr(number, '.') ? "" : ".0");
            break;
        }
        case CfgVar::STRING: {
            // A text written straight into the record may hold anything: it is
            // cut at a line break and loses its quotes, so it stays one line.
            char text[CfgVar::VALUE_SIZE];
            int k = 0;
            // The bound stops the read after 127 characters even if the record holds no zero, and
            // leaves room for the one added below.
            for (int j = 0; j < CfgVar::VALUE_SIZE - 1 && v.value.s[j]; ++j) {
                char c = v.value.s[j];
                if (c == '\n' || c == '\r')
                    break;
                if (c != '"')
                    text[k++] = c;
            }
            text[k] = 0;
            file.printf("%s\t\"%s\"\n", v.name, text);
            break;
        }
        default:
            break;
        }
    }
    file.close();
    return true;
}

bool Config::save() {
    return save(path);
}
