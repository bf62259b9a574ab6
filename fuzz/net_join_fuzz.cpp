// Join requests through the host's checks on a host game flow: the bytes
// from a link that has not joined yet (through the relay's own checks), or
// as a request the relay passed on. Each request gets at most one answer;
// a refusal carries a known code and a terminated reason; nobody is admitted
// while the game cannot take a participant.
#include "FuzzSupport.h"
#include "NetSessionFuzz.h"
#include "RunTree.h"
#include "TestGameFlow.h"

#include "framework/Framework.h"
#include "flow/CreateGameParams.h"
#include "net/BlockRecords.h"
#include "net/ClientSession.h"
#include "net/HostSettings.h"
#include "net/ServerSession.h"
#include "net/WireBytes.h"

#include <cstring>

namespace {

class HostFlow : public TestGameFlow {
public:
    int getHostSettingsSize() override { return int(sizeof(HostSettings)); }
    int getParticipantInfoSize() override { return 80; }
    HostSettings* getHostSettings() override { return &settings; }
    bool canJoinNewParticipant() override { return canJoin; }
    bool fillParticipantInfo(void* joinData, void* record, unsigned long) override {
        // The whole join data and record are the game's to read and write.
        const uint8_t* in = static_cast<const uint8_t*>(joinData);
        uint8_t sum = 0;
        for (int i = 0; i < blockrec::JoinRequest::JOIN_DATA_SIZE; ++i)
            sum = uint8_t(sum + in[i]);
        std::memset(record, sum, 80);
        return freeSlot;
    }
    HostSettings settings{};
    bool canJoin = true;
    bool freeSlot = true;
};

HostFlow* hostFlow() {
    static HostFlow* flow = [] {
        fuzz::tree().write("data/Demo.cfg", testConfig("NoRenderer"));
        new Framework("../data/Demo.cfg");
        return new HostFlow;
    }();
    return flow;
}

void drainAnswers(DataLink* link, int& answers) {
    while (DataBlock* b = link->recvDataBlock()) {
        if (b->type == JOINING_REFUSED) {
            ++answers;
            blockrec::JoiningRefused r;
            fuzz::check(blockrec::read(*b, r), "a refusal fits its record");
            fuzz::check(std::memchr(b->payload + 8, 0, blockrec::JoiningRefused::REASON_SIZE) != nullptr,
                        "the reason is terminated in its field");
            fuzz::check(r.code == 1 || r.code == 3 || r.code == 4 || r.code == 6 || r.code == 7,
                        "a known refusal code");
        } else if (b->type == JOINING_INFO_BEGIN) {
            ++answers;
        }
        delete b;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    HostFlow* flow = hostFlow();
    fuzznet::LoopSpy spy;
    flow->canJoin = (data[0] & 1) != 0;
    flow->freeSlot = (data[0] & 2) != 0;
    flow->hostedParams = CreateGameParams();
    flow->hostedParams.gameType = 1;
    flow->hostedParams.setPassword((data[0] & 4) ? "pw" : nullptr);
    flow->relay = new ServerSession(flow->getHostSettingsSize(), 0, 80, &flow->settings, 0, &spy);
    ClientSession* host = new ClientSession(flow->getHostSettingsSize(), 0, 80, true,
                                            flow->relay->getLoopback(true), &flow->settings, &spy);
    Framework::framework->session = host;
    flow->relay->receive(true);

    fuzznet::Reader in{data + 1, size - 1};
    uint8_t selector;
    const uint8_t* bytes;
    size_t length;
    int requests = 0, answers = 0, passed = 0, steps = 0;
    DataLink *end = nullptr, *joiner = nullptr;
    while (in.next(selector, bytes, length) && ++steps < 64) {
        if (selector & 1) {
            // A request the relay passed on, for an id nobody has.
            DataBlock b(-1, REQUEST_JOIN, 0, 0, int(length), bytes);
            if (length >= 4)
                wire::putInt(b.payload, 1000 + steps);
            host->getEvents()->addDataBlockToEnd(new DataBlock(b));
            ++passed;
        } else {
            // A fresh link asks.
            delete joiner;
            joiner = nullptr;
            fuzz::check(spy.pair(end, joiner), "a loop-back pair");
            flow->relay->onConnectAttempt(end, 0, 0, 0, nullptr, 0);
            joiner->send(bytes, int(length), true);
            ++requests;
        }
        for (int frame = 0; frame < 3; ++frame) {
            flow->relay->receive(true);
            host->negotiate();
            flow->processNegotiationEvents();
            host->getEvents()->resetIterator();
            fuzz::check(host->getEvents()->getNextDataBlock() == nullptr, "every event handled");
            if (joiner)
                drainAnswers(joiner, answers);
        }
        fuzz::check(answers <= requests, "one answer a request at most");
        if (!flow->canJoin || !flow->freeSlot)
            fuzz::check(host->getNofParticipants() == 1, "nobody admitted while no slot is free");
        fuzz::check(host->getNofParticipants() <= 1 + requests + passed, "one participant a request at most");
    }
    delete joiner;
    Framework::framework->session = nullptr;
    delete host;
    delete flow->relay;
    flow->relay = nullptr;
    return 0;
}
