// The game's words and its ties to the outside: the global messages, the
// registry values, the unlocked worlds, the chat and the console commands.
#include "session/Game.h"

#include "foundation/Console.h"
#include "foundation/LineTokens.h"
#include "foundation/Log.h"
#include "foundation/RegKey.h"
#include "foundation/TextScrambler.h"
#include "framework/Framework.h"
#include "flow/PlayerProfile.h"
#include "lua/EventReactor.h"
#include "lua/LuaScript.h"
#include "interface/MGuiInfoCollector.h"
#include "flow/EngineLuaFunctions.h"
#include "net/ClientSession.h"
#include "net/DataBlock.h"
#include "net/Participant.h"
#include "net/ServerSession.h"
#include "core/ChatMessage.h"
#include "core/GlobalMessages.h"
#include "core/ParticipantInfo.h"
#include "core/GlobalTexts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

const char* const Game::REGISTRY_KEY = "Software\\Orvanta\\Helmora DEMO";

void Game::loadGlobalTexts() {
    for (int i = 0; i < GM_COUNT; ++i)
        gGlobalMessages[i] = registerGlobalText(globalMessageName(i));
}

int Game::getDistributionId(int defaultId) {
    RegKey key(HKEY_LOCAL_MACHINE, REGISTRY_KEY, RegKey::CREATE);
    const char* text = key["DistributionID"];
    if (text) {
        const long value = std::strtol(text, nullptr, 10);
        if (value != 0)
            return (int)value;
    }
    char number[16];
    std::snprintf(number, sizeof number, "%d", defaultId);
    key["DistributionID"] = number;
    return defaultId;
}

bool Game::getRegistryKey(const char* name, std::string& text) {
    RegKey key(HKEY_CURRENT_USER, REGISTRY_KEY, RegKey::READ);
    const char* value = key[name];
    if (!value)
        return false;
    text = value;
    return true;
}

bool Game::setRegistryKey(const char* name, const char* text) {
    RegKey key(HKEY_CURRENT_USER, REGISTRY_KEY, RegKey::CREATE);
    key[name] = text ? text : "";
    return true;
}

void Game::unLockWorld(const char* world) {
    PlayerProfile* profile = getLocalProfile();
    if (!profile || !world)
        return;
    std::string list;
    ezDecrypt(profile->getString("show_worlds"), list);
    size_t from = 0;
    while (from <= list.size()) {
        size_t end = list.find(';', from);
        if (end == std::string::npos)
            end = list.size();
        if (end > from && LineTokens::sameNoCase(list.substr(from, end - from).c_str(), world))
            return;
        from = end + 1;
    }
    if (!list.empty())
        list += ';';
    list += world;
    std::string scrambled;
    ezCrypt(list.c_str(), scrambled);
    profile->setString("show_worlds", scrambled.c_str());
    profile->save();
    gEventReactor.postEvent("refresh_world_list");
}

void Game::sendChatMsg(const char* text) {
    if (!text)
        return;
    if (std::strncmp(text, "/cmd", 4) == 0) {
        // Console commands run only while playing, and in single play at once.
        if (gameState == PLAY && !isMultiplayer)
            sendCheat(std::strlen(text) > 5 ? text + 5 : "");
        return;
    }
    ClientSession* session = Framework::framework->session;
    if (!session)
        return;
    const int me = getMyParticipantId();
    std::vector<ChatMessage::Participant> participants;
    session->resetParticipantIterator();
    while (Participant* p = session->getNextParticipant()) {
        const ParticipantInfo* record = getParticipantInfo(p->id);
        if (record)
            participants.push_back(
                {p->id, std::string(record->name, strnlen(record->name, sizeof record->name)), record->team});
    }
    const ChatMessage message = ChatMessage::parse(text, me, participants);
    if (message.nameGiven && !message.nameMatched) {
        char notice[256];
        std::snprintf(notice, sizeof notice, "%s: %s", message.name.c_str(),
                      GetGlobalText("TXT_GAME_CHAT_NO_PLAYER"));
        processChatMsg(me, notice, ChatMessage::PLAYERS);
    }
    const std::vector<uint8_t> payload = message.payload();
    DataBlock block(-1, CHAT, 0, 0, int(payload.size()), payload.data());
    session->sendToServer(-1, &block);
}

void Game::processChatMsg(int participantId, const char* text, int kind) {
    gEventReactor.postEvent("chat_message", EventData((double)participantId),
                            EventData(LuaScript::EscapeString(text ? text : "")), EventData((double)kind));
}

void Game::sendCheat(const char* text) {
    ClientSession* session = Framework::framework->session;
    MsGUI::MGuiInfoCollector* console = MsGUI::MGuiInfoCollector::Instance();
    // Without a session the command runs at once.
    if (!session) {
        processCheat(text);
        return;
    }
    // Every machine runs the line alike: what only this one knows (the
    // local party, the unit under the mouse or selected) goes as numbers,
    // and what acts on this machine alone runs here only.
    console->ProcessLocalCheat(text);
    const std::string line = console->ResolveCheat(text);
    DataBlock block(-1, CHEAT, 0, 0, int(line.size() + 1), line.c_str());
    session->sendToServer(getMyParticipantId(), &block);
}

bool Game::matchAllowsCheats() const {
    return !Framework::framework->session || cheatsAllowed();
}

void Game::processCheat(const char* text) {
    Framework* fw = Framework::framework;
    MsGUI::MGuiInfoCollector* console = MsGUI::MGuiInfoCollector::Instance();
    // The host's setting reached every machine with the host settings: each
    // decides alike.
    if (fw->session && !matchAllowsCheats()) {
        if (fw->log)
            fw->log->append("Cheat refused at tick %d: cheats are not allowed in this game\n", fw->tickCount);
        return;
    }
    if (fw->log)
        fw->log->append("Cheat at tick %d: %s\n", fw->tickCount, text ? text : "");
    // A line of a network game changes the match on every machine.
    console->ProcessCheat(text, fw->session != nullptr);
}

int Game::getParticipantLatency(int participantId) {
    // Only the host of a session knows its participants' latency.
    return relay ? relay->getLatency(participantId) : -1;
}
