/*
 * Fills the player records of a match in passes that build on each other: who plays, then teams,
 * attitudes, start positions, colours, factions and starting goods. Settings flow from the lobby
 * slots through slotParties into players[], and hidden parties then take theirs from the world
 * definition. The order matters, as team sizes and attitudes need the unique teams and starting
 * genes need the drawn faction. Without a world definition the parties stay closed.
 */
#include "foundation/Random.h"
#include "framework/Framework.h"
#include "core/MatchHooks.h"
#include "core/GameState.h"
#include "core/WorldDef.h"
#include "core/DNA.h"

#include <algorithm>
#include <cstring>

// The party set-up of a new match: the lobby's slots and the world's parties
// become the 256 party records. Every draw comes from the framework's Random.

namespace {

enum { MAX_TEAMS = 16 };

static_assert(Party::MAX_COLOR == GameState::MAX_COLORS - 1, "a party's colour is one of the palette's");

// Guards the teamCount array below: a team of -1 or of 16 and up has no counter, so its party is
// left out of the counts.
bool countedTeam(int team) {
    return team >= 0 && team < MAX_TEAMS;
}

// Callers use the result as an index below n. Without a framework or a Random it is 0.
int32_t draw(int32_t n) {
    Random* r = Framework::framework ? Framework::framework->random : nullptr;
    return r ? r->genLong(n) : 0;
}

} // namespace

