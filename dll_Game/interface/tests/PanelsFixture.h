#pragma once

#include "InterfaceFixture.h"

#include "../../../dll_Engine/gui/tests/GuiFixtures.h"
#include "gui/MBaseControl.h"
#include "gui/MGUIInterface.h"
#include "interface/info/MGICInfo.h"

#include <memory>
#include <string>
#include <vector>

class Weapon;

// The interface fixture with the GUI and its Lua functions, the fixture
// screen's templates registered with the collector, memory textures for the
// icons, and a weapon table of three: 0 "laser" fired by the player
// (cooldown 10, heating 30), 1 "gun" fired on its own, 2 "spare".
class PanelsTest : public InterfaceTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A ship of that party with no orders.
    Entity* plainShip(int party, int category = 1);
    // Gives the ship the weapon at that level, its block filled from the
    // table's definition.
    void arm(Entity* e, int weapon, int level);
    // Sets a weapon field's value, whatever its kind.
    static void setField(Weapon& w, int field, float value);
    // One collection pass over the parties 0 to 3 that take part, and the
    // pruning.
    void pass();
    // The button of an item; null when none.
    static MsGUI::MBaseControl* button(const MsGUI::MGICInfo& item) { return item.GetControl(); }
    // The control registered at an info index.
    MsGUI::MBaseControl* info(int index) { return gui->GetInfoControl(index); }
    // How often "UpdateDiplomatList" was posted, with its argument.
    std::vector<std::string> diplomatLists();
    std::string alerts() const;

    MsGUI::MGUIInterface* mgui = nullptr;
    std::unique_ptr<guitest::TextureFixture> textures;
    ResourceHandle<ITexture> weaponIcons[3];
    ResourceHandle<ITexture> abilityIcons[6];
    ResourceHandle<ITexture> shipIcon;
};
