/*
 * Answers a ship-to-ship request on the spot by marking this ship's requested record: a flag for
 * states that last until revoked, the current tick for one-time events. No effect is carried out
 * here, and the reply is never filled in.
 */
#include "shipai/ShipScript.h"

#include "graphics/physics/SimClock.h"
#include "ships/AIRequest.h"

namespace {

enum {
    MSG_RESURECT_SELF = 38,
    MSG_STUN = 39,
    MSG_REGAIN_CONTROL_OF_SELF = 40,
    MSG_BERSERK = 41,
    MSG_STOP_BERSERK = 42,
    MSG_RELOCATE = 44
};

} // namespace

// False tells the sender that the request was null or its code is not handled here.
bool ShipScript::handleRequest(AIRequest* request, AIReply*) {
    if (!request)
        return false;
    switch (request->code) {
    case MSG_STUN:
        requested.stunned = true;
        return true;
    case MSG_REGAIN_CONTROL_OF_SELF:
        requested.stunned = false;
        return true;
    case MSG_BERSERK:
        requested.berserk = true;
        return true;
    case MSG_STOP_BERSERK:
        requested.berserk = false;
        return true;
    case MSG_RESURECT_SELF:
        requested.resurrectTick = SimClock::tickCount();
        return true;
    case MSG_RELOCATE:
        requested.relocateTick = SimClock::tickCount();
        return true;
    default:
        // the tag question (MSG_GiveMeTag) and anything else
        return false;
    }
}
