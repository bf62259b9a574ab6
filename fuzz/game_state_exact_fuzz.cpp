// "game_state_exact.txt", the exact values beside "game_state.txt": counts
// that do not match the parties' genes, tensions outside the tables or a
// short file fail the load.
#include "FuzzGame.h"

#include "RunTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GameState* state = fuzz::gameState();
    static bool made = [state] {
        std::snprintf(Framework::framework->worldFolder, sizeof Framework::framework->worldFolder, "%s",
                      "../worlds/fuzz");
        fuzz::tree().write("worlds/fuzz/global.var", "variables\n\nend\n");
        fuzz::tree().write("save/f/.keep", "");
        for (int i = 0; i < Player::MAX_PARTIES; ++i)
            state->players[i].partyIndex = i;
        return state->save("../save/f");
    }();
    fuzz::check(made, "the scratch save is written");
    fuzz::write("save/f/game_state_exact.txt", data, size);
    state->load("../save/f");
    for (const Player& p : state->players)
        fuzz::check(p.partyIndex >= 0 && p.partyIndex < Player::MAX_PARTIES,
                    "party indexes stay in the tables");
    return 0;
}
