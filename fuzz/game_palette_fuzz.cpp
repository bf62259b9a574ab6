// The party colour palette: whatever the file says its count is, at most
// the palette's 100 entries are stored, each name ended within its field and
// each colour within 0..1.
#include "FuzzGame.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GameState* state = fuzz::gameState();
    fuzz::write("data/fuzz_colors.txt", data, size);
    float colors[GameState::MAX_COLORS][3] = {};
    const int n = state->loadColors("../data", "fuzz_colors.txt", colors);
    fuzz::check(n >= 0 && n <= GameState::MAX_COLORS, "the count stays within the palette");
    for (int i = 0; i < n; ++i) {
        fuzz::check(std::memchr(state->colorNames[i], 0, GameState::COLOR_NAME_SIZE) != nullptr,
                    "a name ends within its field");
        for (float c : colors[i])
            fuzz::check(c >= 0.0f && c <= 1.0f, "a colour is within 0..1");
    }
    return 0;
}
