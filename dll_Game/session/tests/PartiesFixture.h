#pragma once

#include "MatchFixture.h"

#include <string>
#include <vector>

// Four parties of a match (0 human "Ann", 1..3 computer "Bob", "Cy", "Dee"),
// all neutral toward each other, with a text template for every global
// message: its text is the message's last name part, a colon and the
// inserted party name.
class PartiesTest : public MatchTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets the attitude both ways.
    void relate(int a, int b, int attitude);
    // The announcements shown since the last call, texts only.
    std::vector<std::string> notices();
    // The attitude table of the four parties is symmetric.
    void expectSymmetric();
    // The world definition's constraints of a computer party.
    void constraints(int party, bool improvable, bool degradable);
    // A gene of that level in the party's pool, with that id.
    class Gene* gene(int party, int id, float level);
    // Ticks in whole seconds of the match's tick length, rounded up.
    int ticksFor(float seconds) const;
};
