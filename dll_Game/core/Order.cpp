/*
 * Keeps the two order tables: the template orders, whose parameter signatures are parsed from
 * text, and the definite orders, each a template with fixed values, button data and a weapon name.
 * init fills the templates first, because a definite order is read by walking its template's
 * parameters. Definite orders come from the order files or from createDefiniteOrder, share one
 * array made at full capacity and are addressed by index. shutdown frees that array, and with it
 * whatever getDefiniteOrder's pointers lead to.
 */
#include "core/Order.h"

#include "drivers/ISystem.h"
#include "foundation/File.h"
#include "foundation/FileServer.h"
#include "foundation/LineTokens.h"
#include "platform/FileEntry.h"
#include "platform/MessageBox.h"
#include "script/Type.h"
#include "core/AttributeFiles.h"
#include "foundation/TextCut.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

Order Order::templateOrders[Order::NUM_ORDERS];
DefiniteOrder* Order::definiteOrders = nullptr;
int Order::numDefiniteOrders = 0;

namespace {

struct TemplateRow {
    const char* name;
    const char* signature;
};

// A row's position is its order code (Attack 0, Stop 1), so a row inserted or moved changes the
// codes behind it. A parameter marked fixed takes its value from the definite order; the other
// parameters are not read from order files.
const TemplateRow TEMPLATES[Order::NUM_ORDERS] = {
    {"Attack", "VEntity target;"},
    {"Stop", ";"},
    {"StopExclusive", ";"},
    {"MoveToEntity", "VEntity target;"},
    {"MoveToEntityExclusive", "VEntity target;"},
    {"MoveToLocation", "VPoint location;"},
    {"MoveToLocationExclusive", "VPoint location;"},
    {"FormationMove", "VPoint location;"},
    {"JumpToGate", "VEntity jumpGate;"},
    {"JumpFromGate", "VEntity jumpGate; VPoint groupPoint;"},
    {"Follow", "VEntity target;"},
    {"SlowMove", "VPoint location; VFloat speed;"},
    {"GuardEntity", "VEntity target;"},
    {"GuardLocation", "VPoint location;"},
    {"GuardAttack", "VEntity target; VFloat range;"},
    {"FireSpecialAtEntity", "VWeaponTargetingEntity weapon; VEntity target;"},
    {"FireSpecialAtLocation", "VWeaponTargetingLocation weapon; VPoint location;"},
    {"FireSpecialNoTarget", "VWeaponTargetless weapon;"},
    {"ActivateWeapon", "VWeaponAutofireCapable weapon; VBool on;"},
    {"Harvest", "VShip target;"},
    {"Store", ";"},
    {"Heal", "VBool on;"},
    {"HoldPosition", ";"},
    {"HoldFire", "VBool on;"},
    {"CreateUnit", "fixed VString name;"},
    {"Clone", "VParty playerOverride;"},
    {"Invade", "VShip target;"},
    {"AbortProduction", ";"},
    {"Dock", "VShip target;"},
    {"Upgrade", "fixed VUpgradeType type; fixed VBool abort;"},
    {"GoToGarage", "VShip garage;"},
    {"CreateUnitFromTarget", "fixed VString name; VEntity target; VInt uinfoID;"},
    {"PlayDead", ";"},
    {"BecomeAlive", ";"},
    {"Suspend", "VShipSubsystem toSuspend;"},
    {"Activate", "VShipSubsystem toActivate;"},
    {"UseBuiltInAbility", "VWeaponTargetingEntity weapon; VEntity target;"},
    {"UseBuiltInAbilityNoTarget", "VWeaponTargetingEntity weapon;"},
    {"BeInJumpGate", "VEntity jumpGate;"},
    {"TransferGeneToShip", "VInt geneId; VShip target;"},
    {"ExtractGene", "VInt geneId; VGeneLocation destination;"},
    {"AbortGeneExtraction", "VInt geneId;"},
    {"ReceiveGene", "VInt geneId; VGeneLocation sourceType;"},
    {"Berserk", ";"},
    {"BerserkStop", ";"},
    {"Launching", "VEntity hTarget; VInt tag;"},
    {"Obey", "VParty player; VBool on;"},
    {"SwitchPanel", "fixed VString panelName;"},
    {"GrantImmunity", ";"},
    {"RevokeImmunity", ";"},
};

const char* const ORDER_FOLDER = "../data/objects/orders";

void report(const char* message) {
    ISystem::showMsgBox(message, "Error loading orders", MB_OK | MB_ICONERROR);
}

// The n-th token (from 0) of a line, or null.
std::string tokenOf(const char* line, int n) {
    LineTokens tokens(line, File::LINE_SIZE);
    const char* t = tokens.next();
    for (int i = 0; i < n && t; ++i)
        t = tokens.next();
    // Past the last token this gives the empty string, so a caller may take character 0 of the
    // result and gets the terminator.
    return t ? t : "";
}

// Everything after the first token and the one separator that follows it.
const char* afterFirstToken(const char* line) {
    while (LineTokens::isSeparator(*line))
        ++line;
    while (*line && !LineTokens::isSeparator(*line))
        ++line;
    // Only one separator is dropped; further ones stay at the head of the text. A line that ends
    // with its first token gives the empty rest, not a pointer behind the terminator.
    return *line ? line + 1 : line;
}

// A tooltip holds at most count lines.
void keepLines(TextBuffer& text, int count) {
    if (text.getNumLines() <= count)
        return;
    // The lines are copied out first because setLines replaces the text they come from.
    std::vector<std::string> kept;
    for (int i = 0; i < count; ++i)
        kept.push_back(text.getLine(i));
    // The pointers are gathered only once kept has stopped growing: a push_back that moves the
    // strings could leave earlier c_str pointers dangling.
    std::vector<const char*> lines;
    for (const std::string& k : kept)
        lines.push_back(k.c_str());
    text.setLines(lines.data(), count);
}

// The fixed values of a template order, one value group each, in parameter order.
bool readFixedValues(DefiniteOrder& order, File& file) {
    const Order* t = Order::getOrder(order.templateOrder);
    // Without a template the loop does not run and the result is true. The index i counts all
    // parameters, not just the fixed ones, and makeFixedValue takes it that way.
    for (int i = 0; t && i < t->paramCount; ++i) {
        if (!t->params[i].fixed)
            continue;
        void* v = order.makeFixedValue(i);
        Type* type = Type::getType(t->params[i].typeId);
        // The first failure ends the reading. Values made before it stay in the order until the
        // caller resets it.
        if (!v || !type || !type->loadValue(t->params[i].collection, v, &file))
            return false;
    }
    return true;
}

} // namespace

