#pragma once

#include "RunTree.h"

#include "script/Type.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A test with the script type table built as at start-up (the game's classes
// by their stand-ins) in a fresh run tree; message boxes are recorded, not
// shown, and the table is taken down again afterwards.
class ScriptTypesFixture : public ::testing::Test {
public:
    // "caption: text" of every box shown since SetUp.
    static std::vector<std::string> boxes;

protected:
    void SetUp() override;
    void TearDown() override;

    // Builds a framework (with an engine state) whose world folder is
    // world; TearDown takes it down again.
    void startFramework(const char* world);
    // The lines a value of the type writes at that collection level.
    std::string saved(int typeId, int c, const void* value, int indent = 0) const;
    // Reads a value of the type from the text into value; the read's result.
    bool loaded(int typeId, int c, void* value, const std::string& text) const;
    // The display text of a value.
    std::string shown(int typeId, int c, const void* value, bool full = true) const;

    RunTree tree;
    bool frameworkStarted = false;
};
