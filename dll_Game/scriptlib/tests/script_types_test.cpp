// The game's own value types through the global variables file, and the
// enumerations of party colours and sounds.
#include "ScriptLibFixture.h"

#include "core/EffectId.h"
#include "framework/Framework.h"
#include "script/Type.h"
#include "script/Variable.h"
#include "script/VariableList.h"
#include "scriptlib/types/TGene.h"
#include "core/GameState.h"
#include "core/OrderValue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

// Checks how the game's own script types behave when they are saved, compared, reset and listed.
// Record values make a round trip through a global variables file in a temporary tree, while the
// two enumerations are filled from their sources and read back by name. The enumerations differ in
// lifetime: colours stay as first filled, and sounds are built anew on each call.
enum { SHIP_ORDER = 32, GENE = 34, PARTY_COLOR = 43, SOUND = 58, EFFECT = 59 };

class ScriptTypesTest : public ScriptLibTest {
protected:
    // Collecting into a set makes the checks independent of the order in which elements were
    // added; duplicates would not show.
    std::set<std::string> names(int typeId) {
        std::set<std::string> out;
        const Type* t = Type::getType(typeId);
        for (int i = 0; i < t->elements.getSize(); ++i)
            out.insert(t->elements[i].name);
        return out;
    }
    // The call takes a count and an array of type ids, so a single id is passed as an array of
    // one.
    void initEnumeration(int typeId) { Type::initEnumerations(false, 1, &typeId); }
};

TEST_F(ScriptTypesTest, OrdersGenesAndEffectsGoThroughTheGlobalVariablesFile) {
    VariableList globals;
    globals.add(new Variable(1, "order", SHIP_ORDER, 0));
    globals.add(new Variable(2, "gene", GENE, 0));
    globals.add(new Variable(3, "effect", EFFECT, 0));
    // A reference into the variable's own storage, so the assignments below change what save()
    // writes. The effect is reached in the same way.
    GeneRecord& gene = static_cast<GeneValue*>(globals.getVariable(2)->getValue())->gene;
    gene.index = 3;
    gene.level = 2;
    EffectId& effect = *static_cast<EffectId*>(globals.getVariable(3)->getValue());
    effect.entries[0].active = true;
    effect.entries[0].kind = 2;
    // Slot 7 is used and slots 1 to 6 are left alone, so a load that closed the gap would fail the
    // comparison.
    effect.entries[7].active = true;
    effect.entries[7].kind = 5;
    tree.write("worlds/w/global.var", "");
    ASSERT_TRUE(globals.save("../worlds/w/global.var"));

    VariableList back;
    ASSERT_TRUE(back.load("../worlds/w/global.var")) << tree.read("worlds/w/global.var");
    ASSERT_EQ(back.size(), 3);
    const OrderValue* order = static_cast<const OrderValue*>(back.getVariable(1)->getValue());
    // The order is checked through its field and its shown text because valueEqual() is false for
    // orders even when they match, as the next test shows.
    EXPECT_EQ(order->templateOrder, -1);
    EXPECT_EQ(shown(SHIP_ORDER, 0, order), "NoOrder");
    Type* geneType = Type::getType(GENE);
    EXPECT_TRUE(geneType->valueEqual(back.getVariable(2)->getValue(), globals.getVariable(2)->getValue()));
    Type* effectType = Type::getType(EFFECT);
    EXPECT_TRUE(effectType->valueEqual(back.getVariable(3)->getValue(), &effect));
    EXPECT_EQ(shown(EFFECT, 0, back.getVariable(3)->getValue()), "2 fired");
    // one record less is another value
    effect.entries[7].active = false;
    // Just the active mark of slot 7 differs now, its kind is still 5, and that alone must make
    // the values unequal.
    EXPECT_FALSE(effectType->valueEqual(back.getVariable(3)->getValue(), &effect));
}

TEST_F(ScriptTypesTest, TwoOrderValuesNeverCompareEqualAndAResetLeavesOne) {
    Type* t = Type::getType(SHIP_ORDER);
    OrderValue a;
    a.templateOrder = 3;
    // The value is compared with itself, the strongest case: code that looks for a change by
    // comparing orders will see one every time.
    EXPECT_FALSE(t->valueEqual(&a, &a));
    t->initValue(&a);
    // initValue() leaves the 3 in place, so a reset cannot be used to clear an order.
    EXPECT_EQ(a.templateOrder, 3);
}

TEST_F(ScriptTypesTest, PartyColoursAreFilledOnceFromThePalette) {
    initEnumeration(PARTY_COLOR);
    // An empty palette does not count as filled, so the call after the colours arrive can still do
    // the work.
    EXPECT_TRUE(names(PARTY_COLOR).empty());
    state->numColors = 2;
    std::snprintf(state->colorNames[0], GameState::COLOR_NAME_SIZE, "crimson");
    std::snprintf(state->colorNames[1], GameState::COLOR_NAME_SIZE, "teal");
    initEnumeration(PARTY_COLOR);
    const Type* colours = Type::getType(PARTY_COLOR);
    ASSERT_EQ(colours->elements.getSize(), 2);
    EXPECT_STREQ(colours->elements[1].name, "teal");
    EXPECT_EQ(colours->elements[1].value, 1);
    std::snprintf(state->colorNames[1], GameState::COLOR_NAME_SIZE, "olive");
    initEnumeration(PARTY_COLOR);
    // The third call keeps "teal" although the palette now says "olive": once there are elements,
    // later palette changes are ignored.
    EXPECT_EQ(names(PARTY_COLOR), (std::set<std::string>{"crimson", "teal"}));
}

TEST_F(ScriptTypesTest, SoundsAreTheOggFilesOfTheDataAndTheWorldRebuiltForEachWorld) {
    tree.write("data/resources/sounds/click.ogg", "x");
    tree.write("data/resources/sounds/voices/hello.ogg", "x");
    tree.write("data/resources/sounds/readme.txt", "x");
    tree.write("worlds/w/resources/sounds/storm.ogg", "x");
    tree.write("worlds/v/resources/sounds/rain.ogg", "x");
    initEnumeration(SOUND);
    // Names are paths below the sounds folder without the extension, so a file in a subfolder
    // keeps its prefix. The text file is left out, and so is the sound of world v, which is not
    // the current world.
    EXPECT_EQ(names(SOUND), (std::set<std::string>{"click", "voices/hello", "storm"}));
    std::snprintf(Framework::framework->worldFolder, sizeof Framework::framework->worldFolder, "../worlds/v");
    initEnumeration(SOUND);
    // After the switch "storm" has gone and "rain" has come, while the shared sounds stay: the
    // list is rebuilt and not added to.
    EXPECT_EQ(names(SOUND), (std::set<std::string>{"click", "voices/hello", "rain"}));
}

} // namespace
