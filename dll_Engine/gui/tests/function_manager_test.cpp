/*
 * Checks the registry that hands out one shared function object per name. An unregistered name
 * becomes a Lua chunk whose text is the name itself. Registering a native callback under that name
 * converts the same object, so pointers handed out earlier stay usable. A Lua entry runs from an
 * element or from an event, a native one just from an element. Killing the registry forgets the
 * registrations.
 */
#include "gui/MFunction.h"
#include "gui/MFunctionManager.h"
#include "gui/MGraphicElement.h"

#include "lua/LuaScript.h"
#include "platform/lua40.h"

#include <gtest/gtest.h>

using namespace MsGUI;

namespace {

MGraphicElement* lastDrawn = nullptr;
int drawCalls = 0;
void drawHook(MGraphicElement* e) {
    lastDrawn = e;
    ++drawCalls;
}

// The registry is a singleton and the two draw records are globals, so each test starts by
// clearing them; the kill in TearDown keeps a registered callback out of later tests.
class FunctionRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        MFunctionManager::Instance()->KillFunctionManager();
        lastDrawn = nullptr;
        drawCalls = 0;
    }
    void TearDown() override { MFunctionManager::Instance()->KillFunctionManager(); }
    MFunctionManager* registry() { return MFunctionManager::Instance(); }
};

} // namespace

TEST_F(FunctionRegistry, UnknownNamesBecomeSharedLuaChunks) {
    MFunction* f = registry()->GetFunction(MString("x"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(registry()->GetFunction(MString("x")), f);
    EXPECT_EQ(f->IsLuaMetod(), 1);
    EXPECT_STREQ(f->GetString(), "x");
    EXPECT_EQ(f->GetFuntionPtr(), nullptr);
    EXPECT_NE(registry()->GetFunction(MString("y")), f);
}

TEST_F(FunctionRegistry, NativeRegistrationReplacesInPlace) {
    MFunction* lua = registry()->GetFunction(MString("DrawRadar"));
    MFunction* native = registry()->RegisterFunction(MString("DrawRadar"), drawHook);
    // Controls that already hold the function see the native callback.
    EXPECT_EQ(native, lua);
    EXPECT_EQ(registry()->GetFunction(MString("DrawRadar")), native);
    EXPECT_EQ(native->IsLuaMetod(), 0);
    EXPECT_EQ(native->GetFuntionPtr(), &drawHook);
    EXPECT_STREQ(native->GetString(), "") << "a native function posts the empty chunk";

    MGraphicElement e;
    native->Execute(&e);
    EXPECT_EQ(lastDrawn, &e);
    // From an event there is no element to draw: native callbacks do not run.
    native->Execute(static_cast<MIEvent*>(nullptr));
    EXPECT_EQ(drawCalls, 1);

    registry()->KillFunctionManager();
    // After the kill the name is unknown again, so the lookup builds a Lua chunk instead of
    // returning the native entry.
    MFunction* again = registry()->GetFunction(MString("DrawRadar"));
    EXPECT_EQ(again->IsLuaMetod(), 1);
    EXPECT_EQ(again->GetFuntionPtr(), nullptr);
}

TEST_F(FunctionRegistry, CopiesAndReset) {
    MFunction* native = registry()->RegisterFunction(MString("n"), drawHook);
    MFunction copy(*native);
    EXPECT_EQ(copy.GetFuntionPtr(), &drawHook);
    MFunction assigned;
    assigned = *registry()->GetFunction(MString("chunk()"));
    EXPECT_STREQ(assigned.GetString(), "chunk()");
    assigned.Reset();
    EXPECT_EQ(assigned.IsLuaMetod(), 0);
    EXPECT_STREQ(assigned.GetString(), "");
    MFunction empty;
    empty.Execute(static_cast<MGraphicElement*>(nullptr)); // neither Lua nor native: nothing
}

TEST_F(FunctionRegistry, LuaChunksRunOnTheEngineStateKeepingTheThreshold) {
    lua_State* L = GlobalScript.GetState();
    ASSERT_NE(L, nullptr);
    lua_setgcthreshold(L, 777);
    // The chunk calls collectgarbage(0), which in Lua 4.0 changes the collector threshold, so 777
    // survives only if Execute puts it back. The global starts as nil, counts as 0, and reaches 2
    // after one run through each overload.
    MFunction* f =
        registry()->GetFunction(MString("guiTestValue = (guiTestValue or 0) + 1 collectgarbage(0)"));
    f->Execute(static_cast<MGraphicElement*>(nullptr));
    f->Execute(static_cast<MIEvent*>(nullptr));
    EXPECT_EQ(lua_getgcthreshold(L), 777);
    const int top = GlobalScript.GetTop();
    EXPECT_EQ(GlobalScript.GetGlobal("guiTestValue").ToNumber(), 2.0);
    GlobalScript.SetTop(top);
}
