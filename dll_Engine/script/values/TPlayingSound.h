#pragma once

#include "script/values/TEntity.h"

// A playing sound named by its handle; shown with its prototype's name while
// it plays.
class TPlayingSound : public TEntity {
public:
    void toString(const void* value, char* text, bool full) override;
};
