/*
 * Keeps the participants in an ordered map that owns them, and the turn delay and network log as
 * statics that sessions share. A walk begins with resetParticipantIterator and then takes
 * getNextParticipant until it gives null; both work on one stored cursor, so two walks at once
 * would disturb each other. Configuration and engine log are reached through hooks that may be
 * absent, in which case fallbacks apply.
 */
#include "net/Session.h"

#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "foundation/EngineHooks.h"
#include "net/NetLog.h"
#include "net/Participant.h"
#include "foundation/Log.h"

#include <cstdarg>
#include <cstdio>

int Session::DELAY_IN_TURNS = 4;
int Session::TickDelay = 4;
NetLog* Session::netLog = nullptr;

Session::Session(int hostSettingsSize, int overviewSize, int participantInfoSize, void* hostSettings,
                 GameSPY* service)
    : overviewSize(overviewSize), participantInfoSize(participantInfoSize),
      hostSettingsSize(hostSettingsSize), hostSettings(hostSettings), service(service) {
    // At the end until the iterator is reset, so an early getNextParticipant gives null.
    cursor = participants.end();
}

Session::~Session() {
    events.clear();
    for (auto& p : participants)
        delete p.second;
}

Participant* Session::addParticipant(int id) {
    return addParticipant(new Participant(id));
}

// Takes ownership. Another object under the same id replaces and deletes the old one, so pointers
// to that one dangle afterwards; adding the same object again changes nothing.
Participant* Session::addParticipant(Participant* participant) {
    auto it = participants.find(participant->id);
    if (it != participants.end()) {
        if (it->second == participant)
            return participant;
        delete it->second;
        it->second = participant;
    } else {
        participants[participant->id] = participant;
    }
    return participant;
}

Participant* Session::getParticipant(int id) {
    auto it = participants.find(id);
    return it == participants.end() ? nullptr : it->second;
}

bool Session::removeParticipant(int id) {
    auto it = participants.find(id);
    if (it == participants.end())
        return false;
    // Erasing would invalidate the cursor if it stood here, so it moves on first and a walk can go
    // on.
    if (cursor == it)
        ++cursor;
    delete it->second;
    participants.erase(it);
    return true;
}

void Session::resetParticipantIterator() {
    cursor = participants.begin();
}

Participant* Session::getNextParticipant() {
    if (cursor == participants.end())
        return nullptr;
    return (cursor++)->second;
}

void Session::setDelayInTurns(int delay) {
    if (!isValidDelay(delay))
        return;
    DELAY_IN_TURNS = TickDelay = delay;
}

int Session::configInt(const char* name, int fallback) {
    Config* config = engineHooks().config ? engineHooks().config() : nullptr;
    CfgVar* v = config ? config->get(name) : nullptr;
    return v ? v->getInt() : fallback;
}

void Session::openNetLog() {
    if (netLog)
        return;
    Config* config = engineHooks().config ? engineHooks().config() : nullptr;
    CfgVar* v = config ? config->get("netlog") : nullptr;
    if (v && v->getBool())
        netLog = new NetLog("../netlog.txt");
}

void Session::closeNetLog() {
    delete netLog;
    netLog = nullptr;
}

void Session::logLine(const char* format, ...) {
    // A longer line is cut to 511 characters and its terminator.
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (Log* log = engineHooks().log ? engineHooks().log() : nullptr)
        log->append("%s\n", text);
    if (netLog)
        netLog->append("%s\n", text);
}
