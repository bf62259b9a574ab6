// The panels' info items: players, ships, genes, weapons and abilities, the
// pruning after each pass, the order panel and the lookups over the items.
#include "interface/MGuiInfoCollector.h"
#include "foundation/IntConvert.h"

#include "framework/Framework.h"
#include "lua/EventReactor.h"
#include "lua/LuaScript.h"
#include "gui/MBaseControl.h"
#include "gui/MButton.h"
#include "gui/MGUIInterface.h"
#include "core/GameState.h"
#include "core/Player.h"
#include "core/Attribute.h"
#include "core/DNA.h"
#include "core/DefiniteOrder.h"
#include "core/Gene.h"
#include "core/ModifierState.h"
#include "core/Order.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/World.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace MsGUI {

namespace {

// Order masks hold one bit per button, so 26 buttons use bits 0 to 25 of an int. Button k is found
// at control index ATTACK_ORDER_BUTTON + k, so those indices must stay consecutive and in bit
// order.
constexpr int NUM_ORDER_BUTTONS = 26;
// The key the GUI's cool-down overlay looks for on an order button.
constexpr int PROGRESS_KEY[3] = {1057755, 565486, 522364};
// Gene, weapon, ability and invasion buttons all carry this as their second control key, and ship
// buttons carry it as their secondary key.
constexpr int GENE_BUTTON_KEY = 7000;
// The invasion ability stands in the weapons map under this index.
constexpr int INVASION_ENTRY = 1000;
constexpr float GENE_TOOLTIP_WIDTH = 300.0f;

const MPoint PANEL_TOOLTIP_OFFSET(15, 10);
// A fleet icon's tooltip opens left of the mouse, its right edge 90 units
// from it: clear of the column of icons (72 wide) and of the next icon.
constexpr int FLEET_TOOLTIP_GAP = 90;
constexpr float PANEL_TOOLTIP_TIME = 0.2f;
const MPoint WEAPON_TOOLTIP_OFFSET(565, 785);
constexpr float WEAPON_TOOLTIP_TIME = 0.01f;

float tickLength() {
    return Framework::framework ? Framework::framework->getTickLength() : 0.0f;
}

void setNumber(MBaseControl* c, int n) {
    // The longest int, -2147483648, takes 11 characters and a terminator, so 16 bytes hold any
    // value.
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    c->SetText(MString(text));
}

// Gives null when there is no world, when the handle's entity is gone or when the entity is not a
// ship, so each caller has to test the result.
Ship* shipOf(Handle h) {
    World* world = World::current();
    Entity* e = world ? world->getEntity(h) : nullptr;
    return e ? Ship::of(e) : nullptr;
}

// Drops the items that the current pass did not stamp. The test is for a different stamp, not a
// smaller one, so the caller must pass the same stamp the collecting methods wrote. The control is
// released before the erase, while the item can still be reached.
template <class Map> int eraseOlder(Map& items, int stamp) {
    int erased = 0;
    for (auto it = items.begin(); it != items.end();) {
        if (it->second.stamp == stamp) {
            ++it;
            continue;
        }
        it->second.ReleaseControl();
        it = items.erase(it);
        ++erased;
    }
    return erased;
}

Gene* inDna(const DNA* dna, int geneId) {
    return dna ? dna->getGeneById(geneId) : nullptr;
}

// The first gene of that id in the DNA of the party's ships, in list order.
Gene* inShips(const Player& player, int geneId) {
    for (int i = 0; i < player.shipsList.getSize(); ++i)
        if (Ship* ship = shipOf(player.shipsList[i]))
            if (Gene* g = inDna(ship->genes, geneId))
                return g;
    return nullptr;
}

} // namespace

// ---- buttons ----

