#pragma once

#include "script/Type.h"
#include "core/Gene.h"

#include <cstdint>

// A script value of type Gene: the fields of a gene, without its count.
struct GeneValue {
    // Where the counted gene keeps its table pointer and count.
    int32_t reserved[2];
    GeneRecord gene;
};

static_assert(sizeof(GeneValue) == 88, "a gene value is 88 bytes");
static_assert(alignof(GeneValue) == 4, "values pack on 4 bytes");

// Script type Gene: a gene record with the gene's own text, reset, copy and
// comparison.
class TGene : public Type {
public:
    TGene() { size = int32_t(sizeof(GeneValue)); }
    bool loadValue(void* value, File* file) override;
    void saveValue(const void* value, File* file, int indent) override;
    void toString(const void* value, char* text, bool full) override;
    void* newValue(void* where) override;
    void deleteValue(void* value, bool release) override;
    void initValue(void* value) override;
    void assignValue(void* value, const void* source) override;
    bool valueEqual(const void* a, const void* b) override;
};
