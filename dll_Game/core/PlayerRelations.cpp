/*
 * Keeps one party's standing toward the others: its attitude, the tension that moves it, and the
 * prices that follow from both. increaseTension only adds to the tension and warns;
 * processTensions cools it and, past a limit, calls changeRelationTo, which writes the new
 * attitude on both sides and carries it on to the friends of either. Attitude, tension and tension
 * tick are arrays indexed by party. The world definition decides whether tension may improve or
 * degrade a party's attitude. The price methods only read this state.
 */
#include "foundation/FormattedLine.h"
#include "foundation/IntConvert.h"
#include "framework/Framework.h"
#include "core/GameState.h"
#include "core/GlobalMessages.h"
#include "core/Party.h"
#include "core/Player.h"
#include "core/WorldDef.h"

#include <algorithm>

namespace {

bool validParty(int party) {
    return party >= 0 && party < Player::MAX_PARTIES;
}

bool humanOrComputer(const Player& p) {
    return p.state == Player::HUMAN || p.state == Player::COMPUTER;
}

// The world definition's party record, null without one.
const Party* definition(int party) {
    GameState* match = GameState::current();
    // Without a match or a world definition the result is null, which improvable and degradable
    // take as no, so tension then moves no attitude.
    if (!match || !match->worldDef || !validParty(party))
        return nullptr;
    return &match->worldDef->parties[party];
}

bool improvable(int party) {
    const Party* d = definition(party);
    return d && d->attitudeImprovable;
}

bool degradable(int party) {
    const Party* d = definition(party);
    return d && d->attitudeDegradable;
}

int tickNow() {
    return Framework::framework ? Framework::framework->getTickCount() : 0;
}

float tickSeconds() {
    return Framework::framework ? Framework::framework->getTickLength() : 0.0f;
}

// The notice a party gets when its attitude toward the changing party
// becomes e (it was d); -1 for none.
int relationNotice(int e, int d, Player::AttitudeChangeCause cause) {
    const bool tension = cause == Player::CAUSE_TENSION;
    const bool trade = cause == Player::CAUSE_TRADE;
    if (e == Player::HOSTILE)
        return tension ? GM_PARTY_TOOK_DAMAGE_DECLARES_WAR : trade ? GM_PARTY_CONVERTS_TO_ENEMY : -1;
    if (e == Player::FRIENDLY)
        return tension ? GM_PARTY_GRATEFUL_BECOMES_ALLY : trade ? GM_PARTY_CONVERTS_TO_ALLY : -1;
    // The new attitude is neither hostile nor friendly from here on, so the old one picks the
    // notice; a former enemy gets it whatever the cause.
    if (d == Player::HOSTILE)
        return GM_PARTY_CONVERTS_TO_NEUTRAL_FROM_ENEMY;
    if (d == Player::FRIENDLY)
        return tension ? GM_PARTY_TOOK_DAMAGE_BREAKS_PACT
               : trade ? GM_PARTY_CONVERTS_TO_NEUTRAL_FROM_ALLY
                       : -1;
    return -1;
}

} // namespace

void Player::tellWithName(int to, int message) const {
    GameState* match = GameState::current();
    // Drops the -1 that relationNotice gives for no notice, so its result can be passed on
    // unchecked.
    if (!match || message < 0 || message >= GM_COUNT)
        return;
    InsertedText inserts[2] = {{'p', name}, {0, nullptr}};
    match->announce(gGlobalMessages[message], inserts, to);
}

void Player::changeRelationTo(int other, Attitude to, bool, AttitudeChangeCause cause) {
    GameState* match = GameState::current();
    if (!match || !validParty(other) || other == partyIndex || !validParty(partyIndex))
        return;
    const int self = partyIndex;
    // Read before the loop, which can overwrite attitude[other] when i reaches other; the parties
    // after it must still be judged by the old value.
    const int old = attitude[other];
    for (int i = 0; i < MAX_PARTIES; ++i) {
        Player& p = match->players[i];
        if (i == self || !humanOrComputer(p) || !p.active)
            continue;
        const int d = p.attitude[self];
        const int r = p.attitude[other];
        int e;
        // Leaving a friendship, this party's friends all take the new attitude and the rest keep
        // theirs. Entering one, each party treats this one as it treats other; for other itself
        // that is its entry toward itself. In the remaining case friends of this party fall to
        // neutral and friends of other follow it: turning hostile to B also makes B's friend C
        // hostile, while a friend D becomes neutral.
        if (old == FRIENDLY)
            e = d == FRIENDLY ? int(to) : d;
        else if (to == FRIENDLY)
            e = r;
        else
            e = d == FRIENDLY ? int(NEUTRAL) : r == FRIENDLY ? int(to) : d;
        if (e == d)
            continue;
        attitude[i] = e;
        p.attitude[self] = e;
        // Both sides start afresh. Tension left standing could push the new attitude further on
        // the next processTensions call, and a tick of -1 cancels a pending gratitude notice.
        tension[i] = 0.0f;
        p.tension[self] = 0.0f;
        tensionTick[i] = -1;
        p.tensionTick[self] = -1;
        if (cause != CAUSE_SCRIPT)
            tellWithName(i, relationNotice(e, d, cause));
    }
    if (cause == CAUSE_TRADE && state != COMPUTER)
        match->players[other].tellWithName(self, to == FRIENDLY ? GM_YOU_CONVERT_TO_ALLY
                                                                : GM_YOU_CONVERT_TO_NEUTRAL);
}