MBaseControl* MGuiInfoCollector::MakeButton(MGICInfo& item, int templateIndex) {
    // Copies the template control and hands the copy to the GUI. If the template is absent, is not
    // an MButton or there is no GUI yet, the item's control is set to null and null is returned,
    // so callers do their button setup only on a non-null result.
    MButton* templ = dynamic_cast<MButton*>(GetInfoControl(templateIndex));
    MGUIInterface* gui = MGUIInterface::Existing();
    MButton* button = templ && gui ? new MButton(templ) : nullptr;
    if (button) {
        gui->AdoptControl(button);
        button->SetVisible(1);
    }
    item.SetControl(button);
    return button;
}

void MGuiInfoCollector::AddPanelToolTip(MBaseControl* button, int tooltipIndex) {
    if (MBaseControl* tip = GetInfoControl(tooltipIndex))
        button->AddToolTip(tip, PANEL_TOOLTIP_OFFSET, PANEL_TOOLTIP_TIME);
}

void MGuiInfoCollector::AddWeaponToolTip(MBaseControl* button) {
    MGUIInterface* gui = MGUIInterface::Existing();
    if (MBaseControl* tip = gui ? gui->GetControl("WeaponInfoFrame") : nullptr)
        button->AddToolTip(tip, WEAPON_TOOLTIP_OFFSET, WEAPON_TOOLTIP_TIME);
}

// Null without a game state or when the active id lies outside 0 to MAX_PARTIES - 1. Otherwise the
// pointer leads into the game state's own player array.
Player* MGuiInfoCollector::LocalPlayer() const {
    GameState* gs = GameState::current();
    return gs && activePlayerID >= 0 && activePlayerID < GameState::MAX_PARTIES ? &gs->players[activePlayerID]
                                                                                : nullptr;
}

bool MGuiInfoCollector::IsOwnShip(const Ship& ship) const {
    return ship.getEntity() && activePlayerID >= 0 && ship.getEntity()->getPlayer() == activePlayerID;
}

void MGuiInfoCollector::ReleaseItems() {
    ReleaseControls(panels.players);
    panels.players.clear();
    ClearProjectiles();
}

// ---- collection ----

void MGuiInfoCollector::CollectPlayerInfo(Player& player, MPlayerInfo& info) {
    // Items are refreshed in place: whatever this pass reaches gets the current stamp, and the
    // rest keeps an old one until ClearPlayerMap removes it. Pruning therefore has to come after
    // collection, with updateStamp unchanged in between.
    info.blood = IntConvert::toInt(player.bloodAmount);
    info.maintenanceUsed = player.maintenance;
    info.maintenanceLimit = player.maintenanceLimit;
    info.stamp = updateStamp;
    if (player.blueprints)
        CollectDnaInfo(*player.blueprints, info.blueprintGenes);
    if (player.genePool) {
        CollectDnaInfo(*player.genePool, info.poolGenes);
        CollectTradeDnaInfo(&player, *player.genePool, info.tradeGenes);
    }
    const Player* local = LocalPlayer();
    // The test looks at the local party's trade partner, not at that of the player being
    // collected; -1 means no trade is open. When trading ends, the tradeShips entries are no
    // longer stamped and the next pruning drops them.
    const bool trading = local && local->tradePartner != -1;
    for (int i = 0; i < player.shipsList.getSize(); ++i) {
        const Handle h = player.shipsList[i];
        Ship* ship = shipOf(h);
        // A handle without a live ship is skipped before the map is touched, so no empty entry
        // appears and an existing one goes stale.
        if (!ship)
            continue;
        MShipInfo& shipInfo = info.ships[h];
        // The handle has to be stored before CollectShipInfo runs, because a new button takes it
        // as its tag.
        shipInfo.ship = h;
        CollectShipInfo(*ship, shipInfo);
        if (trading) {
            MShipInfo& offerable = info.tradeShips[h];
            offerable.ship = h;
            CollectTradeShipInfo(&player, *ship, offerable, 0);
        }
    }
}

