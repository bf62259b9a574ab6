/*
 * Finds elements by symbol or by value and fills an element's text fields. A symbol is found by
 * walking the list, while a value goes through byValue, a table from value to index made on the
 * first look-up after a change. The members that change the list clear the indexed flag, which the
 * look-up by value tests before it reads the table.
 */
#include "script/EnumTable.h"

#include "foundation/TextCut.h"
#include "foundation/LineTokens.h"
#include "drivers/ISystem.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstdio>
#include <string>

void EnumElement::setName(const char* text) {
    TextCut::copy(name, NAME_SIZE, text);
}

void EnumElement::setExtension(const char* text) {
    TextCut::copy(extension, EXTENSION_SIZE, text);
}

int EnumTable::findIndex(const char* symbol, bool report) const {
    for (int i = 0; i < getSize(); ++i)
        if (!items[std::size_t(i)].isPlaceholder() &&
            LineTokens::sameNoCase(items[std::size_t(i)].name, symbol))
            return i;
    if (report) {
        std::string text =
            std::string("EnumTable::findIndex(symbol): nonexistant symbol: ") + (symbol ? symbol : "");
        ISystem::showMsgBox(text.c_str(), "ERROR", MB_OK);
    }
    return NOT_FOUND;
}

void EnumTable::makeIndex() const {
    byValue.clear();
    int largest = -1;
    for (const EnumElement& e : items)
        if (!e.isPlaceholder())
            largest = std::max(largest, int(e.value));
    // Values far apart (or none) keep the walk: the index would be mostly empty.
    if (largest >= 0 && largest <= 4 * getSize() + 64) {
        byValue.assign(std::size_t(largest) + 1, NOT_FOUND);
        // Runs backwards so that the first of several elements with one value is written last and
        // wins: with value 5 at indices 2 and 7, byValue[5] ends as 2.
        for (int i = getSize() - 1; i >= 0; --i) {
            const EnumElement& e = items[std::size_t(i)];
            if (!e.isPlaceholder() && e.value >= 0)
                byValue[std::size_t(e.value)] = i;
        }
    }
    // Set even when byValue stays empty, so the walk is not preceded by another attempt each time.
    indexed = true;
}

int EnumTable::findIndex(int value, bool) const {
    if (!indexed)
        makeIndex();
    // The index holds every value from 0 up; one below 0 is walked for.
    if (!byValue.empty() && value >= 0)
        return std::size_t(value) < byValue.size() ? byValue[std::size_t(value)] : NOT_FOUND;
    for (int i = 0; i < getSize(); ++i)
        if (!items[std::size_t(i)].isPlaceholder() && items[std::size_t(i)].value == value)
            return i;
    return NOT_FOUND;
}

// An element whose value is -1 reads the same as a miss.
int EnumTable::getValue(const char* symbol) const {
    int i = findIndex(symbol, true);
    return i < 0 ? -1 : items[std::size_t(i)].value;
}

// The pointer leads into the vector, so adding or removing elements can leave it dangling.
const EnumElement* EnumTable::findByValue(int value) const {
    int i = findIndex(value, false);
    return i < 0 ? nullptr : &items[std::size_t(i)];
}

void EnumTable::addPlaceholder(int value) {
    EnumElement e;
    e.setName("<empty>");
    e.value = value;
    e.layer = EnumElement::NONE;
    e.state = EnumElement::PLACEHOLDER;
    indexed = false;
    items.push_back(e);
}