bool Order::init() {
    // Must come before the order files: with paramCount still 0, readFixedValues would find no
    // parameters and leave the fixed values unread.
    initTemplateOrders();
    return initDefiniteOrders();
}

void Order::initTemplateOrders() {
    for (int i = 0; i < NUM_ORDERS; ++i) {
        Order& o = templateOrders[i];
        o.name = TEMPLATES[i].name;
        o.paramCount = Type::parseStructure(o.params, TEMPLATES[i].signature, MAX_PARAMS);
        o.fixedCount = 0;
        for (int p = 0; p < o.paramCount; ++p)
            o.fixedCount += o.params[p].fixed ? 1 : 0;
    }
}

void Order::shutdown() {
    // Deleting null does nothing, so a repeated call is harmless. The null pointer and the count
    // of 0 make the lookups find nothing and let createDefiniteOrder allocate a new array.
    delete[] definiteOrders;
    definiteOrders = nullptr;
    numDefiniteOrders = 0;
}

const Order* Order::getOrder(int code) {
    return code >= 0 && code < NUM_ORDERS ? &templateOrders[code] : nullptr;
}

int Order::getOrderId(const char* name) {
    if (!name || LineTokens::sameNoCase(name, "NoOrder"))
        return -1;
    for (int i = 0; i < NUM_ORDERS; ++i)
        if (LineTokens::sameNoCase(TEMPLATES[i].name, name))
            return i;
    return -1;
}

int Order::getDefiniteOrderIndex(const char* name) {
    // The first of several equal names wins. A record whose file ended early still carries its
    // name and is found, so valid has to be looked at as well.
    for (int i = 0; name && i < numDefiniteOrders; ++i)
        if (LineTokens::sameNoCase(definiteOrders[i].name, name))
            return i;
    return -1;
}

const DefiniteOrder* Order::getDefiniteOrder(int index) {
    return index >= 0 && index < numDefiniteOrders ? &definiteOrders[index] : nullptr;
}

