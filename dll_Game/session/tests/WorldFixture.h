/*
 * Gives world and party reading tests a started framework with script types and a match state, and
 * stands in for the message box so that errors can be checked instead of shown. The box handler is
 * a process-wide hook, so the recorded boxes live in a static list that set-up empties. Tests that
 * need real worlds call copyAuthoredData() first, while PartyText writes single party files with
 * chosen fields.
 */
#pragma once

// A framework in a run tree with the game's script types and a match state,
// as the game has them once started; message boxes are recorded.
#include "SimFramework.h"

#include "framework/Framework.h"
#include "platform/MessageBox.h"
#include "script/Type.h"
#include "scriptlib/GameClasses.h"
#include "core/GameState.h"
#include "core/Attribute.h"
#include "core/WorldDef.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

class WorldFixture : public ::testing::Test {
public:
    // A static function, because the recorder is installed as a plain function and has no fixture
    // object to store into.
    static std::vector<std::string>& boxes() {
        static std::vector<std::string> shown;
        return shown;
    }

    // Keeps each box as "caption: text" and answers IDOK at once, so the calling code goes on as
    // if the user had confirmed.
    static int recordBox(const char* text, const char* caption, int) {
        boxes().push_back(std::string(caption) + ": " + text);
        return IDOK;
    }

protected:
    void SetUp() override {
        boxes().clear();
        platform::setMessageBoxHandler(recordBox);
        registerGameClasses();
        // On failure this leaves set-up early and the test body is skipped, but tear-down still
        // runs; the state is null by then, and deleting null does nothing.
        ASSERT_TRUE(Type::init());
        state = new GameState;
        sim.fw().engineState = state;
        state->initAppStart();
        setWorldFolder("../worlds/menu");
    }
    void TearDown() override {
        // The framework lets go of the state before it is deleted, and the types are shut down
        // only after the state that may use them is gone.
        sim.fw().engineState = nullptr;
        delete state;
        Type::shutdown();
        // Without this, the recorder would stay installed for later tests of the same process.
        platform::setMessageBoxHandler(nullptr);
    }

    void setWorldFolder(const char* folder) {
        std::snprintf(sim.fw().worldFolder, sizeof sim.fw().worldFolder, "%s", folder);
    }
    std::string worldFolder() const { return Framework::framework->worldFolder; }
    WorldDef& world() { return *state->worldDef; }
    // The authored worlds and the shared factions of the source tree.
    void copyAuthoredData() {
        namespace fs = std::filesystem;
        const fs::path source(VX_SOURCE_DIR);
        fs::copy(source / "worlds", sim.tree().path("worlds"), fs::copy_options::recursive);
        fs::copy(source / "data/factions", sim.tree().path("data/factions"), fs::copy_options::recursive);
        // starting genes name the weapons of the data: the data's enumerations come first, as at start-up
        fs::copy(source / "data/objects", sim.tree().path("data/objects"), fs::copy_options::recursive);
        static const int DATA_TYPES[] = {Attribute::EFFECT_DEFINITION_TYPE_ID, Attribute::WEAPON_TYPE_ID,
                                         Attribute::MODIFIER_TYPE_ID};
        Type::initEnumerations(false, 3, DATA_TYPES);
    }
    bool shown(const std::string& text) const {
        // Looks for a part of the stored "caption: text" line, so a match may lie in the caption
        // as well as in the message.
        for (const std::string& b : boxes())
            if (b.find(text) != std::string::npos)
                return true;
        return false;
    }

    SimFramework sim;
    GameState* state = nullptr;
};

// The lines of a party file, in the order the reader takes them.
struct PartyText {
    PartyText(int type_ = 0, std::string name_ = "Fleet", int slot_ = 1, bool ordinal_ = true,
              int teamConstraint_ = 0, int team_ = 0, bool bloodSection_ = false, std::string image_ = "")
        : type(type_), name(name_), slot(slot_), ordinal(ordinal_), teamConstraint(teamConstraint_),
          team(team_), bloodSection(bloodSection_), image(image_) {}

    int type;
    std::string name;
    int slot;
    bool ordinal;
    int teamConstraint;
    int team;
    bool bloodSection;
    std::string image;

    std::string text() const {
        std::string s = "type " + std::to_string(type) + "\ndisplayName \"" + name +
                        "\"\nisDiplomat yes\nslotConstraint " + std::to_string(slot) + "\nrequired no\n";
        // Optional lines are left out entirely rather than written with an empty value, so a test
        // can check how the reader copes without them.
        if (ordinal)
            s += "ordinal 4\n";
        s +=
            "aiType 2\nstartPosConstraint 2\nstartPos 1\nfactionConstraint 0\nfaction -1\ncolorConstraint 1\n"
            "color 3\nteamConstraint " +
            std::to_string(teamConstraint) + "\nteam " + std::to_string(team) +
            "\nattitude 0\nattitudeImprovable no\nattitudeDegradable yes\n";
        if (bloodSection)
            s += "blood 2500\nmaintenance 16\n1\ngene a Speed 1\n2\ngene a Invasion 2\ngene a Armor 1\n";
        if (!image.empty())
            s += "displayImage \"" + image + "\"\n";
        return s;
    }
};
