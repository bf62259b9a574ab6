// The match state's life cycle: the listeners, the palette and its limit,
// the world start with its background and theme, and the map locations.
#include "MatchFixture.h"

#include "core/MorphTable.h"
#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "script/Type.h"
#include "core/MapLocation.h"
#include "foundation/TextBuffer.h"
#include "sound/PlayingSound.h"
#include "core/WorldDef.h"
#include "core/Gene.h"
#include "world/Messenger.h"

#include <string>

namespace {

using MatchLife = MatchTest;

// Every id here must have a listener while the match state exists and none once it is deleted, so
// both loops of the first test walk the same list. Ids 76 and 21 are left out because that test
// expects them to have none.
const int LISTENED[] = {77, 58, 59, 60, 61, 62, 63, 64, 68, 69, 70, 71,
                        72, 73, 74, 75, 38, 66, 65, 67, 78, 80, 79};

TEST_F(MatchLife, ListenersAreRegisteredAndGivenBack) {
    for (int id : LISTENED)
        EXPECT_TRUE(fw->messenger->hasListeners(id)) << id;
    EXPECT_FALSE(fw->messenger->hasListeners(76));
    EXPECT_FALSE(fw->messenger->hasListeners(21));
    // The framework's pointer is cleared before the delete and the fixture's after it, so neither
    // is left holding the freed state.
    fw->engineState = nullptr;
    delete state;
    state = nullptr;
    for (int id : LISTENED)
        EXPECT_FALSE(fw->messenger->hasListeners(id)) << id;
}

TEST_F(MatchLife, AppStartReadsThePaletteAndStartsTheCounters) {
    EXPECT_EQ(state->numColors, 3);
    EXPECT_STREQ(state->colorNames[1], "green");
    EXPECT_FLOAT_EQ(state->colors[1][1], 1.0f);
    EXPECT_FLOAT_EQ(state->colors[2][0], 0.0f);
    EXPECT_EQ(state->nextGeneId, 1);
    EXPECT_EQ(state->activePlayer, -1);
    ASSERT_NE(state->worldDef, nullptr);
    EXPECT_GE(GameState::morphingSound, 0);
    // Constructing the gene is enough to draw an id: it takes 1 and the counter moves on to 2.
    Gene g;
    EXPECT_EQ(g.id, 1) << "genes take ids from the match's counter";
    EXPECT_EQ(state->nextGeneId, 2);
}

TEST_F(MatchLife, ThePaletteKeepsAtMostAHundredEntries) {
    // The count of the file says 150; the match state and the lobby index
    // the palette by what is stored.
    std::string file = "150\n";
    // An entry is two lines, a name and then three channel values. The index doubles as the red
    // value and stays below 150, so the 0..255 limit does not touch it.
    for (int i = 0; i < 150; ++i)
        file += "colour" + std::to_string(i) + "\n" + std::to_string(i) + " 0 0\n";
    write("data/many.txt", file);
    // The colours go into the caller's array but the names into the state's own colorNames, so
    // each load below overwrites the names of the one before.
    float colors[GameState::MAX_COLORS][3] = {};
    EXPECT_EQ(state->loadColors("../data", "many.txt", colors), 100);
    EXPECT_STREQ(state->colorNames[99], "colour99");
    EXPECT_FLOAT_EQ(colors[99][0], 99.0f / 255.0f);

    // A short or broken file stores what reads.
    write("data/short.txt", "5\nred\n255 0 0\nblue\nnot numbers\n");
    // The file promises five entries. Red reads whole, while blue has a name but no numbers and is
    // not counted, which leaves 1.
    EXPECT_EQ(state->loadColors("../data", "short.txt", colors), 1);
    write("data/empty.txt", "");
    EXPECT_EQ(state->loadColors("../data", "empty.txt", colors), 0);
    EXPECT_EQ(state->loadColors("../data", "none.txt", colors), 0);
    write("data/long.txt", "1\n" + std::string(200, 'n') + "\n300 -5 128\n");
    EXPECT_EQ(state->loadColors("../data", "long.txt", colors), 1);
    // The name of 200 letters is cut to 29 characters plus the terminator.
    EXPECT_EQ(std::string(state->colorNames[0]).size(), 29u);
    // 300 is lowered to 255 and stored as 1.0; -5 is raised to 0 and stored as 0.0.
    EXPECT_FLOAT_EQ(colors[0][0], 1.0f) << "values are kept within 0..255";
    EXPECT_FLOAT_EQ(colors[0][1], 0.0f);
}

TEST_F(MatchLife, GameStartPostsTheSetUpAndPlaysTheThemeOnlyWhenAsked) {
    std::snprintf(state->worldDef->music, sizeof state->worldDef->music, "%s", "first");
    std::snprintf(state->worldDef->background, sizeof state->worldDef->background, "%s", "first");
    // The table is reached through instance() and not through the state, so an entry would carry
    // over into the next match if the start did not clear it.
    MorphTable::instance()->add(Handle(1, 11), Handle(2, 22));
    state->initGameStart();
    EXPECT_EQ(MorphTable::instance()->size(), 0) << "a new match starts without the last one's morphs";
    EXPECT_EQ(posted(), std::vector<std::string>{"players_initialized()"});
    EXPECT_STREQ(state->currentBackground, "first");
    // -1 means that no theme was chosen, although the world names one: playTheme is still off.
    EXPECT_EQ(state->musicPrototype, -1);
    EXPECT_EQ(sound->playing("music/first"), 0);

    fw->config->get("playTheme")->value.b = true;
    state->initGameStart();
    EXPECT_GE(state->musicPrototype, 0);
    EXPECT_EQ(sound->playing("music/first"), 1);
    // musicPrototype says which sound is the theme, and music finds the one instance that is
    // playing.
    EXPECT_EQ(sound->getPlayingSound(state->music)->prototype, state->musicPrototype);
    state->shutdownPlay();
    // Shutting down only requests the stop, so the sound can still be looked up here.
    EXPECT_EQ(sound->getPlayingSound(state->music)->state, PlayingSound::STOP_REQUESTED);
}

// A world's background names a folder of the backgrounds: a name that
// leaves it opens nothing and leaves the match without a background.
TEST_F(MatchLife, ABackgroundNameLeavingItsFolderIsNone) {
    // The names climb out directly, through a subfolder or by an absolute path. "a/../../b" enters
    // a, goes back, and then ends one level above the start.
    for (const char* name : {"../../../../../../etc", "..", "a/../../b", "/etc", "c:\\x"}) {
        std::snprintf(state->worldDef->background, sizeof state->worldDef->background, "%s", name);
        state->initGameStart();
        EXPECT_STREQ(state->currentBackground, "") << name;
        state->shutdownPlay();
    }
}

TEST_F(MatchLife, WorldStartResetsTheWorldsPartOfTheState) {
    // These values all differ from the ones expected after the reset, so a field that was skipped
    // would show.
    state->nextGeneId = 40;
    state->defaultVictoryCheck = false;
    state->allowInitialAISpawn = false;
    state->firstHumanParty = 3;
    std::snprintf(state->objectiveText, sizeof state->objectiveText, "%s", "old");
    state->startTitle(nullptr, "The council meets");
    EXPECT_TRUE(state->titleShown);
    EXPECT_EQ(posted(),
              std::vector<std::string>{"SHOW_DIPLOMACY_ROOM_TITLE(1,The council meets,{0.9,0.9,0.9,1})"});
    state->stopTitle();
    // Only the newest event is returned, as posted() hands over what came since its last call.
    EXPECT_EQ(posted(), std::vector<std::string>{"SHOW_DIPLOMACY_ROOM_TITLE(0)"});
    state->initWorldDependentState();
    EXPECT_EQ(state->nextGeneId, 1);
    EXPECT_TRUE(state->defaultVictoryCheck);
    EXPECT_TRUE(state->allowInitialAISpawn);
    EXPECT_EQ(state->firstHumanParty, -1);
    EXPECT_STREQ(state->objectiveText, "");
    EXPECT_FALSE(state->titleShown);
}

TEST_F(MatchLife, MapLocationsOfTheWorld) {
    // The game's paths start one folder below the root that write() uses, hence the leading "..".
    std::snprintf(fw->worldFolder, sizeof fw->worldFolder, "%s", "../worlds/test");
    write("worlds/test/locations/harbour.ml", "120 -40\n");
    write("worlds/test/locations/ridge.ml", "7\n");
    write("worlds/test/texts/harbour_text.txt", "The old harbour\n");
    state->initWorldDependentState();
    ASSERT_EQ(state->mapLocations.size(), 2u);
    // The file name without its ending becomes an element of the location type. Its value is the
    // id, which findLocationById turns into an index of mapLocations.
    const int h =
        state->findLocationById(Type::getType(GameState::MAP_LOCATION_TYPE)->elements.getValue("harbour"));
    ASSERT_GE(h, 0);
    MapLocation* harbour = state->mapLocations[std::size_t(h)];
    EXPECT_STREQ(harbour->name, "harbour");
    EXPECT_EQ(harbour->x, 120);
    EXPECT_EQ(harbour->y, -40);
    EXPECT_EQ(harbour->status, 0);
    EXPECT_EQ(harbour->descId, -1);
    // With two locations the other index is 1 - h, so the test does not depend on the order in
    // which they were loaded.
    MapLocation* ridge = state->mapLocations[std::size_t(1 - h)];
    EXPECT_EQ(ridge->x, 0) << "a short line leaves the location at the origin";
    EXPECT_EQ(state->findLocationById(-7), -1);
    EXPECT_EQ(state->currentLocation, -1);

    const int text = Type::getType(Type::TEXT)->elements.getValue("harbour_text");
    EXPECT_TRUE(harbour->setDescription(text));
    EXPECT_STREQ(harbour->description->getLine(0), "The old harbour");
    // An unknown id is refused and changes nothing, whereas -1 below is accepted and empties the
    // description.
    EXPECT_FALSE(harbour->setDescription(text + 1000));
    EXPECT_STREQ(harbour->description->getLine(0), "The old harbour") << "kept as it was";
    EXPECT_TRUE(harbour->setDescription(-1));
    EXPECT_EQ(harbour->description->getNumLines(), 0);
}

} // namespace
