/*
 * Handles script values that hold a gene's record behind two reserved words. The record() helpers
 * step over those words, so load, save, reset, copy and comparison touch the gene alone.
 */
#include "scriptlib/types/TGene.h"

#include "foundation/File.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

GeneRecord& record(void* value) {
    return static_cast<GeneValue*>(value)->gene;
}

const GeneRecord& record(const void* value) {
    return static_cast<const GeneValue*>(value)->gene;
}

} // namespace

bool TGene::loadValue(void* value, File* file) {
    // Without a file the record's load gets a null line and decides the result.
    return record(value).load(file ? file->getLine(false) : nullptr);
}

void TGene::saveValue(const void* value, File* file, int indent) {
    if (!file)
        return;
    char text[GeneRecord::TEXT_SIZE];
    record(value).save(text);
    char line[GeneRecord::TEXT_SIZE + 64];
    // The line has 64 bytes beyond the text's size, so at most 63 tabs leave the whole text and
    // its zero room: an indent of 70 writes 63 tabs, -2 writes none.
    int tabs = indent < 0 ? 0 : indent > 63 ? 63 : indent;
    std::memset(line, '\t', std::size_t(tabs));
    std::snprintf(line + tabs, sizeof line - std::size_t(tabs), "%s", text);
    file->putLine(line);
}

void TGene::toString(const void* value, char* text, bool) {
    record(value).toString(text);
}

void* TGene::newValue(void* where) {
    void* block = newPlainValue(where);
    if (!block)
        return nullptr;
    // a value starts as a new gene does
    Gene fresh;
    GeneValue* v = static_cast<GeneValue*>(block);
    v->reserved[0] = v->reserved[1] = 0;
    new (&v->gene) GeneRecord(fresh);
    return block;
}

void TGene::deleteValue(void* value, bool release) {
    // No destructor runs on the record, so it must not come to own memory.
    deletePlainValue(value, release);
}

void TGene::initValue(void* value) {
    record(value).clear();
}

void TGene::assignValue(void* value, const void* source) {
    record(value) = record(source);
}

bool TGene::valueEqual(const void* a, const void* b) {
    return record(a) == record(b);
}
