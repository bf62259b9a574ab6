#pragma once

#include <cstdint>

// One late sub-parameter of a parameter: a value the handler fills in before
// it evaluates the parameter's expression.
struct LateParamInfo {
    int32_t typeId = -1;
    int32_t collection = 0;
    char name[32] = {};
};
