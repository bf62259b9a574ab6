#pragma once

// One timed key of a key list: a time in seconds and a three-component value.
class Key {
public:
    Key() = default;
    Key(float t, const float* v);
    Key(const Key&) = default;
    Key& operator=(const Key&) = default;
    virtual ~Key() = default;

    float time = 0.0f;
    float value[3] = {0.0f, 0.0f, 0.0f};
};
