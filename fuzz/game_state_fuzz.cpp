// "game_state.txt" of a save through GameState::load on a scratch run tree:
// a strict key that does not match, a broken party block, a map location's
// status the map does not know or a short file fails the load; whatever
// reads back writes and reads again.
#include "FuzzGame.h"

#include "RunTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GameState* state = fuzz::gameState();
    static bool made = [state] {
        std::snprintf(Framework::framework->worldFolder, sizeof Framework::framework->worldFolder, "%s",
                      "../worlds/fuzz");
        fuzz::tree().write("worlds/fuzz/global.var", "variables\n\nend\n");
        // One map location: its status and description lines are read.
        fuzz::tree().write("worlds/fuzz/locations/drift.ml", "1 2\n");
        fuzz::tree().write("save/f/.keep", "");
        fuzz::tree().write("save/g/.keep", "");
        for (int i = 0; i < Player::MAX_PARTIES; ++i)
            state->players[i].partyIndex = i;
        return state->save("../save/f");
    }();
    fuzz::check(made, "the scratch save is written");
    fuzz::write("save/f/game_state.txt", data, size);
    if (state->load("../save/f")) {
        fuzz::check(state->save("../save/g"), "a loaded state saves");
        fuzz::check(state->load("../save/g"), "what was saved loads again");
    }
    return 0;
}
