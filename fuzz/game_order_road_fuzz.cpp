// The order road of a headless match: blocks as the session hands them to a
// tick (any sender, length, kind and words; targets that are ships of the
// sender's party, of another party, nothing or the null handle) taken in by
// the game flow. The tick's channel is left empty, and every order recorded
// for an entity went to an entity of the sender's party.
#include "FuzzGame.h"
#include "FuzzShips.h"

#include "net/ClientSession.h"
#include "net/DataBlock.h"
#include "net/WireBytes.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/Messenger.h"
#include "world/OrderReplay.h"
#include "world/SpecificParams.h"

#include <cstring>

namespace {

// Participant 0 commands party 1, participant 1 party 2 (as an assistant),
// participant 2 is an observer.
Game* match() {
    static Game* game = [] {
        fuzz::shipWorld();
        Game* g = fuzz::makeGame();
        GameState* state = GameState::current();
        for (Player& p : state->players) {
            p.state = Player::CLOSED;
            p.nofParticipants = 0;
        }
        state->players[1].state = Player::HUMAN;
        state->players[1].nofParticipants = 1;
        state->players[1].participants[0] = 0;
        state->players[2].state = Player::HUMAN;
        state->players[2].nofParticipants = 2;
        state->players[2].participants[0] = 3;
        state->players[2].participants[1] = 1;
        Framework::framework->session = new ClientSession(0, 0, 0, false, nullptr, nullptr, nullptr);
        if (!Framework::framework->orderReplay)
            Framework::framework->orderReplay = new OrderReplay;
        return g;
    }();
    return game;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Game* game = match();
    World* world = fuzz::shipWorld();
    Entity* ships[2] = {fuzz::testShip(world, 1), fuzz::testShip(world, 2)};
    if (!ships[0] || !ships[1])
        return 0;
    ClientSession* session = Framework::framework->session;
    OrderReplay* replay = Framework::framework->orderReplay;
    replay->clear();
    int blocks = 0;
    for (size_t at = 0; at + 4 <= size && blocks < 16; ++blocks) {
        const NetType type = (data[at] & 7) == 7 ? POVS_MISMATCH : MESSAGE;
        const int participant = int(int8_t(data[at + 1])) % 4;
        const int target = data[at + 2] % 4;
        int length = data[at + 3] * 3;
        at += 4;
        DataBlock* b = new DataBlock(participant, type, 0, Framework::framework->tickCount, 0, nullptr);
        const size_t take =
            std::min<size_t>(size - at, size_t(std::min(length, int(DataBlock::MAX_PAYLOAD))));
        std::memcpy(b->payload, data + at, take);
        at += take;
        b->length = length > DataBlock::MAX_PAYLOAD ? DataBlock::MAX_PAYLOAD : length;
        if (b->length >= 16 && target == 1) {
            wire::putInt(b->payload + 8, -1);
            wire::putInt(b->payload + 12, -1);
        } else if (b->length >= 16 && target >= 2) {
            const Handle& h = ships[target - 2]->getHandle();
            wire::putInt(b->payload + 8, h.getId());
            wire::putInt(b->payload + 12, h.getIndex());
        }
        session->getOrders()->addDataBlockToEnd(b);
    }
    game->processOrdersFromOtherPlayers();
    fuzz::check(session->getOrders()->size() == 0, "the tick's channel is left empty");
    fuzz::check(replay->getCount() <= blocks, "at most one record a block");
    for (OrderReplay::Data* r = replay->rewind(); r; r = r->next()) {
        fuzz::check(r->party == 1 || r->party == 2, "only the parties of participants record orders");
        if (r->receiver.getId() == -1)
            continue;
        Handle h = r->receiver;
        Entity* e = world->getEntity(h);
        fuzz::check(e && e->getPlayer() == r->party, "an order goes only to an entity of its party");
    }
    Framework::framework->messenger->advance();
    world->clear();
    return 0;
}
