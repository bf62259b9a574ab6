#pragma once

#include <string>

namespace MsGUI {

// The masked form of a secret caption: one '*' per byte of the text (so a
// multi-byte character shows as several), at most 1023. Each mask holds its
// own asterisks, so any number may be alive at once.
class MSecretMask {
public:
    enum { MAX_BYTES = 1023 };

    // Null reads as "".
    explicit MSecretMask(const char* text);
    const char* GetMask() const { return mask.c_str(); }
    operator const char*() const { return mask.c_str(); }

private:
    std::string mask;
};

} // namespace MsGUI