void MGuiInfoCollector::CollectShipInfo(Ship& ship, MShipInfo& info) {
    info.stamp = updateStamp;
    // The icon, keys, tag and tooltip are set only when the button is made; later passes refresh
    // just the figures below.
    if (info.NeedsButton())
        if (MBaseControl* b = MakeButton(info, SHIP_ICON_TEMPLATE)) {
            MRectangle rect(0, 0, 174, 60);
            b->SetImage(ship.icons.main, &rect);
            b->SetSecondaryKey(GENE_BUTTON_KEY);
            b->SetTag(info.ship);
            // The offset uses the tooltip's width at this moment: a tip 200 wide is placed at x =
            // -(200 + 90) = -290 and y = -10.
            if (MBaseControl* tip = GetInfoControl(FLEET_PANEL_TOOLTIP))
                b->AddToolTip(tip, MPoint(-(tip->GetWidth() + FLEET_TOOLTIP_GAP), -10), PANEL_TOOLTIP_TIME);
        }
    // A ship with no maximum would divide by zero, so its health reads 0. Both values are turned
    // to float first: 30 of 40 gives 0.75, where integer division would give 0.
    const int maxHP = ship.getDisplayMaxHP();
    info.health = maxHP != 0 ? float(ship.getDisplayHP()) / float(maxHP) : 0.0f;
    if (ship.genes)
        CollectDnaInfo(*ship.genes, info.genes);
    CollectAllWeaponsInfo(ship, info.weapons, info.abilities);
}

// Entries are keyed by gene id, so two genes with the same id in one DNA share an entry and the
// later one fills it. The layout slot is reset to -1 on each pass, so a slot assigned earlier does
// not survive collection.
void MGuiInfoCollector::CollectDnaInfo(const DNA& dna, std::map<int, MGeneInfo>& genes) {
    for (int i = 0; i < dna.getSize(); ++i) {
        Gene* gene = dna.getGene(i);
        if (!gene)
            continue;
        MGeneInfo& info = genes[gene->id];
        info.gene = gene;
        info.layoutSlot = -1;
        CollectGeneInfo(*gene, info);
    }
}

void MGuiInfoCollector::CollectGeneInfo(const Gene& gene, MGeneInfo& info) {
    info.stamp = updateStamp;
    // Icon, keys, tag, tooltip and highlight belong to the button's creation. Level, colour, fade
    // and group id are refreshed below on every pass, the creating one included.
    if (info.NeedsButton()) {
        info.level = IntConvert::toInt(gene.level);
        if (MBaseControl* b = MakeButton(info, GENE_ICON_TEMPLATE)) {
            b->SetImage(Attribute::getIcon(gene.type, gene.index, 1), nullptr);
            b->SetControlKey(gene.id, GENE_BUTTON_KEY, 0);
            b->SetTag(Handle(gene.id, -1));
            AddPanelToolTip(b, GENE_TOOLTIP);
            // A new gene is highlighted, and the highlight fades.
            if (gene.state != Gene::GHOST)
                b->SetDrawData(1.0625f, 3);
        }
    }
    info.level = int(gene.level);
    MBaseControl* b = info.GetControl();
    if (!b)
        return;
    setNumber(b, info.level);
    // A ghost gene is drawn at 0.7 opacity, and it turns opaque on the first pass after its state
    // changes.
    b->SetColor(1.0f, 1.0f, 1.0f, gene.state == Gene::GHOST ? 0.7f : 1.0f);
    // Each pass takes four tick lengths off the highlight. With a tick length of 0.1, a new gene's
    // 1.0625 drops to 0.6625 in the creating pass and to 0.2625 in the next. Without a framework
    // the tick length is 0 and the highlight stays as it is.
    b->SetDrawData(b->GetDrawData(3) - 4.0f * tickLength(), 3);
    // Packs type, index and level into one number, so equal genes share a group: type 3, index 2,
    // level 1 gives 3 + 512 + 65536 = 66051. Groups stay distinct only while type and index are
    // each below 256.
    b->SetGroupID(gene.type + 256 * gene.index + 65536 * info.level);
    b->SetDrawData(0.0f, 1);
}

