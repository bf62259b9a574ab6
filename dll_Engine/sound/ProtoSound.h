#pragma once

// One sound prototype: a loaded sample with its category.
struct ProtoSound {
    unsigned buffer = 0; // the back-end's buffer, 0 while not loaded
    unsigned reserved = 0;
    float duration = 0.0f; // as the back-end reports it
    char name[300] = {};
    int categoryIndex = -1; // into the category table; -1 for an unknown id
};
