/*
 * Covers the life of a sequence: found as a file, created as a world entity, run tick by tick,
 * deleted at its end, saved and read back. It also checks how malformed files, overlong actions,
 * refused file names and actions that do not compile are handled. Some tests go through the world
 * and its tick driver; the others load a Sequence directly and call update themselves. Messages
 * are collected in boxes, script output in logged and in the global count.
 */
#include "ScriptRunFixture.h"
#include "ScriptTestHandlers.h"

#include "foundation/TextBuffer.h"
#include "framework/Framework.h"
#include "script/Action.h"
#include "script/EnumTable.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "script/Variable.h"
#include "script/VariableList.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/TickDriver.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class Sequences : public ScriptRunFixture {
protected:
    // The order matters: the framework must point to the world before the world is initialised,
    // and the sequence class is registered before entities are made from it.
    void SetUp() override {
        ScriptRunFixture::SetUp();
        addGlobal(4, "count", Type::INT);
        Sequence::registerClass();
        world = new World();
        Framework::framework->world = world;
        world->init();
        useSequencePrototype();
    }
    // The framework lets go of the world before it is deleted. The catalog is static and would
    // carry its prototypes into the next test, so it is replaced by an empty one.
    void TearDown() override {
        Framework::framework->world = nullptr;
        delete world;
        World::catalog = World::PrototypeCatalog();
        ScriptRunFixture::TearDown();
    }

    void tick() { TickDriver::tick(); }

    // The value of the Sequence element of that file, after a scan.
    int sequenceValue(const char* name) {
        Type* t = Type::getType(Type::SEQUENCE);
        // Scans again, so that a file written a moment ago is among the elements. The element's
        // value, not its position, is what a saved line holds; -1 means the file was not found.
        t->initEnumeration(nullptr);
        for (int i = 0; i < t->elements.getSize(); ++i)
            if (std::strcmp(t->elements[i].name, name) == 0)
                return t->elements[i].value;
        return -1;
    }

    // Creates the entity the way a saved world does, from parameter lines. The texts point into
    // the caller's strings, which stay alive until the entity has been made.
    Entity* spawn(const std::vector<std::string>& lines) {
        std::vector<const char*> texts;
        for (const std::string& l : lines)
            texts.push_back(l.c_str());
        TextBuffer params;
        params.setLines(texts.data(), int(texts.size()));
        const float at[3] = {0, 0, 0};
        Entity* e = world->createEntity("sequence", -1, 0, at, nullptr, nullptr, nullptr, 1.0f, "script",
                                        &params, nullptr);
        return e;
    }

    int32_t count() {
        int32_t v;
        std::memcpy(&v, Sequence::globals()->getVariable(4)->getValue(), 4);
        return v;
    }

    static std::string log(const char* text) { return "f\nLog(\nc\n\"" + std::string(text) + "\"\n)\n"; }

    World* world = nullptr;
};

// Declares local 7, an Int named steps with the value 2, which scripts read as "l" and 7.
const char* const LOCALS = "variables\nv:\n\tInt 0 7 steps\n\t2\nend\nactions\n";

std::string introText() {
    // Adds the local to the global count, waits three ticks, logs.
    return std::string(LOCALS) +
           ScriptRunFixture::act(ScriptRunFixture::Act(0).then(1).toGlobal(4), "f\nIntSum(\ng\n4\nl\n7\n)\n",
                                 "first step") +
           ScriptRunFixture::act(ScriptRunFixture::Act(1).then(2), "f\nDelay(\nc\n0.200000\n)\n") +
           ScriptRunFixture::act(ScriptRunFixture::Act(2), "f\nLog(\nc\n\"end\"\n)\n");
}