// Fills both maps from the ship's records. Anything skipped here is left unstamped, which is how a
// lost weapon or a switched-off ability later disappears from the panel.
void MGuiInfoCollector::CollectAllWeaponsInfo(Ship& ship, std::map<int, MWeaponInfo>& weapons,
                                              std::map<int, MWeaponInfo>& abilities) {
    const Handle h = ship.getEntity() ? ship.getEntity()->getHandle() : Handle();
    // The cap keeps the index within MAX_WEAPONS even if more weapons are defined.
    const int numWeapons = std::min(Attribute::getNumWeapons(), int(Attribute::MAX_WEAPONS));
    for (int i = 0; i < numWeapons; ++i) {
        const Attribute& record = ship.weaponRecords[i];
        // A weapon at level 0 is not owned by the ship, and a fixed weapon is left out on ships
        // made from genes.
        if (record.level == 0.0f || (record.fixed && ship.madeFromGenes))
            continue;
        // The values come from the block of the weapon that is running in this slot. Record 4 with
        // runningWeapon 7 reads block 7; with -1, or a number past the last slot, it reads its own
        // block 4.
        const int running = record.runningWeapon;
        const Weapon& block =
            ship.weaponBlocks[running >= 0 && running < Attribute::MAX_WEAPONS ? running : i];
        const Weapon* definition = Attribute::getWeapon(i);
        MWeaponInfo& info = weapons[i];
        info.attributeIndex = i;
        info.targetType = int(block.value(Weapon::TARGET_TYPE));
        info.level = int(record.level);
        info.ship = h;
        // Whether the player fires the weapon is taken from its definition, whereas the cool-down
        // in CollectWeaponInfo goes by the ship's own block.
        info.playerFired = definition && int(definition->value(Weapon::WEAPON_TYPE)) == 2 ? 1 : 0;
        CollectWeaponInfo(&block, info);
    }
    for (int a = 0; a < Ship::NUM_ABILITIES; ++a) {
        const float level = ship.abilityRecords[a].level;
        // Invasion is left out of the abilities because it is added to the weapons map below.
        if (a == Attribute::INVASION || level <= 0.0f || ship.abilitySwitchedOff[a])
            continue;
        MWeaponInfo& info = abilities[a];
        info.attributeIndex = a;
        info.targetType = 0;
        info.level = int(level);
        info.ship = h;
        CollectAbilityInfo(ship, info);
    }
    const float invasion = ship.abilityRecords[Attribute::INVASION].level;
    if (invasion <= 0.0f)
        return;
    // INVASION_ENTRY must stay above every weapon index, or the invasion entry would overwrite a
    // weapon's. This entry does not pass through CollectWeaponInfo, so the stamp, button and
    // number are all handled here.
    MWeaponInfo& info = weapons[INVASION_ENTRY];
    info.stamp = updateStamp;
    info.level = int(invasion);
    // The division turns the remaining time into a fraction, so 40 becomes 0.4.
    info.cooldownLeft = ship.getTimeUntilReady() / 100.0f;
    info.ship = h;
    if (info.NeedsButton()) {
        info.attributeIndex = INVASION_ENTRY;
        info.targetType = 1;
        if (MBaseControl* b = MakeButton(info, PLAYER_WEAPON_ICON)) {
            b->SetImage(Attribute::getAbilityIcon(Attribute::INVASION, 1), nullptr);
            b->SetControlKey(INVASION_ENTRY, GENE_BUTTON_KEY, 1);
            b->SetTag(h);
            AddWeaponToolTip(b);
            b->SetEnable(ship.category == Ship::FIGHTER ? 1 : 0);
        }
    } else if (MBaseControl* b = info.GetControl()) {
        b->SetEnable(info.cooldownLeft > 0.0f ? 0 : 1);
    }
    if (MBaseControl* b = info.GetControl())
        setNumber(b, info.level);
}

