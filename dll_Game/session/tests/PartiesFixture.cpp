/*
 * Prepares four neutral parties on top of the match fixture and gives every global message a
 * template whose text identifies it. Tests change attitudes or constraints, let the match run, and
 * read the resulting announcements back through notices(). The template table and the message
 * indexes are process-wide, so set-up and tear-down both clear them.
 */
#include "PartiesFixture.h"

#include "foundation/FormattedLine.h"
#include "interface/MGuiInfoCollector.h"
#include "core/GlobalMessages.h"
#include "core/GlobalTexts.h"
#include "core/Party.h"
#include "core/WorldDef.h"
#include "core/Attribute.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "world/Messenger.h"

#include <cmath>
#include <cstring>

void PartiesTest::SetUp() {
    MatchTest::SetUp();
    for (int i = 0; i < GM_COUNT; ++i) {
        std::string name = globalMessageName(i);
        // The part after the last slash names the message: one ending in "/ally" gets "ally:%p",
        // shown for Bob as "ally:Bob". The empty second line leaves it without a sound of its own.
        write("data/texts/" + name + ".txt", name.substr(name.rfind('/') + 1) + ":%p\n\n");
    }
    // Templates of the same names may be loaded already, with other texts.
    clearGlobalTexts();
    FormattedLine::clear();
    for (int i = 0; i < GM_COUNT; ++i)
        gGlobalMessages[i] = registerGlobalText(globalMessageName(i));
    const char* names[] = {"Ann", "Bob", "Cy", "Dee"};
    for (int i = 0; i < 4; ++i) {
        party(i, i == 0 ? Player::HUMAN : Player::COMPUTER);
        std::snprintf(state->players[i].name, sizeof state->players[i].name, "%s", names[i]);
        state->players[i].maintenanceLimit = 100;
        state->worldDef->parties[i].type = Party::HIDDEN;
        for (int j = 0; j < 4; ++j)
            state->players[i].attitude[j] = i == j ? Player::FRIENDLY : Player::NEUTRAL;
    }
    state->activePlayer = 0;
    // The parties have no ships: nobody loses for that.
    state->defaultVictoryCheck = false;
    MsGUI::MGuiInfoCollector::Instance()->SetActivePlayerID(0);
    // Discards whatever set-up posted, so a test's first call returns only its own announcements.
    notices();
}

void PartiesTest::TearDown() {
    MsGUI::MGuiInfoCollector::Instance()->SetActivePlayerID(-1);
    // The indexes point into the table cleared next, so they must not outlive it.
    for (int& m : gGlobalMessages)
        m = -1;
    clearGlobalTexts();
    FormattedLine::clear();
    MatchTest::TearDown();
}

void PartiesTest::relate(int a, int b, int attitude) {
    state->players[a].attitude[b] = attitude;
    state->players[b].attitude[a] = attitude;
}

std::vector<std::string> PartiesTest::notices() {
    std::vector<std::string> out;
    for (const std::string& line : posted())
        if (line.rfind("show_announce(", 0) == 0)
            out.push_back(line.substr(14, line.find(',') - 14));
    return out;
}

void PartiesTest::expectSymmetric() {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(state->players[i].attitude[j], state->players[j].attitude[i]) << i << " " << j;
}

void PartiesTest::constraints(int party, bool improvable, bool degradable) {
    state->worldDef->parties[party].attitudeImprovable = improvable;
    state->worldDef->parties[party].attitudeDegradable = degradable;
}

Gene* PartiesTest::gene(int party, int id, float level) {
    Gene* g = new Gene(ATTRIBUTE_ABILITY, Attribute::SPEED, 1);
    g->level = level;
    g->id = id;
    state->players[party].genePool->addGene(g);
    return g;
}

int PartiesTest::ticksFor(float seconds) const {
    // Rounding up makes sure the time has fully passed: with a tick of 0.3 s, 1 s takes 4 ticks,
    // not 3.
    return int(std::ceil(seconds / fw->getTickLength()));
}
