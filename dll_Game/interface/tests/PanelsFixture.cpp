/*
 * Adds to the interface fixture a live GUI with a Lua screen, a weapon table of three and icons
 * from memory textures, then removes them in an order that respects who still uses what. Tests
 * build ships with plainShip and arm, run the collector with pass, and look at the buttons it
 * made. Posts of the diplomacy list go through the event reactor to a handler here, whose log
 * diplomatLists drains. The weapon, ability and enumeration tables are global, so whatever SetUp
 * puts there must be undone by TearDown.
 */
#include "PanelsFixture.h"

#include "LuaChecks.h"
#include "core/Weapon.h"
#include "lua/EventReactor.h"
#include "lua/LuaScript.h"
#include "core/Attribute.h"
#include "script/EnumElement.h"
#include "script/Type.h"
#include "core/Ship.h"
#include "world/Entity.h"

namespace {

// The list outlives a single test, which is why SetUp clears it.
std::vector<std::string>& diplomatPosts() {
    static std::vector<std::string> list;
    return list;
}

void recordDiplomatList(const std::vector<EventData>& args, void*) {
    const EventData& first = args.empty() ? EventData() : args[0];
    // A numeric first argument 2 is logged as "2"; a missing or other argument is logged as an
    // empty string, so the post still counts.
    diplomatPosts().push_back(first.getType() == EventData::NUMBER ? std::to_string(int(double(first))) : "");
}

// The screen registers its templates as the in-game screens do.
int setInfoControl(lua_State* L) {
    MsGUI::MGuiInfoCollector::Instance()->SetInfoControlID(int(lua_tonumber(L, 1)), int(lua_tonumber(L, 2)));
    return 0;
}

const char* const WEAPON_NAMES[3] = {"Laser", "Gun", "Spare"};

// The weapon and modifier enumerations hold count elements.
void enumerate(int typeId, int count) {
    Type* type = Type::getType(typeId);
    if (!type)
        return;
    // Clearing first lets count 0 empty the enumeration, as TearDown does; count 2 gives e0 = 0
    // and e1 = 1.
    type->elements.clear();
    for (int i = 0; i < count; ++i) {
        EnumElement e;
        e.setName(("e" + std::to_string(i)).c_str());
        e.value = i;
        e.state = EnumElement::PRESENT;
        type->elements.add(e);
    }
}

} // namespace

void PanelsTest::SetUp() {
    InterfaceTest::SetUp();
    textures = std::make_unique<guitest::TextureFixture>();
    flow->initLuaStuff();
    mgui = MsGUI::MGUIInterface::Instance();
    mgui->InitGUI(0);
    // Lua reports errors through _ALERT, so the recorder has to be in place before the screen is
    // loaded for its messages to reach the assertion.
    GlobalScript.Register("_ALERT", luachecks::recordAlert);
    GlobalScript.Register("testSetInfoControlID", setInfoControl);
    luachecks::alerts().clear();
    // On failure the assertion returns from SetUp at once, leaving the tables below unfilled.
    ASSERT_TRUE(luachecks::loadScript(VX_SOURCE_DIR "/dll_Game/interface/tests/panels_screen.lua"))
        << alerts();
    diplomatPosts().clear();
    gEventReactor.registerHandler("UpdateDiplomatList", recordDiplomatList, nullptr);

    for (int i = 0; i < 3; ++i) {
        auto* w = new Attribute::WeaponInfo();
        std::snprintf(w->displayName, sizeof w->displayName, "%s", WEAPON_NAMES[i]);
        weaponIcons[i] = textures->make(std::string("weapon") + WEAPON_NAMES[i], 8, 8);
        for (auto& icon : w->icons)
            icon = weaponIcons[i];
        const char* line = WEAPON_NAMES[i];
        w->tooltip.setLines(&line, 1);
        // Weapon 0 gets type 2 and the others type 0, while the target types run 1, 2, 3, so each
        // weapon can be told apart by its target type.
        setField(w->definition, Weapon::WEAPON_TYPE, i == 0 ? 2.0f : 0.0f);
        setField(w->definition, Weapon::TARGET_TYPE, float(i + 1));
        setField(w->definition, Weapon::COOLDOWN, i == 0 ? 10.0f : 0.0f);
        setField(w->definition, Weapon::HEATING, i == 0 ? 30.0f : 0.0f);
        // The table holds a plain pointer; TearDown deletes it and sets the entry to null.
        Attribute::weaponInfos[i] = w;
    }
    Attribute::numWeapons = 3;
    enumerate(Attribute::WEAPON_TYPE_ID, 3);
    enumerate(Attribute::MODIFIER_TYPE_ID, 2);
    for (int a = 0; a < Attribute::MAX_ABILITIES; ++a) {
        abilityIcons[a] = textures->make("ability" + std::to_string(a), 8, 8);
        for (auto& icon : Attribute::abilityInfos[a].icons)
            icon = abilityIcons[a];
    }
    shipIcon = textures->make("shipicon", 16, 8);
    party(0, Player::HUMAN);
    party(1, Player::HUMAN);
    state->activePlayer = 0;
}

