#pragma once

#include "net/Channel.h"

#include <map>

class GameSPY;
class NetLog;
class Participant;

// The common base of a player's session and the host's relay: the
// participants by id (walked in ascending order), the session-level event
// channel for the game flow, the game's lobby records and the shared delay.
class Session {
public:
    // A delay in turns outside 1 to this is refused.
    enum { MAX_DELAY_IN_TURNS = 60 };

    Session(int hostSettingsSize, int overviewSize, int participantInfoSize, void* hostSettings,
            GameSPY* service);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Participant* addParticipant(int id);
    Participant* addParticipant(Participant* participant);
    Participant* getParticipant(int id);
    bool removeParticipant(int id);
    void resetParticipantIterator();
    Participant* getNextParticipant();
    int getNofParticipants() const { return int(participants.size()); }
    Channel* getEvents() { return &events; }
    bool isStarted() const { return started; }
    int getParticipantInfoSize() const { return participantInfoSize; }
    // The bytes of the game's record that fit a participant record block.
    int recordBytes() const {
        return participantInfoSize < 0 ? 0 : participantInfoSize > 1024 ? 1024 : participantInfoSize;
    }
    int getHostSettingsSize() const { return hostSettingsSize; }

    static bool isValidDelay(int delay) { return delay >= 1 && delay <= MAX_DELAY_IN_TURNS; }
    // Sets both delays; a delay outside 1 to MAX_DELAY_IN_TURNS is ignored.
    static void setDelayInTurns(int delay);

    // Ticks between an order and the tick it takes effect in a network play.
    static int DELAY_IN_TURNS;
    // The delay as the rest of the system sees it: DELAY_IN_TURNS in a
    // network play, 1 otherwise.
    static int TickDelay;
    // May be null.
    static NetLog* netLog;

protected:
    // The network log over "../netlog.txt" when none exists and "netlog" is
    // true (absent means false).
    static void openNetLog();
    static void closeNetLog();
    // A line in the engine's log and the network log: why a block was dropped.
    static void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // An int configuration value, or fallback when it is absent.
    static int configInt(const char* name, int fallback);

    int overviewSize;
    int participantInfoSize;
    int hostSettingsSize;
    void* hostSettings;
    std::map<int, Participant*> participants;
    std::map<int, Participant*>::iterator cursor;
    Channel events{1};
    bool started = false;
    GameSPY* service;
};
