#pragma once

#include "lua/LuaScript.h"

#include <cstdint>
#include <map>

// One argument of a named event: none, an owned text, a number (double), an
// unsigned 64-bit integer, or an owned table from EventData keys to
// EventData values. Copies are deep. Table keys compare by their text form
// (a number as "%f", a 64-bit integer as decimal), so the number 1 and the
// text "1.000000" are one key.
class EventData {
public:
    enum type_t { NONE = 0, STRING = 1, NUMBER = 2, INT64 = 3, TABLE = 4 };

    struct KeyLess {
        bool operator()(const EventData& a, const EventData& b) const { return a < b; }
    };
    typedef std::map<EventData, EventData, KeyLess> Table;

    EventData() {}
    EventData(int v) : type(NUMBER), number(v) {}
    EventData(unsigned int v) : type(NUMBER), number(v) {}
    EventData(double v) : type(NUMBER), number(v) {}
    // Any unsigned 64-bit integer, size_t included, is the 64-bit kind.
    EventData(unsigned long v) : type(INT64), int64(v) {}
    EventData(unsigned long long v) : type(INT64), int64(v) {}
    EventData(long v) : type(NUMBER), number((double)v) {}
    EventData(long long v) : type(NUMBER), number((double)v) {}
    EventData(const char* s) { setString(s); }
    EventData(const EventData& other) { copyFrom(other); }
    // Only an owned text or table needs freeing.
    ~EventData() {
        if (type == STRING || type == TABLE)
            clear();
    }

    EventData& operator=(int v);
    EventData& operator=(unsigned int v);
    EventData& operator=(double v);
    EventData& operator=(unsigned long v) { return *this = (unsigned long long)v; }
    EventData& operator=(unsigned long long v);
    EventData& operator=(long v) { return *this = (double)v; }
    EventData& operator=(long long v) { return *this = (double)v; }
    EventData& operator=(const char* s);
    EventData& operator=(const EventData& other);

    type_t getType() const { return type; }

    // Turns a non-table into an empty table, then gives the element under
    // the key, inserting a none element when there is none.
    EventData& operator[](const char* key);
    EventData& operator[](double key);
    EventData& operator[](int key) { return (*this)[(double)key]; }
    EventData& operator[](unsigned int key) { return (*this)[(double)key]; }

    operator int() const;
    operator unsigned int() const;
    operator double() const;
    operator uint64_t() const;
    operator const char*() const;

    // Turns a non-table into an empty table (a table stays as it is), so an
    // empty list still becomes a Lua table.
    EventData& asTable() {
        makeTable();
        return *this;
    }

    // The table's elements; null when this is not a table.
    const Table* getTable() const { return type == TABLE ? table : nullptr; }

    // Writes a table value into the Lua table in the object's slot (strings
    // and numbers; nested tables as new tables; none and 64-bit skipped).
    // The stack is back at its height when it returns.
    void FillTable(const LuaScript::Object& object) const;

    // Key order: byte comparison of the text forms.
    bool operator<(const EventData& other) const;

private:
    void clear();
    void setString(const char* s);
    void copyFrom(const EventData& other);
    // Turns a non-table into an empty table; the table.
    Table& makeTable();
    // The text form used for key order.
    void keyText(char* out, size_t size) const;

    type_t type = NONE;
    union {
        char* text;
        double number;
        uint64_t int64 = 0;
        Table* table;
    };
};
