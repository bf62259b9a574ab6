#pragma once

// The position of a record in the class registry, -1 when no class of that
// name is registered. Valid only until the registry is sorted again or a
// record is removed.
struct HCreateFunc {
    int index = -1;

    HCreateFunc() = default;
    explicit HCreateFunc(int i) : index(i) {}
    bool operator==(const HCreateFunc& o) const { return index == o.index; }
    bool operator!=(const HCreateFunc& o) const { return index != o.index; }
    bool operator==(int i) const { return index == i; }
    bool operator!=(int i) const { return index != i; }
};