// Each full run adds 2 to the global count, so the count tells how many copies of the script have
// run their first step.
TEST_F(Sequences, RunsToItsEndInTheWorldAndAgainFromItsSavedLine) {
    tree.write("worlds/w/sequences/intro.seq", introText());
    const int value = sequenceValue("intro");
    ASSERT_GE(value, 0);
    Entity* e = spawn({std::to_string(value)});
    ASSERT_NE(e, nullptr);
    auto* s = static_cast<Sequence*>(e->getSpecific());
    EXPECT_STREQ(s->fileName, "intro.seq");
    EXPECT_STREQ(s->path, "../worlds/w/sequences/intro.seq");
    EXPECT_EQ(s->findAction(0)->label, "first step");
    EXPECT_FALSE(e->isDrawable());
    const Handle h = e->getHandle();

    int ticks = 0;
    // Each round looks the entity up with a fresh copy of the handle, so nothing the lookup may
    // leave in probe carries over.
    Handle probe = h;
    while (world->getEntity(probe) && ticks < 20) {
        tick();
        ++ticks;
        probe = h;
    }
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(logged, (std::vector<std::string>{"end"}));
    // New for a tick, started, three ticks of waiting (the last one logs),
    // then found empty and deleted at that tick's end.
    EXPECT_EQ(ticks, 6);

    // A saved world names the sequence by its line; reading it back loads
    // and runs the same script.
    TextBuffer saved;
    // The entity has been deleted by now, and its Sequence with it; the old pointer must not be
    // used again.
    s = nullptr;
    Entity* again = spawn({std::to_string(value)});
    static_cast<Sequence*>(again->getSpecific())->formInstanceParams(&saved);
    ASSERT_EQ(saved.getNumLines(), 1);
    // The number identifies the script; the file name follows it as a comment.
    EXPECT_EQ(std::string(saved.getLine(0)), std::to_string(value) + "  //intro.seq");
    // Marked dead before its first tick, this copy does not run, so the count stays at 2 until the
    // restored one brings it to 4.
    again->setState(Entity::DEAD);
    tick();
    Entity* restored = spawn({saved.getLine(0)});
    auto* r = static_cast<Sequence*>(restored->getSpecific());
    EXPECT_EQ(r->sequenceId, value);
    EXPECT_EQ(r->actions.size(), 3u);
    // Eight ticks are more than the six that a full run takes.
    for (int i = 0; i < 8; ++i)
        tick();
    EXPECT_EQ(count(), 4);
}

// The first update starts and finishes the single action; the second finds nothing left to do.
TEST_F(Sequences, ExpressionOnlyScriptEndsAtItsSecondUpdate) {
    Sequence s(nullptr);
    ASSERT_TRUE(loadSequence(s, "one.seq", std::string(LOCALS) + act(Act(0).toGlobal(4), "c\n5\n")));
    s.update();
    EXPECT_EQ(count(), 5);
    EXPECT_FALSE(s.notStarted);
    s.update();
    EXPECT_EQ(s.activeCount, 0);
}

// Each text breaks off or goes wrong at a later point than the one before, up to the end of the
// file. In the longer ones an action stores the constant 3 in global 4. The huge id is refused
// because the action table is indexed by id and would need that many slots.
TEST_F(Sequences, SyntaxErrorsOfMalformedFiles) {
    struct Case {
        const char* text;
        const char* box;
    } cases[] = {
        {"actions\nend\n", "LOADING ERROR: Sequence file syntax error\nKeyword 'variables' expected"},
        {"variables\nend\nact\n", "LOADING ERROR: Sequence file syntax error\nKeyword 'actions' expected"},
        {"variables\nend\nactions\nnope\n",
         "LOADING ERROR: Sequence file syntax error\nKeyword 'act' expected"},
        {"variables\nend\nactions\nact\n\t0\n\t-1\n", "ERROR: Unexpected end of sequence file"},
        {"variables\nend\nactions\nact\n\t0\n\t-1\n\t-1\n\t-1\n\t4\n\tglobal\nc\n3\nstop\n",
         "LOADING ERROR: Sequence file syntax error\nKeyword 'end' expected"},
        {"variables\nend\nactions\nact\n\t0\n\t-1\n\t-1\n\t-1\n\t4\n\tglobal\nc\n3\n",
         "ERROR: End of file instead of 'end' keyword\nHowever, sequence is loaded successfuly"},
        {"variables\nend\nactions\nact\n\t999999999\n\t-1\n\t-1\n\t-1\n\t4\n\tglobal\nc\n3\nend\n",
         "LOADING ERROR: Sequence file syntax error\nAction id out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        boxes.clear();
        Sequence s(nullptr);
        // The result is left unread: a missing final "end" is reported, but the sequence still
        // counts as loaded.
        loadSequence(s, "bad.seq", c.text);
        ASSERT_FALSE(boxes.empty());
        // The last box is compared, as earlier messages may come before it.
        EXPECT_EQ(boxes.back(), c.box);
    }
}

TEST_F(Sequences, TableGapsRootAndInvalidActions) {
    Sequence s(nullptr);
    // Action 0 is the successor of 4, so 1 is the root; 3 does not compile.
    ASSERT_TRUE(loadSequence(s, "gaps.seq",
                             std::string(LOCALS) + act(Act(0), log("zero")) + act(Act(1), log("one")) +
                                 act(Act(4).then(0), log("four"))));
    // The table is as long as the highest id plus one, and unused ids hold null. Code that walks
    // actions must expect those nulls.
    ASSERT_EQ(s.actions.size(), 5u);
    EXPECT_EQ(s.actions[2], nullptr);
    EXPECT_EQ(s.actions[3], nullptr);
    ASSERT_NE(s.findRootAction(), nullptr);
    // Neither 1 nor 4 is a successor of another action; the lower id wins.
    EXPECT_EQ(s.findRootAction()->id, 1);
    EXPECT_EQ(s.findFreeActionId(), 2);

    Sequence bad(nullptr);
    ASSERT_TRUE(loadSequence(bad, "invalid.seq",
                             std::string(LOCALS) + act(Act(0).then(1).toGlobal(4), "f\nNot(\nc\ntrue\n)\n") +
                                 act(Act(1), log("after"))));
    // Not gives a Bool, but global 4 is an Int, so the action does not compile while its neighbour
    // does.
    EXPECT_TRUE(bad.findAction(0)->invalid);
    EXPECT_FALSE(bad.findAction(1)->invalid);
    // Drops messages from loading, so that the one box below comes from update. The invalid root
    // aborts the whole sequence, and its successor does not log.
    boxes.clear();
    bad.update();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "ERROR: Invalid action. Aborting sequence.");
    EXPECT_TRUE(logged.empty());
}