void Player::increaseTension(int other, float amount) {
    if (!validParty(other) || other == partyIndex)
        return;
    const bool degrades = degradable(partyIndex);
    // Negative tension is gratitude. It counts only where the attitude may improve and is not
    // hostile, and each accepted amount restarts the wait that processTensions measures from this
    // tick.
    if (amount < 0.0f) {
        if (!improvable(partyIndex) || attitude[other] == HOSTILE)
            return;
        tensionTick[other] = tickNow();
    } else if (amount > 0.0f && !degrades) {
        return;
    }
    const float before = tension[other];
    tension[other] += amount;
    const float half = tensionLimit * 0.5f;
    const float now = tension[other];
    // Warns on crossing half the limit only: with a limit of 100, going from 40 to 55 warns and
    // from 55 to 60 does not, while a jump from 40 to 120 is left to processTensions.
    if (degrades && attitude[other] != HOSTILE && before < half && now >= half && now < tensionLimit)
        tellWithName(other, attitude[other] == NEUTRAL ? GM_PARTY_TOOK_DAMAGE_THREATENS_TO_DECLARE_WAR
                                                       : GM_PARTY_TOOK_DAMAGE_THREATENS_TO_BREAK_PACT);
}

void Player::processTensions() {
    GameState* match = GameState::current();
    if (!match || state != COMPUTER)
        return;
    // Each call cools by one tick's length, so a second call in the same tick would cool twice.
    const float dt = tickSeconds();
    const bool degrades = degradable(partyIndex);
    const bool improves = improvable(partyIndex);
    for (int j = 0; j < MAX_PARTIES; ++j) {
        if (j == partyIndex || !humanOrComputer(match->players[j]))
            continue;
        float t = tension[j];
        if (t > 0.0f)
            t = std::max(0.0f, t - tensionCooling * dt);
        else if (t < 0.0f)
            t = std::min(0.0f, t + gratitudeCooling * dt);
        tension[j] = t;
        const int a = attitude[j];
        // Friendship has a middle step: with a limit of 100, tension 150 turns a friend neutral
        // and 210 turns it hostile, while a neutral party turns hostile at 150 already.
        if (degrades && a != HOSTILE && t > tensionLimit) {
            if (a == FRIENDLY && t <= 2.0f * tensionLimit)
                changeRelationTo(j, NEUTRAL, false, CAUSE_TENSION);
            else
                changeRelationTo(j, HOSTILE, false, CAUSE_TENSION);
        } else if (improves && a == NEUTRAL && t < -tensionLimit) {
            changeRelationTo(j, FRIENDLY, false, CAUSE_TENSION);
        }
        // The attitude is read again because the change above may have altered it. The tick is
        // cleared before the tension test, so one spell of gratitude gives at most one notice.
        if (attitude[j] != HOSTILE && tensionTick[j] != -1 &&
            float(tickNow() - tensionTick[j]) * dt > 20.0f) {
            tensionTick[j] = -1;
            if (tension[j] < 5.0f)
                tellWithName(j, attitude[j] == NEUTRAL ? GM_PARTY_GRATEFUL_PACT_CHEAPER
                                                       : GM_PARTY_GRATEFUL_PACT_STRONGER);
        }
    }
}

float Player::getPriceFactor(int other) const {
    if (!validParty(other))
        return 1.0f;
    GameState* match = GameState::current();
    const int otherState = match ? match->players[other].state : CLOSED;
    const int a = std::clamp(int(attitude[other]), 0, 2);
    // Row 0 serves a computer party facing one that is not, row 1 the reverse; two of the same
    // kind trade at 1.
    if (state == COMPUTER && otherState != COMPUTER)
        return priceFactor[0][a];
    if (state != COMPUTER && otherState == COMPUTER)
        return priceFactor[1][a];
    return 1.0f;
}

int Player::getPriceOfFriendship(int other) const {
    GameState* match = GameState::current();
    if (!match || state != COMPUTER || !validParty(other))
        return 0;
    float gratitude = 0.0f;
    bool shownAlly = false;
    for (int j = 0; j < MAX_PARTIES; ++j) {
        if (j == partyIndex || attitude[j] != FRIENDLY || !humanOrComputer(match->players[j]))
            continue;
        gratitude = std::max(gratitude, -tension[j]);
        if (match->worldPartyType(j) == Party::SHOWN)
            shownAlly = true;
    }
    // The price of one point of tension: with a pact price of 1000 and a limit of 100 it is 10, so
    // a shown ally and a best gratitude of 50 among the friends make 1500.
    const float k = float(pactPrice) / tensionLimit;
    if (shownAlly)
        return IntConvert::toInt(float(pactPrice) + gratitude * k);
    // Gratitude lowers the price and tension raises it: with the same numbers, a neutral party at
    // -50 pays 1000 - 500 = 500.
    const float t = tension[other];
    const float factor = t < 0.0f ? k : tensionPriceFactor;
    const int base = attitude[other] == NEUTRAL ? pactPrice : peacePrice;
    return IntConvert::toInt(double(base) + double(IntConvert::toInt(factor * t)));
}