void PanelsTest::TearDown() {
    gEventReactor.unregisterHandler("UpdateDiplomatList", recordDiplomatList);
    // The collector first: it hands its buttons back while the GUI lives.
    delete MsGUI::MGuiInfoCollector::Instance();
    // Stays null if SetUp ended before the GUI was made.
    if (mgui) {
        mgui->CollectGarbage();
        mgui->KillGUI();
    }
    for (int i = 0; i < 3; ++i) {
        delete Attribute::weaponInfos[i];
        Attribute::weaponInfos[i] = nullptr;
    }
    Attribute::numWeapons = 0;
    enumerate(Attribute::WEAPON_TYPE_ID, 0);
    enumerate(Attribute::MODIFIER_TYPE_ID, 0);
    // The ability table outlives the fixture, so its icon handles are dropped before the textures
    // go; the fixture's own handles follow for the same reason.
    for (auto& info : Attribute::abilityInfos) {
        for (auto& icon : info.icons)
            icon = ResourceHandle<ITexture>();
        info.tooltip.setLines(nullptr, 0);
    }
    for (auto& icon : weaponIcons)
        icon = ResourceHandle<ITexture>();
    for (auto& icon : abilityIcons)
        icon = ResourceHandle<ITexture>();
    shipIcon = ResourceHandle<ITexture>();
    textures.reset();
    InterfaceTest::TearDown();
}

Entity* PanelsTest::plainShip(int party, int category) {
    const float at[3] = {0.0f, 0.0f, 0.0f};
    Entity* e = ship(party, category, at);
    Ship* s = shipOf(e);
    s->icons.main = shipIcon;
    // Base 100 and maximum 150 differ on purpose of the check: 100 hit points are the whole of the
    // base but only two thirds of the maximum.
    s->baseHitPoints = 100.0f;
    s->maxHitPoints = 150.0f;
    s->hitPoints = 100.0f;
    return e;
}

// Writes the base along with the current value where a kind has both, so the two agree.
// Whole-number kinds cut the fraction: 2.9 is stored as 2.
void PanelsTest::setField(Weapon& w, int field, float value) {
    Field& f = w.fields[field];
    switch (f.kind) {
    case Field::INT:
        f.integer.base = f.integer.value = int(value);
        break;
    case Field::FLOAT:
        f.real.base = f.real.value = value;
        break;
    case Field::RANGE:
        // All four bounds become equal, which narrows the range to the single value.
        f.range.min = f.range.max = f.range.valueMin = f.range.valueMax = value;
        break;
    case Field::YES_NO:
        f.yesNo = value != 0.0f;
        break;
    case Field::FLAGS:
        f.flags = int(value);
        break;
    default:
        // A field of any other kind is turned into a FLOAT one.
        f.init(Field::FLOAT, value);
        f.real.value = value;
        break;
    }
}

// The weapon must be one of the entries 0 to 2 that SetUp filled, because its definition is read
// from the table. Set fields with setField on the definition before arming if the ship's block is
// to start with them.
void PanelsTest::arm(Entity* e, int weapon, int level) {
    Ship* s = shipOf(e);
    Attribute& record = s->weaponRecords[weapon];
    record.baseLevel = record.level = float(level);
    record.present = record.enabled = record.fixed = 1;
    record.runningWeapon = weapon;
    s->weaponBlocks.edit(weapon) = Attribute::weaponInfos[weapon]->definition;
}

void PanelsTest::pass() {
    // The pass collects every party of the match and prunes the rest.
    gui->Update();
}

std::vector<std::string> PanelsTest::diplomatLists() {
    // Runs the queued events first, since the handler logs a post only when it is executed. The
    // swap then empties the log, so each call returns just the posts since the last one.
    gEventReactor.ExecuteAll();
    std::vector<std::string> out;
    out.swap(diplomatPosts());
    return out;
}

std::string PanelsTest::alerts() const {
    return luachecks::alerts();
}