// Expects attributeIndex, targetType, level, ship and playerFired to be filled in already, since
// the new button and the enabling rule below read them.
void MGuiInfoCollector::CollectWeaponInfo(const Weapon* weapon, MWeaponInfo& info) {
    info.stamp = updateStamp;
    if (info.NeedsButton())
        if (MBaseControl* b = MakeButton(info, PLAYER_WEAPON_ICON)) {
            b->SetImage(Attribute::getWeaponIcon(info.attributeIndex, 1), nullptr);
            b->SetControlKey(info.attributeIndex, GENE_BUTTON_KEY, info.targetType);
            b->SetTag(info.ship);
            AddWeaponToolTip(b);
            // A weapon the player does not fire gets a small disabled button that only shows its
            // icon and level.
            if (!info.playerFired) {
                b->SetEnable(0);
                b->SetSize(25, 25);
            }
        }
    info.cooldownLeft = 0.0f;
    if (weapon && int(weapon->value(Weapon::WEAPON_TYPE)) == 2) {
        const float cooldown = weapon->value(Weapon::COOLDOWN);
        // The timer is clamped to the range from 0 to the cool-down, so the result stays between 0
        // and 1: with a cool-down of 8, a work time of 2 gives 0.25 and one of 10 gives 1. A
        // cool-down of 0 or less counts as ready.
        const float timer = std::min(std::max(weapon->workTime, 0.0f), std::max(cooldown, 0.0f));
        info.cooldownLeft = cooldown > 0.0f ? timer / cooldown : 0.0f;
    }
    MBaseControl* b = info.GetControl();
    if (!b)
        return;
    setNumber(b, info.level);
    const Ship* ship = shipOf(info.ship);
    const bool own = ship && IsOwnShip(*ship);
    const float heat = ship ? ship->heat : 0.0f;
    const float heating = weapon ? weapon->value(Weapon::HEATING) : 0.0f;
    // Heat 60 with heating 40 makes 100 and blocks the weapon, while heating 39 makes 99 and does
    // not. A ship with no heat at all is exempt, so a weapon whose heating alone exceeds 99 can
    // still be fired from cold.
    const bool overheated = heat + heating > 99.0f && heat != 0.0f;
    if (info.playerFired && own)
        b->SetDrawData(overheated ? 1.0f : 0.0f, 5);
    // All conditions are checked again on each pass, so the button comes back as soon as the
    // weapon has cooled down. Weapons of other parties' ships stay disabled.
    b->SetEnable(info.cooldownLeft == 0.0f && !overheated && own && info.playerFired ? 1 : 0);
}

void MGuiInfoCollector::CollectAbilityInfo(Ship& ship, MWeaponInfo& info) {
    (void)ship;
    // Ability buttons are made disabled and small, and later passes update only the stamp and the
    // number.
    info.stamp = updateStamp;
    if (info.NeedsButton()) {
        info.cooldownLeft = 0.0f;
        if (MBaseControl* b = MakeButton(info, PLAYER_WEAPON_ICON)) {
            b->SetImage(Attribute::getAbilityIcon(info.attributeIndex, 1), nullptr);
            b->SetControlKey(info.attributeIndex, GENE_BUTTON_KEY, info.targetType);
            b->SetTag(info.ship);
            AddWeaponToolTip(b);
            b->SetEnable(0);
            b->SetSize(25, 25);
            b->SetDrawData(1.0f, 2);
        }
    }
    if (MBaseControl* b = info.GetControl())
        setNumber(b, info.level);
}

// ---- pruning ----