// The first six lines go by position: one that is not used, then hot key, tooltip, number, usage
// and template order. The word that opens each of them is not checked. The template's fixed values
// follow, then an optional weapon line.
bool Order::readDefiniteOrder(DefiniteOrder& order, const char* path, const char* fileName) {
    order.reset();
    std::string name = fileName ? fileName : "";
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    TextCut::copy(order.name, sizeof order.name, name.c_str());

    File file(path, File::READ, File::TEXT);
    const char* lines[6] = {};
    // Each line is copied before the next one is read, so the pointers in lines do not depend on
    // the file's own buffer.
    std::string kept[6];
    for (int i = 0; i < 6; ++i) {
        const char* line = file.getLine(false);
        if (!line)
            return false; // ends early: the order stays invalid
        kept[i] = line;
        lines[i] = kept[i].c_str();
    }
    // A line without a second token gives the character 0.
    order.hotKey = tokenOf(lines[1], 1)[0];
    AttributeFiles::formatTooltip(order.tooltip, afterFirstToken(lines[2]));
    keepLines(order.tooltip, DefiniteOrder::TOOLTIP_LINES);
    order.number = std::atoi(tokenOf(lines[3], 1).c_str());
    // Any word but "common", and a missing one too, counts as OTHER.
    order.usage = LineTokens::sameNoCase(tokenOf(lines[4], 1).c_str(), "common") ? DefiniteOrder::COMMON
                                                                                 : DefiniteOrder::OTHER;
    order.templateOrder = getOrderId(tokenOf(lines[5], 1).c_str());
    if (order.templateOrder >= 0 && !readFixedValues(order, file)) {
        // a fixed value the file does not hold: no half-read order
        order.reset();
        TextCut::copy(order.name, sizeof order.name, name.c_str());
        return false;
    }
    // The weapon line may be missing or start with another word; the weapon field then stays as
    // the reset left it.
    if (const char* line = file.getLine(false)) {
        LineTokens tokens(line, File::LINE_SIZE);
        if (LineTokens::sameNoCase(tokens.next(), "weapon")) {
            const char* weapon = tokens.next();
            TextCut::copy(order.weapon, sizeof order.weapon, weapon ? weapon : "");
        }
    }
    // An unknown template name gives -1, which skips the fixed values and leaves the order
    // invalid, yet the result is true: the return value tells that the file was read, valid tells
    // that the order can be used.
    order.valid = order.templateOrder >= 0;
    return true;
}

bool Order::initDefiniteOrders() {
    // Drops the orders of an earlier call, those of createDefiniteOrder included, so indices and
    // pointers taken before no longer hold.
    shutdown();
    definiteOrders = new DefiniteOrder[MAX_DEFINITE_ORDERS];
    std::vector<FileEntry> entries;
    FileServer::instance().listFiles((std::string(ORDER_FOLDER) + "/*.ord").c_str(), entries);
    for (const FileEntry& entry : entries) {
        if (entry.isFolder())
            continue;
        // With 300 records in the table, the next file brings one message and ends the loop.
        if (numDefiniteOrders >= MAX_DEFINITE_ORDERS) {
            char message[400];
            std::snprintf(message, sizeof message,
                          "Too many order files (at most %d): %s and the rest are left out",
                          int(MAX_DEFINITE_ORDERS), entry.name);
            report(message);
            break;
        }
        std::string path;
        // The slot is counted before the file is read, so a file that fails still takes an index
        // and the later ones keep their place in the listing.
        DefiniteOrder& order = definiteOrders[numDefiniteOrders++];
        if (FileServer::dataPath(ORDER_FOLDER, entry.name, path))
            readDefiniteOrder(order, path.c_str(), entry.name);
        else
            order.reset();
    }
    return true;
}

int Order::createDefiniteOrder(const char* name, ResourceHandle<ITexture> icon, int hotKey,
                               TextBuffer* tooltip, int number, DefiniteOrder::Usage usage, int templateOrder,
                               void** const fixedValues) {
    const Order* t = getOrder(templateOrder);
    if (!t)
        return -1;
    // Lets orders be made in code without initDefiniteOrders having run.
    if (!definiteOrders)
        definiteOrders = new DefiniteOrder[MAX_DEFINITE_ORDERS];
    if (numDefiniteOrders >= MAX_DEFINITE_ORDERS)
        return -1;
    DefiniteOrder& order = definiteOrders[numDefiniteOrders];
    order.reset();
    TextCut::copy(order.name, sizeof order.name, name ? name : "");
    order.icon = icon;
    // Only the low byte is kept: 0x141 becomes 0x41.
    order.hotKey = char(hotKey & 0xff);
    if (tooltip)
        order.tooltip = *tooltip;
    order.number = number;
    order.usage = usage;
    order.templateOrder = templateOrder;
    // Counts fixed parameters only, unlike i. For Upgrade, type takes fixedValues[0] and abort
    // fixedValues[1]; CreateUnitFromTarget uses just fixedValues[0], for name.
    int next = 0;
    for (int i = 0; i < t->paramCount; ++i) {
        if (!t->params[i].fixed)
            continue;
        void* v = order.makeFixedValue(i);
        // A null list or a null entry leaves the value as makeFixedValue made it; a null entry
        // still takes up its place in the list.
        const void* given = fixedValues ? fixedValues[next++] : nullptr;
        if (v && given)
            Type::getType(t->params[i].typeId)->assignValue(t->params[i].collection, v, given);
    }
    order.valid = true;
    // The count rises only here, after the record is filled, and the result is the new record's
    // index.
    return numDefiniteOrders++;
}
