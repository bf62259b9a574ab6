#include "MatchHost.h"

#include "drivers/NullSystem.h"
#include "foundation/CacheFile.h"
#include "foundation/FileServer.h"
#include "flow/PlayerProfile.h"
#include "lua/EventReactor.h"
#include "sound/SilentSoundManager.h"
#include "gui/MGameEvent.h"
#include "graphics/memory/MemoryRenderer.h"
#include "script/Event.h"
#include "script/Func.h"
#include "script/builtins/Builtins.h"
#include "script/Type.h"
#include "scriptlib/GameClasses.h"
#include "session/Game.h"
#include "session/GameFramework.h"
#include "core/GameState.h"
#include "net/HostSettings.h"
#include "core/ParticipantInfo.h"
#include "core/Party.h"
#include "core/VersionInfo.h"
#include "core/Attribute.h"
#include "world/EngineClasses.h"
#include "world/World.h"

#include <cstdio>
#include <cstring>

MatchHost::MatchHost() : info(new VersionInfo) {
    std::memset(info.get(), 0, sizeof *info);
    std::snprintf(info->version, sizeof info->version, "%s", VX_VERSION_TEXT);
}

bool MatchHost::open(const Options& given) {
    if (framework_) {
        error_ = "already open";
        return false;
    }
    options = given;
    if (!options.version.empty())
        std::snprintf(info->version, sizeof info->version, "%s", options.version.c_str());
    // Built before the framework, the null driver is the platform it takes.
    new NullSystem();
    framework_ = new GameFramework(options.config.c_str());
    Framework::framework = gameFramework = framework_;
    framework_->renderer = new MemoryRenderer();
    // No one watches a headless match.
    framework_->presentation = false;
    framework_->soundManager = new SilentSoundManager();
    framework_->world = new World();
    framework_->world->init();
    // The engine's kinds (sequences among them) before the game's, as at start-up.
    registerEngineClasses();
    registerGameClasses();
    typesMade = true;
    if (!Type::init()) {
        error_ = "the script types could not be made";
        return false;
    }
    if (Func::getFuncId("AutoSaveGame") < 0 && !Func::init()) {
        error_ = std::string("the function table: ") + Func::initError();
        return false;
    }
    bindEngineFuncs();
    registerGameFunctions();
    Event::init();
    // The factions' genes name the data's effects, weapons and modifiers.
    static const int DATA_TYPES[] = {Attribute::EFFECT_DEFINITION_TYPE_ID, Attribute::WEAPON_TYPE_ID,
                                     Attribute::MODIFIER_TYPE_ID};
    Type::initEnumerations(false, 3, DATA_TYPES);
    game_ = new Game(info.get());
    // The attribute, symbol and order tables the game's start-up reads once.
    if (!game_->initPermanentGameTables()) {
        error_ = "the game's permanent tables could not be read";
        return false;
    }
    game_->setSoundCategories();
    GameState::current()->initAppStart();
    PlayerProfile* profile = game_->getLocalProfile();
    profile->setString("name", options.name.c_str());
    profile->setString("faction", options.faction.c_str());
    profile->setString("color", options.color.c_str());
    profile->setString("team", options.team.c_str());
    return true;
}

bool MatchHost::host(const char* world) {
    if (!game_) {
        error_ = "not open";
        return false;
    }
    if (!world || !game_->HostSinglePlayerGame(world)) {
        error_ = std::string("cannot host the world ") + (world ? world : "");
        return false;
    }
    if (options.noLocalParty) {
        // The local user watches; the slot it took goes to a computer.
        for (int slot = 0; slot < game_->GetWorldMaxPlayers(); ++slot)
            if (game_->getSlotInfos()[slot].state == HostSettings::SLOT_HUMAN)
                game_->RequestChangeSlotData(slot, 1, HostSettings::SLOT_COMPUTER);
        if (ParticipantInfo* mine = game_->getMyParticipantInfo()) {
            mine->type = ParticipantInfo::OBSERVER;
            mine->slot = -1;
        }
        game_->processNegotiationUpdate();
    }
    // As the lobby's host does: a computer slot whose party has a fixed
    // faction plays it (a computer slot's faction is otherwise drawn).
    for (int slot = 0; slot < game_->GetWorldMaxPlayers(); ++slot) {
        const Party* party = game_->getParty(slot);
        if (party && game_->getSlotInfos()[slot].state == HostSettings::SLOT_COMPUTER &&
            party->factionConstraint == 2)
            game_->RequestChangeSlotData(slot, 2, party->faction);
    }
    game_->initialRandomSeed = options.seed;
    if (!game_->launchPlay()) {
        error_ = std::string("cannot launch the world ") + world;
        return false;
    }
    return true;
}

MatchHost::~MatchHost() {
    // The world goes first, as at the end of a play: its bodies give their
    // buffers back to the renderer's managers, which the game flow deletes
    // with itself (the sound manager too).
    if (framework_ && framework_->world) {
        MsGUI::MGameEvent::Instance()->Initialize(nullptr);
        delete framework_->world;
        framework_->world = nullptr;
    }
    delete game_;
    gEventReactor.ClearAll();
    // A launch caches the world's files for the process.
    FileServer::clear();
    CacheFile::clearCache();
    if (framework_) {
        delete framework_->world;
        framework_->world = nullptr;
    }
    if (typesMade)
        Type::shutdown();
    // The framework deletes its platform object too.
    delete framework_;
    Framework::framework = gameFramework = nullptr;
}