int MGuiInfoCollector::ClearPlayerMap(std::map<int, MPlayerInfo>& players) {
    // Only players stamped in this pass are pruned inside, since a stale player is erased whole
    // afterwards. The walk over tradeItems releases each stale item's control before dropping it
    // from the container.
    for (auto& entry : players) {
        MPlayerInfo& p = entry.second;
        if (p.stamp != updateStamp)
            continue;
        ClearShipMap(p.ships);
        ClearShipMap(p.tradeShips);
        ClearGeneMap(p.poolGenes);
        ClearGeneMap(p.blueprintGenes);
        ClearGeneMap(p.tradeGenes);
        for (auto it = p.tradeItems.begin(); it != p.tradeItems.end();) {
            if ((*it)->stamp == updateStamp) {
                ++it;
                continue;
            }
            (*it)->ReleaseControl();
            it = p.tradeItems.erase(it);
        }
    }
    // A player who left goes with everything it holds.
    const int erased = eraseOlder(players, updateStamp);
    // One event is posted per pruning, however many players left, and none when nobody did.
    if (erased > 0)
        gEventReactor.postEvent("UpdateDiplomatList", EventData(2.0));
    return erased;
}

// The genes, weapons and abilities of surviving ships are pruned first, then the stale ships
// themselves. Returns the number of ships erased.
int MGuiInfoCollector::ClearShipMap(std::map<Handle, MShipInfo>& ships) {
    for (auto& entry : ships)
        if (entry.second.stamp == updateStamp) {
            ClearGeneMap(entry.second.genes);
            ClearWeaponMap(entry.second.weapons);
            ClearWeaponMap(entry.second.abilities);
        }
    return eraseOlder(ships, updateStamp);
}

// Unlike ClearShipMap, this returns 0 whatever was erased, so the result cannot be used to detect
// a change.
int MGuiInfoCollector::ClearGeneMap(std::map<int, MGeneInfo>& genes) {
    eraseOlder(genes, updateStamp);
    return 0;
}

int MGuiInfoCollector::ClearWeaponMap(std::map<int, MWeaponInfo>& weapons) {
    eraseOlder(weapons, updateStamp);
    return 0;
}

// ---- the order panel ----

void MGuiInfoCollector::CollectShipOrderPanels(MShipInfo& info) {
    // Merges one ship's current panel into the shared order masks, which UpdateOrderPanel later
    // applies to the buttons. While a produce menu is set, neither masks nor keys are touched.
    if (orderPanel.produceMenu != 0)
        return;
    // Keys left by an earlier call are removed first, so an overlay does not linger on a button
    // whose order has stopped progressing.
    for (int k = 0; k < NUM_ORDER_BUTTONS; ++k)
        if (MBaseControl* b = GetInfoControl(ATTACK_ORDER_BUTTON + k))
            b->SetControlKey(0, 0, 0);
    Ship* ship = shipOf(info.ship);
    // currentPanel is checked against both the ship's own panel count and the array limit before
    // it is used as an index.
    if (!ship || ship->currentPanel < 0 ||
        ship->currentPanel >= std::min(int(ship->numOrderPanels), int(Ship::MAX_PANELS)))
        return;
    // Only the panel reads the weapon buttons' readiness: kept here, for
    // the ships shown, and never by the rules.
    ship->updateWeaponButtons();
    const OrderPanel& panel = ship->orderPanels[ship->currentPanel];
    int present = 0, enabledBits = 0, checkedBits = 0;
    for (int i = 0; i < std::min(int(panel.buttonCount), int(OrderPanel::MAX_BUTTONS)); ++i) {
        const OrderButton& button = panel.buttons[i];
        const DefiniteOrder* order = Order::getDefiniteOrder(button.definiteOrder);
        if (!order || !button.shown)
            continue;
        // The bits are derived from the order's name, and every use below treats them as a mask
        // rather than as a button index.
        const int bits = GetShipOrderBit(order->name);
        present |= bits;
        if (button.enabled)
            enabledBits |= bits;
        if (button.checked)
            checkedBits |= bits;
        if (button.progress <= 0.0f)
            continue;
        for (int k = 0; k < NUM_ORDER_BUTTONS; ++k)
            if (bits & (1 << k))
                if (MBaseControl* b = GetInfoControl(ATTACK_ORDER_BUTTON + k)) {
                    b->SetDrawData(button.progress, 3);
                    b->SetControlKey(PROGRESS_KEY[0], PROGRESS_KEY[1], PROGRESS_KEY[2]);
                }
    }
    // An empty shown mask counts as no ship merged yet, so this ship's masks are taken over whole.
    // Combining them with the zero mask by AND would leave only the always-shown orders.
    if (orderPanel.shown == 0) {
        orderPanel.shown = present;
        orderPanel.enabled = enabledBits;
        orderPanel.checked = checkedBits;
        return;
    }
    // A button shows when every selected ship has it, or when any has it
    // and it is one of the always-shown orders.
    const int always = orderPanel.always;
    // With shown 0011, present 0110 and always 0001, the common part is 0010 and the always part
    // is 0001, giving 0011: the third order drops out because only this ship has it.
    orderPanel.shown = (orderPanel.shown & present) | (always & (orderPanel.shown | present));
    orderPanel.enabled = (orderPanel.enabled & enabledBits) | (always & (orderPanel.enabled | enabledBits));
    // No exception for the always-shown orders here: a button is checked only if the order is
    // checked on every ship merged.
    orderPanel.checked &= checkedBits;
}

