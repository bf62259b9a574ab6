/*
 * Fills a world definition's party records from the party files that the script enumeration names.
 * Each load writes the record at its index and then extends the slot list and the fixed-team
 * counts from it, so clear has to run before a refill, or both would go on from the old values. A
 * check parses into a record of its own and leaves the world untouched.
 */
#include "core/PartyTable.h"

#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "foundation/File.h"
#include "foundation/FileServer.h"
#include "foundation/NamedValueLine.h"
#include "framework/Framework.h"
#include "graphics/FontManager.h"
#include "platform/MessageBox.h"
#include "script/Type.h"
#include "core/TParty.h"
#include "core/GameState.h"
#include "core/WorldDef.h"

#include <cstdio>
#include <string>

PartyTable* PartyTable::filling = nullptr;

namespace {

std::string worldFolder() {
    return Framework::framework ? Framework::framework->worldFolder : "";
}

// The font of the configuration's "tooltipFont", null without fonts.
const Font* tooltipFont() {
    Config* config = Framework::framework ? Framework::framework->config : nullptr;
    CfgVar* name = config ? config->get("tooltipFont") : nullptr;
    if (!name || !FontManager::manager)
        return nullptr;
    ResourceHandle<Font> font = FontManager::manager->create(name->getString());
    return font.isNull() ? nullptr : FontManager::manager->getResource(font);
}

void loadError(const std::string& text) {
    platform::showMessageBox(text.c_str(), "Load error", MB_OK);
}

} // namespace

PartyTable* PartyTable::forEnumeration() {
    // A definition that is just being filled goes first; the match's own definition serves only
    // when none is.
    if (filling)
        return filling;
    GameState* match = GameState::current();
    return match && match->worldDef ? match->worldDef->getPartyTable() : nullptr;
}

void PartyTable::clear() {
    WorldDef& w = *worldDef;
    w.numSlots = 0;
    for (Party& p : w.parties)
        p.setDefault();
    for (int32_t& n : w.fixedTeamCounts)
        n = 0;
}

bool PartyTable::load(int index, EnumElement::Layer) {
    Type* type = Type::getType(TParty::ID);
    // The index must lie inside the enumeration before its name is read. The limit of the world
    // comes after that, so that its message can name the party.
    if (!type || index < 0 || index >= type->elements.getSize())
        return false;
    const char* name = type->elements[index].name;
    if (index >= WorldDef::MAX_PARTIES) {
        loadError(std::string("Party ") + name + ": a world holds at most 256 parties");
        return false;
    }
    // A name that would lead out of the world's folder is a missing file.
    if (!FileServer::isSafeFileName(name))
        return false;
    File file;
    std::string path = worldFolder() + "/parties/" + name + ".party";
    // The world's folder goes first; failing that, the enumeration's name is opened as a path by
    // itself.
    if (!file.open(path.c_str(), File::READ, File::TEXT) && !file.open(name, File::READ, File::TEXT))
        return false;
    WorldDef& w = *worldDef;
    Party& party = w.parties[index];
    if (!party.load(&file, true)) {
        // Half a party must not take part.
        party.setDefault();
        return false;
    }
    File text;
    std::string descriptionPath = worldFolder() + "/texts/party_descriptions/" + name + ".txt";
    // The description is optional: without the file, or with an empty one, the party still loads.
    // Only the first line is used.
    if (text.open(descriptionPath.c_str(), File::READ, File::TEXT))
        if (const char* first = text.getLine())
            party.description.fromFormattedString(first, tooltipFont());
    // Slots are given out in load order: if parties 0 and 2 are SHOWN and 1 is not, slotParties
    // begins 0, 2 and numSlots is 2. A shown party beyond the last slot stays loaded and load
    // still succeeds.
    if (party.type == Party::SHOWN) {
        if (w.numSlots < WorldDef::MAX_SLOTS)
            w.slotParties[w.numSlots++] = index;
        else
            loadError(std::string("Party ") + name + ": a world has at most 16 slots, this party gets none");
    }
    // The range test guards the array index; a party with a closed slot takes no place in its
    // team's count.
    if (party.slotConstraint != Party::CLOSED && party.teamConstraint == Party::TEAM_FIXED &&
        party.team >= 0 && party.team < WorldDef::MAX_TEAMS)
        ++w.fixedTeamCounts[party.team];
    return true;
}

bool PartyTable::check(const char* path, char* message) {
    File file;
    if (!file.open(path, File::READ, File::TEXT)) {
        if (message)
            std::snprintf(message, MESSAGE_SIZE, "can't load file %s", path ? path : "");
        return false;
    }
    Party scratch;
    // Cleared first, so that a refusal left by an earlier read is not reported for this file.
    clearLastRefusal();
    if (!scratch.load(&file, false)) {
        // A number outside its range is told as the reader refused it.
        const std::string& refused = lastRefusal();
        // A caller's buffer needs MESSAGE_SIZE characters, as longer text is cut there; null asks
        // for the result alone.
        if (message)
            std::snprintf(message, MESSAGE_SIZE, "%s",
                          refused.empty() ? "unknown error loading party" : refused.c_str());
        return false;
    }
    return true;
}

// Changes the type alone: the slot list and the team counts stay as the loads left them.
void PartyTable::remove(int index) {
    if (index >= 0 && index < WorldDef::MAX_PARTIES)
        worldDef->parties[index].type = Party::UNUSED;
}
