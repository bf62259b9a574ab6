#pragma once

#include "script/LateParamInfo.h"

#include <cstdint>

// One declared parameter (or local) of a parameter structure.
struct ParamInfo {
    enum { NAME_SIZE = 30, MAX_LATE = 8 };

    // -1 for an untyped collection ("VCollection").
    int32_t typeId = -1;
    // 0 a plain value; n > 0 a script collection whose elements nest n - 1.
    int32_t collection = 0;
    char name[NAME_SIZE] = {};
    bool fixed = false;
    // The parameter carries a list of late sub-parameters.
    bool late = false;
    int32_t lateCount = 0;
    LateParamInfo lateParams[MAX_LATE];
};