void MGuiInfoCollector::UpdateOrderPanel(int force) {
    for (int k = 0; k < NUM_ORDER_BUTTONS; ++k)
        if (MBaseControl* b = GetInfoControl(ATTACK_ORDER_BUTTON + k)) {
            // Every button starts hidden and enabled, so the loop below only has to treat the
            // shown ones, and an open produce menu leaves all of them hidden.
            b->SetVisible(0);
            b->SetEnable(1);
        }
    if (orderPanel.produceMenu != 0)
        return;
    for (int k = 0; k < NUM_ORDER_BUTTONS; ++k) {
        const int bit = 1 << k;
        MBaseControl* b = (orderPanel.shown & bit) ? GetInfoControl(ATTACK_ORDER_BUTTON + k) : nullptr;
        if (!b)
            continue;
        b->SetVisible(1);
        const bool enabled = (orderPanel.enabled & bit) != 0;
        if (!enabled)
            b->SetEnable(0);
        // A button the player is switching keeps its state until forced.
        if (enabled && (b->GetCheckedState() & 2) && force == 0)
            continue;
        // A disabled button gets here even without force, because only an enabled one with bit 2
        // set is passed over.
        b->SetCheckedState((orderPanel.checked & bit) ? 1 : 0, 0);
    }
}

// ---- lookups ----

MPlayerInfo* MGuiInfoCollector::GetPlayerInfo(int id) {
    // Uses find rather than the index operator, which would add an empty player for an unknown id.
    // The pointer holds until that entry is erased.
    auto it = panels.players.find(id);
    return it == panels.players.end() ? nullptr : &it->second;
}

// Searches each player's ships but not the tradeShips. On failure the player is set to -1, so the
// caller's variable never keeps an old id.
MShipInfo* MGuiInfoCollector::FindShip(const Handle& ship, int& player) {
    for (auto& entry : panels.players) {
        auto it = entry.second.ships.find(ship);
        if (it != entry.second.ships.end()) {
            player = entry.first;
            return &it->second;
        }
    }
    player = -1;
    return nullptr;
}

