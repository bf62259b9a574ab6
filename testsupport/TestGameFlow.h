#pragma once

#include "flow/GameFlow.h"
#include "flow/IChecksum.h"
#include "drivers/NullSystem.h"

#include <cstdint>
#include <cstring>
#include <list>
#include <string>

class IWindow;

// A game flow that does nothing: every operation the game module must supply
// answers as a single-player game with no rules would. Tests derive from it.
class TestGameFlow : public GameFlow {
public:
    TestGameFlow() = default;

    IChecksum* createEmptyChecksum() override;
    bool getRegistryKey(const char*, std::string&) override { return false; }
    bool setRegistryKey(const char*, const char*) override { return false; }
    void sendChatMsg(const char*) override {}
    void searchForGames(sfg_type) override {}
    bool getListOfGameServers(std::list<GameServerInfo>&) override { return false; }
    const char* getSessionId() override { return ""; }
    int getGameOverviewSize() override { return 0; }
    int getHostSettingsSize() override { return 0; }
    int getParticipantInfoSize() override { return 0; }
    bool processJoiningGranted() override { return false; }
    void processNegotiationUpdate() override {}
    void processChatMsg(int, const char*, int) override {}
    void sendCheat(const char*) override {}
    void processCheat(const char*) override {}
    bool canJoinNewParticipant() override { return false; }
    bool fillParticipantInfo(void*, void*, unsigned long) override { return false; }
    void freeParticipantSlot(Participant*) override {}
    void processRequestForParticipantInfoChange(int, void*) override {}
    void processParticipantLeftNegotiation(int) override {}
    void participantLeftGameOrDisconnected(int, bool) override {}
    void updateParticipantInfo(int, void*) override {}
    const char* getBuildNumber() override { return "1"; }
    const char* getVersion() override { return "test"; }
    HostSettings* getHostSettings() override { return nullptr; }
    void beginGameStats() override {}
    void updateGameStats(bool) override {}
    void endGameStats() override {}
    // The stand-ins of the game's script type classes.
    void registerGameClasses() override;
    bool IsGameCreator() override { return true; }
    bool IsMultiplayer() override { return false; }
};

// A checksum whose value the test sets through nextValue.
class TestChecksum : public IChecksum {
public:
    static uint32_t nextValue;
    static std::string lastMismatch;
    void compute(bool) override { value = nextValue; }
    // The value as four bytes, so relays compare test sums as they do real ones.
    int write(uint8_t* buffer) const override {
        std::memcpy(buffer, &value, sizeof value);
        return int(sizeof value);
    }
    void read(const uint8_t* buffer, int length) override {
        value = 0;
        if (buffer && length == int(sizeof value))
            std::memcpy(&value, buffer, sizeof value);
    }
    void reportMismatch(const IChecksum* computed, int tick) override;
};

// The headless platform object of the tests.
class TestSystem : public NullSystem {
public:
    using NullSystem::NullSystem;
};

// The configuration of a headless run; renderer names the renderer class.
std::string testConfig(const char* renderer);