void GameState::initPlayers() {
    WorldDef* w = worldDef;
    const SlotInfo* slots = matchHooks().lobbySlots ? matchHooks().lobbySlots() : nullptr;
    // 1. Nobody takes part.
    for (int i = 0; i < MAX_PARTIES; ++i) {
        Player& p = players[i];
        p.partyIndex = i;
        p.state = Player::CLOSED;
        p.passive = false;
        p.slotKind = Player::SLOT_NONE;
    }
    if (!w)
        return;
    const int numSlots = std::clamp(int(w->numSlots), 0, int(WorldDef::MAX_SLOTS));
    // 2. The lobby's slots over the parties they fill, as one block each.
    for (int s = 0; s < numSlots && slots; ++s) {
        const int party = w->slotParties[s];
        // Assigns just the SlotInfo part of the Player; what Player itself adds keeps its value
        // from step 1. If two slots name the same party, the later one wins.
        if (party >= 0 && party < MAX_PARTIES)
            static_cast<SlotInfo&>(players[party]) = slots[s];
    }
    // 3. Who controls each slot's party.
    for (int s = 0; s < numSlots; ++s) {
        const int party = w->slotParties[s];
        if (party < 0 || party >= MAX_PARTIES)
            continue;
        Player& p = players[party];
        // An open slot becomes a passive computer party. The team counts and the faction draw
        // below skip passive parties, and a shown one gets a team of its own in step 5.
        if (p.state == Player::OPEN) {
            p.state = Player::COMPUTER;
            p.passive = true;
            p.slotKind = Player::SLOT_OPEN_TURNED_COMPUTER;
        } else if (p.state == Player::HUMAN) {
            p.slotKind = Player::SLOT_HUMAN;
        } else if (p.state == Player::COMPUTER) {
            p.slotKind = Player::SLOT_COMPUTER;
        }
    }
    // 4. Hidden parties are computer parties of the world's own.
    for (int i = 0; i < MAX_PARTIES; ++i) {
        const Party& d = w->parties[i];
        if (d.type != Party::HIDDEN)
            continue;
        // Runs after the slots, so for a hidden party the world's values replace what a slot put
        // there.
        Player& p = players[i];
        p.state = Player::COMPUTER;
        std::snprintf(p.name, sizeof p.name, "%s", d.displayName);
        p.faction = d.faction;
        p.team = d.team;
        p.color = d.color;
        p.nofParticipants = 0;
    }
    // 5. Unique teams: the lowest team nobody is on.
    int32_t teamCount[MAX_TEAMS];
    // Starts from the world's own counts, to which the next loop adds playing shown parties with a
    // selectable team. A count of 0 then means a free team.
    for (int t = 0; t < MAX_TEAMS; ++t)
        teamCount[t] = w->fixedTeamCounts[t];
    for (int i = 0; i < MAX_PARTIES; ++i) {
        const Player& p = players[i];
        const Party& d = w->parties[i];
        if (takesPart(i) && !p.passive && d.type == Party::SHOWN &&
            d.teamConstraint == Party::TEAM_SELECTABLE && countedTeam(p.team))
            ++teamCount[p.team];
    }
    for (int i = 0; i < MAX_PARTIES; ++i) {
        Player& p = players[i];
        const Party& d = w->parties[i];
        const bool shownPassive = d.type == Party::SHOWN && p.passive;
        const bool uniqueDefined = d.type != Party::UNUSED && d.teamConstraint == Party::TEAM_UNIQUE;
        if (!shownPassive && !uniqueDefined)
            continue;
        // With counts 1, 1, 0, 0 for the first teams, the first party here gets team 2 and the
        // next one team 3, because the count is set at once. If no count is 0, the party keeps the
        // team it had.
        for (int t = 0; t < MAX_TEAMS; ++t)
            if (teamCount[t] == 0) {
                p.team = t;
                teamCount[t] = 1;
                break;
            }
    }
    // 6. The largest team of shown parties that play.
    std::fill(teamCount, teamCount + MAX_TEAMS, 0);
    // Counts anew, without the world's fixed counts but with the teams just handed out. Parties on
    // teams 0, 0 and 1 give 2.
    largestTeamSize = 0;
    for (int i = 0; i < MAX_PARTIES; ++i) {
        const Player& p = players[i];
        if (takesPart(i) && w->parties[i].type == Party::SHOWN && !p.passive && countedTeam(p.team))
            largestTeamSize = std::max(largestTeamSize, ++teamCount[p.team]);
    }
    // 7. A fresh record for every party that plays.
    for (int i = 0; i < MAX_PARTIES; ++i)
        if (takesPart(i))
            players[i].clear();
    // 8. Starting attitudes, both ways.
    for (int i = 0; i < MAX_PARTIES; ++i) {
        if (!takesPart(i))
            continue;
        for (int j = i; j < MAX_PARTIES; ++j) {
            if (!takesPart(j))
                continue;
            const Party& a = w->parties[i];
            const Party& b = w->parties[j];
            const bool hiddenA = a.type == Party::HIDDEN, hiddenB = b.type == Party::HIDDEN;
            int32_t attitude = Player::HOSTILE;
            // Team -1 means no team, so sharing it makes no friends. Between different teams, two
            // shown parties stay hostile, a hidden one facing a shown one decides by its own
            // attitude flag, and two hidden ones need both flags set to be neutral.
            if (j == i || (players[i].team != -1 && players[i].team == players[j].team))
                attitude = Player::FRIENDLY;
            else if (hiddenA && hiddenB)
                attitude = a.attitude && b.attitude ? Player::NEUTRAL : Player::HOSTILE;
            else if (hiddenA || hiddenB)
                attitude = (hiddenA ? a.attitude : b.attitude) ? Player::NEUTRAL : Player::HOSTILE;
            players[i].attitude[j] = attitude;
            players[j].attitude[i] = attitude;
            players[i].displayedAttitude[j] = attitude;
            players[j].displayedAttitude[i] = attitude;
        }
    }
    // 9. Fixed start positions first.
    const int numStarts = std::clamp(int(w->numStartPositions), 0, int(WorldDef::MAX_START_POSITIONS));
    bool used[WorldDef::MAX_START_POSITIONS] = {};
    // Equals the number of unused entries below numStarts, which step 10 checks before it draws.
    // It falls only when an entry is newly marked, so two parties fixed to one position share it
    // and cost one.
    int freeStarts = numStarts;
    for (int i = 0; i < MAX_PARTIES; ++i) {
        const Party& d = w->parties[i];
        if (!takesPart(i) || d.startPosConstraint != 2)
            continue;
        players[i].startPos = -1;
        // Finds the position by its index field but stores its place in the array: with index
        // fields 4, 7, 9 and a startPos of 7 the party gets 1. Without a match it keeps -1.
        for (int k = 0; k < numStarts; ++k)
            if (w->startPositions[k].index == d.startPos) {
                players[i].startPos = k;
                if (!used[k]) {
                    used[k] = true;
                    --freeStarts;
                }
                break;
            }
    }
    // 10. Random ones among those left; with none left the party starts nowhere.
    for (int i = 0; i < MAX_PARTIES; ++i) {
        const Party& d = w->parties[i];
        if (!takesPart(i))
            continue;
        if (d.startPosConstraint == 0) {
            players[i].startPos = -1;
        } else if (d.startPosConstraint == 1) {
            players[i].startPos = -1;
            if (freeStarts <= 0)
                continue;
            int k;
            do
                k = draw(numStarts);
            while (used[k]);
            used[k] = true;
            --freeStarts;
            players[i].startPos = k;
        }
    }
    // 11. Colours: the automatic ones take the highest free palette entries.
    std::vector<bool> colorUsed(std::size_t(std::max(numColors, 1)), false);
    for (int i = 0; i < MAX_PARTIES; ++i)
        if (takesPart(i) && w->parties[i].colorConstraint != 2 && players[i].color >= 0 &&
            players[i].color < int(colorUsed.size()))
            colorUsed[std::size_t(players[i].color)] = true;
    for (int i = 0; i < MAX_PARTIES; ++i) {
        if (!takesPart(i) || w->parties[i].colorConstraint != 2)
            continue;
        // Searches down from the top of the palette. With 4 colours and 3 and 1 taken, automatic
        // parties get 2, then 0; once all are taken the search stops at 0 and further ones share
        // that colour.
        int c = std::max(numColors - 1, 0);
        while (c > 0 && colorUsed[std::size_t(c)])
            --c;
        colorUsed[std::size_t(c)] = true;
        players[i].color = c;
    }
    // 12. Random factions.
    const int numFactions = w->getNumFactions();
    for (int i = 0; i < MAX_PARTIES; ++i) {
        if (!takesPart(i))
            continue;
        Player& p = players[i];
        const Party& d = w->parties[i];
        p.factionRandomised = false;
        // Faction -1 stands for undecided. The draw must come before step 13, which picks starting
        // values by faction.
        if (!p.passive && d.factionConstraint != 0 && p.faction == -1 && numFactions > 0) {
            p.faction = draw(numFactions);
            p.factionRandomised = true;
        }
    }
    // 13. Starting blood, maintenance and genes.
    for (int i = 0; i < MAX_PARTIES; ++i) {
        if (!takesPart(i))
            continue;
        Player& p = players[i];
        const Party& d = w->parties[i];
        // Constraint 0 takes blood, limit and genes from the world's party definition, otherwise
        // the faction supplies them. A faction still outside 0 to numFactions - 1 sets none of
        // them.
        if (d.factionConstraint == 0) {
            p.bloodAmount = float(d.blood);
            p.startMaintenanceLimit = d.maintenance;
            p.genePool->set(&d.genePool);
            p.blueprints->set(&d.blueprints);
        } else if (p.faction >= 0 && p.faction < numFactions) {
            p.bloodAmount = float(w->getInitialBloodAmount(p.faction));
            p.startMaintenanceLimit = w->getStartMaintenanceLimit(p.faction);
            p.genePool->set(w->getInitialGenePool(p.faction));
            p.blueprints->set(w->getInitialGeneBlueprints(p.faction));
        }
        // Comes last because it reads the gene pool that was just set.
        p.addBlueprints(p.genePool);
    }
}
