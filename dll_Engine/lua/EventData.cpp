/*
 * Holds one event argument as a type tag over a union and converts it between C++ values, text and
 * Lua. Whoever writes the union sets the tag to match, because clear(), the copies and the
 * conversions trust it to tell which member is live. Assignments build the new value first where
 * the source might live inside the old one, then free the old. Tables are maps of further values,
 * so copying, freeing and FillTable() recurse through them.
 */
#include "lua/EventData.h"

#include "foundation/IntConvert.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void EventData::clear() {
    if (type == STRING)
        delete[] text;
    else if (type == TABLE)
        delete table;
    type = NONE;
    int64 = 0;
}

// Overwrites the union without freeing it, so the value must own nothing on entry: a new object,
// or one just cleared. Null text gives none, while "" gives an owned empty text.
void EventData::setString(const char* s) {
    if (!s) {
        type = NONE;
        int64 = 0;
        return;
    }
    size_t n = std::strlen(s);
    text = new char[n + 1];
    std::memcpy(text, s, n + 1);
    type = STRING;
}

void EventData::copyFrom(const EventData& other) {
    switch (other.type) {
    case STRING:
        setString(other.text);
        break;
    case TABLE:
        // The map's copy constructor runs copyFrom() on each key and value, so nested tables are
        // duplicated to their full depth.
        table = new Table(*other.table);
        type = TABLE;
        break;
    default:
        type = other.type;
        int64 = other.int64;
        break;
    }
}

EventData& EventData::operator=(int v) {
    return *this = (double)v;
}
EventData& EventData::operator=(unsigned int v) {
    return *this = (double)v;
}

EventData& EventData::operator=(double v) {
    // Must come before the tag changes, since clear() reads the old tag to know what to free.
    clear();
    type = NUMBER;
    number = v;
    return *this;
}

EventData& EventData::operator=(unsigned long long v) {
    clear();
    type = INT64;
    int64 = v;
    return *this;
}

EventData& EventData::operator=(const char* s) {
    // The text may belong to this value: copy before freeing.
    EventData copy(s);
    clear();
    copyFrom(copy);
    return *this;
}

EventData& EventData::operator=(const EventData& other) {
    if (this == &other)
        return *this;
    // The other value may live inside this table: copy before freeing.
    EventData copy(other);
    clear();
    type = copy.type;
    // Takes over the copy's pointer or number through the shared eight bytes. Setting the copy's
    // tag to none then keeps its destructor from freeing what this value now owns.
    int64 = copy.int64;
    copy.type = NONE;
    return *this;
}

EventData::Table& EventData::makeTable() {
    if (type != TABLE) {
        clear();
        table = new Table;
        type = TABLE;
    }
    return *table;
}

EventData& EventData::operator[](const char* key) {
    // The key may be this value's own text: copy it before freeing.
    EventData k(key ? key : "");
    return makeTable()[k];
}

// The key stays a number: index 1 is found under "1.000000", so the text key "1" is a different
// element.
EventData& EventData::operator[](double key) {
    return makeTable()[EventData(key)];
}

EventData::operator int() const {
    switch (type) {
    case NUMBER:
        return IntConvert::toInt(number);
    case STRING:
        return std::atoi(text);
    default:
        return 0;
    }
}

EventData::operator unsigned int() const {
    switch (type) {
    case NUMBER:
        return (unsigned int)IntConvert::toInt64(number);
    case STRING:
        return (unsigned int)std::strtoul(text, nullptr, 10);
    default:
        return 0;
    }
}

EventData::operator double() const {
    switch (type) {
    case NUMBER:
        return number;
    case STRING:
        return std::atof(text);
    default:
        return 0;
    }
}

EventData::operator uint64_t() const {
    switch (type) {
    case NUMBER:
        // A negative number goes through the signed conversion, and the cast wraps it modulo 2^64:
        // a signed -1 becomes 18446744073709551615.
        return number < 0 ? (uint64_t)IntConvert::toInt64(number) : IntConvert::toUInt64(number);
    case STRING:
        return (uint64_t)std::strtoull(text, nullptr, 10);
    case INT64:
        return int64;
    default:
        return 0;
    }
}

EventData::operator const char*() const {
    return type == STRING ? text : "";
}

void EventData::keyText(char* out, size_t size) const {
    switch (type) {
    case STRING:
        std::snprintf(out, size, "%s", text);
        break;
    case NUMBER:
        // Six decimals are kept, so 0.1234561 and 0.1234562 both give "0.123456" and share one
        // key.
        std::snprintf(out, size, "%f", number);
        break;
    case INT64:
        // Printed as signed: 2^63 and above come out negative, 2^64-1 as "-1".
        std::snprintf(out, size, "%" PRId64, (int64_t)int64);
        break;
    default:
        std::snprintf(out, size, "<?}");
        break;
    }
}

// The order is textual, not numeric: 10 sorts before 9, because "10.000000" is less than
// "9.000000".
bool EventData::operator<(const EventData& other) const {
    if (type == STRING && other.type == STRING)
        return std::strcmp(text, other.text) < 0;
    // Numbers as "%f" can run past 300 characters.
    char a[400];
    char b[400];
    const char* pa = a;
    const char* pb = b;
    if (type == STRING)
        pa = text;
    else
        keyText(a, sizeof(a));
    if (other.type == STRING)
        pb = other.text;
    else
        other.keyText(b, sizeof(b));
    return std::strcmp(pa, pb) < 0;
}

void EventData::FillTable(const LuaScript::Object& object) const {
    if (type != TABLE || !object.script)
        return;
    lua_State* L = object.script->GetState();
    for (const auto& element : *table) {
        const EventData& key = element.first;
        const EventData& value = element.second;
        // Lua does not grow its stack by itself: make room for key, value and
        // a nested table, or leave the element out.
        if (!lua_checkstack(L, 3))
            return;
        switch (value.type) {
        case STRING:
        case NUMBER:
            if (key.type == STRING)
                lua_pushstring(L, key.text);
            else
                lua_pushnumber(L, (double)key);
            if (value.type == STRING)
                lua_pushstring(L, value.text);
            else
                lua_pushnumber(L, value.number);
            // Pops the key and value just pushed, leaving the stack level for the next element.
            lua_settable(L, object.index);
            break;
        case TABLE: {
            LuaScript::Object sub =
                key.type == STRING ? object.CreateSubTable(key.text) : object.CreateSubTable((double)key);
            value.FillTable(sub);
            // One slot at a time, however many tables the value holds.
            lua_settop(L, sub.index - 1);
            break;
        }
        default:
            break;
        }
    }
}