TEST_F(Sequences, OverlongActionTextRefused) {
    // More text than an action keeps: the action is refused with a message,
    // its kept text stays within bounds and the next action loads.
    std::string body = "f\nStringConcat(\n";
    // Comment lines count towards the text: these come to 9,090 characters, although the call
    // itself is tiny.
    for (int i = 0; i < 400; ++i)
        body += "\t\t\t// padding line " + std::to_string(i) + "\n";
    body += "c\n\"a\"\nc\n\"b\"\n)\n";
    Sequence s(nullptr);
    boxes.clear();
    ASSERT_TRUE(
        loadSequence(s, "long.seq", std::string(LOCALS) + act(Act(0), body) + act(Act(1), log("fine"))));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0], "LOADING ERROR: Action text too long");
    // Refusing one action does not fail the file: loading returns true and the next action
    // compiles.
    EXPECT_TRUE(s.findAction(0)->invalid);
    EXPECT_LT(s.findAction(0)->text.size(), std::size_t(Action::TEXT_SIZE));
    EXPECT_FALSE(s.findAction(1)->invalid);
}

// A name is refused if it holds a slash, a backslash, a colon, two dots in a row or a control
// character. The first line is the sequence number, the second the file name.
TEST_F(Sequences, UnsafeFileNamesRefused) {
    tree.write("worlds/w/sequences/fine.seq", introText());
    tree.write("worlds/secret.seq", introText());
    const char* names[] = {"../secret.seq", "a/b.seq", "a\\b.seq", "c:x.seq", "x..seq", "bad\x01.seq"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Sequence s(nullptr);
        const char* lines[] = {"5", name};
        TextBuffer params;
        params.setLines(lines, 2);
        // 1 means refused, and no action has been loaded. Success is -1, as the plain name below
        // shows.
        EXPECT_EQ(s.initInstance(&params), 1);
        EXPECT_TRUE(s.actions.empty());
    }
    Sequence ok(nullptr);
    const char* lines[] = {"5", "fine.seq"};
    TextBuffer params;
    params.setLines(lines, 2);
    EXPECT_EQ(ok.initInstance(&params), -1);
    EXPECT_EQ(ok.sequenceId, 5);
    EXPECT_EQ(ok.actions.size(), 3u);
}

TEST_F(Sequences, SavedTextReadsBackToTheSameCode) {
    Sequence s(nullptr);
    // The fourth action names an unknown function, so the round trip also covers an action that
    // has text but no code.
    ASSERT_TRUE(loadSequence(s, "round.seq", introText() + act(Act(3), "f\nNoSuchFunction(\n)\n")));
    ASSERT_TRUE(s.findAction(3)->invalid);
    ASSERT_TRUE(s.save("../worlds/w/sequences/copy.seq"));
    Sequence copy(nullptr);
    ASSERT_TRUE(copy.load("../worlds/w/sequences/copy.seq"));
    ASSERT_EQ(copy.actions.size(), s.actions.size());
    for (std::size_t i = 0; i < s.actions.size(); ++i) {
        SCOPED_TRACE(i);
        // Ids 0 to 3 leave no gap, so neither pointer is null.
        const Action* a = s.actions[i];
        const Action* b = copy.actions[i];
        ASSERT_EQ(a->codeSize, b->codeSize);
        // An action that did not compile may have no code at all, and memcmp must not be given a
        // null pointer.
        if (a->codeSize > 0) {
            EXPECT_EQ(std::memcmp(a->code, b->code, std::size_t(a->codeSize)), 0);
        }
        EXPECT_EQ(a->thenAction, b->thenAction);
        EXPECT_EQ(a->label, b->label);
        EXPECT_EQ(a->invalid, b->invalid);
    }
    // Saving writes the text an action was loaded with, not something rebuilt from its code;
    // otherwise a broken action would be lost on the first save. Lines are kept with a carriage
    // return and a line feed.
    EXPECT_EQ(copy.findAction(3)->text, "f\r\nNoSuchFunction(\r\n)\r\n");
    EXPECT_EQ(copy.localVariables->size(), 1);
}

} // namespace