// The second parameter works both ways. Nonzero on entry asks for the blueprint; zero searches the
// pool, then the party's ships, and only then the blueprints, setting it to 1 to report that the
// search got that far, even if nothing is found there.
Gene* MGuiInfoCollector::FindGene(int geneId, int& where) {
    Player* local = LocalPlayer();
    if (!local)
        return nullptr;
    if (where != 0) {
        where = 1;
        // A pool gene stands for the blueprint it was made from.
        if (const Gene* pooled = inDna(local->genePool, geneId))
            return local->blueprints
                       ? local->blueprints->getGene(pooled->type, pooled->index, int(pooled->level))
                       : nullptr;
        // An id that is not in the pool is taken as a blueprint's own id.
        return inDna(local->blueprints, geneId);
    }
    Gene* found = inDna(local->genePool, geneId);
    if (!found)
        found = inShips(*local, geneId);
    if (found)
        return found;
    where = 1;
    return inDna(local->blueprints, geneId);
}

// Works for any party, not just the local one, and looks in the blueprints before the ships, the
// reverse of FindGene. The caller is not told where the gene was found.
Gene* MGuiInfoCollector::FindGene2(int geneId, int player) {
    GameState* gs = GameState::current();
    if (player < 0 || player >= GameState::MAX_PARTIES || !gs)
        return nullptr;
    const Player& p = gs->players[player];
    if (Gene* g = inDna(p.genePool, geneId))
        return g;
    if (Gene* g = inDna(p.blueprints, geneId))
        return g;
    return inShips(p, geneId);
}

MBaseControl* MGuiInfoCollector::GetGeneTooltip(Gene* gene) {
    if (!gene)
        return nullptr;
    // The level is not part of the key, so genes that differ only in level share one tooltip: type
    // 3, index 2 gives 515.
    const int key = gene->type + 256 * gene->index;
    MGUIInterface* gui = MGUIInterface::Existing();
    // The cache holds control ids, not pointers, so a control that no longer exists shows up as a
    // failed lookup instead of a dangling pointer.
    auto stored = panels.geneTooltips.find(key);
    if (stored != panels.geneTooltips.end()) {
        if (MBaseControl* c = gui ? gui->GetControl(stored->second) : nullptr)
            return c;
        // The GUI was reloaded: the screen makes a new one.
        panels.geneTooltips.erase(stored);
    }
    const TextBuffer* tooltip = Attribute::getTooltip(gene->type, gene->index);
    lua_State* L = GlobalScript.GetState();
    if (!tooltip || !L)
        return nullptr;
    std::string text;
    for (int i = 0; i < tooltip->getNumLines(); ++i) {
        // The separator goes before each line but the first, so the text does not end in a line
        // break; a null line stays as an empty one.
        if (i > 0)
            text += '\n';
        if (const char* line = tooltip->getLine(i))
            text += line;
    }
    // The text comes from a world's definitions: it reaches the screen's
    // function as a value, never as code.
    const int top = lua_gettop(L);
    // The id of the control now in the template slot is kept, or -1 if there is none, to tell
    // afterwards whether the script really made a new one.
    const int before = GetInfoControl(GENE_TOOLTIP_TEMPLATE) ? panels.controls[GENE_TOOLTIP_TEMPLATE] : -1;
    lua_getglobal(L, "labCreateGeneTooltipControl");
    if (lua_type(L, -1) != LUA_TFUNCTION) {
        // Each path from here restores the Lua stack to its height on entry, so repeated calls do
        // not make it grow.
        lua_settop(L, top);
        return nullptr;
    }
    lua_pushlstring(L, text.data(), text.size());
    lua_pushnumber(L, GENE_TOOLTIP_WIDTH);
    const int status = lua40_callkeepgc(L, 2, 0);
    lua_settop(L, top);
    MBaseControl* made = status == 0 ? GetInfoControl(GENE_TOOLTIP_TEMPLATE) : nullptr;
    // An unchanged id means the script put no new control in the slot. Nothing is stored then, so
    // the next request tries again.
    if (!made || made->GetID() == before)
        return nullptr;
    panels.geneTooltips[key] = made->GetID();
    return made;
}

} // namespace MsGUI
