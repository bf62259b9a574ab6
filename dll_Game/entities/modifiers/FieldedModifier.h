#pragma once

#include "core/Modifier.h"

#include <initializer_list>

// A modifier class with N definition fields and the placeholder after them;
// the class names their kinds once, in file order.
template <int N> class FieldedModifier : public Modifier {
public:
    explicit FieldedModifier(std::initializer_list<int> kinds) {
        int i = 0;
        for (int kind : kinds)
            if (i < N)
                fields[i++].init(kind, 0);
        for (; i <= N; ++i)
            fields[i].init(Field::NONE, 0);
    }
    Field* getFields(int* total, int* definitionCount) override {
        if (total)
            *total = N + 1;
        if (definitionCount)
            *definitionCount = N;
        return fields;
    }

protected:
    float real(int i) const { return fields[i].real.value; }
    int integer(int i) const { return fields[i].integer.value; }
    bool yes(int i) const { return fields[i].yesNo; }

    Field fields[N + 1];
};
