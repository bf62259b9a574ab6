// The relay client against a relay server of the test's own (coturn in the
// test's own network, so its ports are nobody else's), with credentials made
// as the service makes them: a name with its expiry and a password of a
// secret shared with the server.
#include "PrivateNetwork.h"

#include "net/GameSPYInternal.h"
#include "net/TurnClient.h"
#include "platform/Digest.h"
#include "platform/NetTransport.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const uint32_t LOCAL = 0x7F000001u;
const uint16_t RELAY_PORT = 3478;

// The relay server: started with a secret of the test's own, ended (by its
// process id) with the object.
class RelayServer {
public:
    RelayServer() {
        // mkdtemp writes the unique name over the X's, so this must be a writable array. If it
        // fails, dir stays empty, which start() and the destructor both test for.
        char dirTemplate[] = "/tmp/vxturn.XXXXXX";
        if (mkdtemp(dirTemplate))
            dir = dirTemplate;
        std::mt19937 e{std::random_device{}()};
        for (int i = 0; i < 24; ++i)
            secret += char('a' + e() % 26);
    }
    ~RelayServer() {
        // pid is -1 until start() forks, and kill() with -1 would signal every process the user
        // may signal. Waiting for the killed server also means it no longer writes to the
        // directory when that is removed.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (!dir.empty())
            std::system(("rm -rf " + dir).c_str());
    }
    // True means only that the fork succeeded: the server may not be listening yet, and a failed
    // exec shows only as a child that ended with status 127. SetUp() therefore probes the server
    // before a test runs.
    bool start() {
        if (dir.empty() || ::access("/usr/bin/turnserver", X_OK) != 0)
            return false;
        std::ofstream conf(dir + "/turnserver.conf");
        conf << "listening-ip=127.0.0.1\nrelay-ip=127.0.0.1\nlistening-port=" << RELAY_PORT
             << "\nmin-port=49152\nmax-port=49407\nuse-auth-secret\nstatic-auth-secret=" << secret
             << "\nrealm=vextral.test\nallow-loopback-peers\nno-cli\nno-tls\nno-dtls\nno-rfc5780\n"
                "no-software-attribute\nsimple-log\nlog-file="
             << dir << "/turn.log\npidfile=" << dir << "/turn.pid\nuserdb=" << dir << "/turndb\n";
        // The file must be flushed before the fork, since the server reads it as soon as it
        // starts.
        conf.close();
        const std::string config = dir + "/turnserver.conf";
        pid = ::fork();
        // The child leaves by _exit() if the exec fails, so that it does not run the test
        // program's exit handlers or flush its copied output buffers a second time.
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            ::execl("/usr/bin/turnserver", "turnserver", "-c", config.c_str(), "--no-stdout-log",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid > 0;
    }
    // The service's credentials: "expiry:name" and its keyed digest.
    void credentials(const std::string& name, std::string& user, std::string& password) const {
        // The name is valid for an hour: at time 1700000000, "tester" becomes "1700003600:tester".
        // The digest covers the whole string, so another expiry needs another password.
        user = std::to_string(long(std::time(nullptr)) + 3600) + ":" + name;
        const std::string mac =
            platform::hmacSha1(secret, reinterpret_cast<const uint8_t*>(user.data()), user.size());
        password = platform::base64(mac);
    }
    std::string secret, dir;
    pid_t pid = -1;
};

// A transport socket with the relay client on it: what comes from the
// server goes to the client, the rest is kept.
struct Socket {
    // Declared before the client and so destroyed after it, because the client's send function
    // goes through host.
    std::unique_ptr<platform::NetHost> host;
    std::unique_ptr<turn::Client> client;
    std::vector<std::pair<stun::Endpoint, std::string>> heard;
    std::vector<std::pair<stun::Endpoint, std::string>> relayed;

    // Both callbacks hold this object's address, so a Socket has to stay where it is once opened.
    // Port 0 lets the system choose a free port, which address() then reports.
    bool open() {
        std::string why;
        host.reset(platform::NetHost::open(LOCAL, 0, 4, 2, &why));
        if (!host) {
            ADD_FAILURE() << "cannot open a socket on 127.0.0.1: " << why;
            return false;
        }
        client.reset(new turn::Client([this](uint32_t ip, uint16_t port, const uint8_t* d, size_t n) {
            return host->sendDatagram(ip, port, d, n);
        }));
        host->setDatagramHandler(
            [](void* user, uint32_t ip, uint16_t port, const uint8_t* data, size_t length) {
                Socket& s = *static_cast<Socket*>(user);
                turn::Client::Incoming in;
                // The client takes a datagram only if it came from its server and receive()
                // accepts it. Anything else falls through to heard, even from the server's
                // address; SetUp() looks there for the answer to its probe, whose client was never
                // started. Accepted messages without peer data (in.has false) leave no record.
                if (s.client->fromServer(ip, port) &&
                    s.client->receive(data, length, platform::monotonicSeconds(), in)) {
                    if (in.has)
                        s.relayed.push_back(
                            {in.peer, std::string(reinterpret_cast<const char*>(in.data), in.length)});
                    return true;
                }
                s.heard.push_back(
                    {stun::Endpoint{ip, port}, std::string(reinterpret_cast<const char*>(data), length)});
                return true;
            },
            this);
        return true;
    }
    stun::Endpoint address() const { return stun::Endpoint{LOCAL, host->boundPort()}; }
    void pump() {
        platform::NetEvent e;
        while (host->service(e)) {
        }
        client->pump(platform::monotonicSeconds());
    }
    bool send(const stun::Endpoint& to, const std::string& text) {
        return host->sendDatagram(to.ip, to.port, text.data(), text.size());
    }
};

// Pumps the sockets until done holds; bounded by a count of passes that a
// loaded machine's relay answers well within.
bool pumpUntil(std::vector<Socket*> sockets, const std::function<bool()>& done) {
    // 3000 passes with a sleep of 5 ms make at least 15 seconds before giving up. Everything runs
    // on this one thread, so a socket left out of the list is not pumped meanwhile; a condition
    // that involves both ends needs both listed.
    for (int pass = 0; pass < 3000; ++pass) {
        for (Socket* s : sockets)
            s->pump();
        if (done())
            return true;
        platform::sleepMillis(5);
    }
    return false;
}

class TurnRelay : public ::testing::Test {
protected:
    void SetUp() override {
        VX_NEED_PRIVATE_NETWORK();
        if (::access("/usr/bin/turnserver", X_OK) != 0)
            GTEST_SKIP() << "no relay server (coturn's /usr/bin/turnserver) on this machine";
        ASSERT_TRUE(server.start());
        // The server is up once it answers a binding request.
        ASSERT_TRUE(probe.open());
        uint8_t transaction[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        const std::vector<uint8_t> request = stun::bindingRequest(transaction, false, false);
        int passes = 0;
        const bool up = pumpUntil({&probe}, [&] {
            // Datagrams sent before the server listens are lost, so the request goes out again
            // every 20 passes, or roughly every 100 ms.
            if (passes++ % 20 == 0)
                probe.host->sendDatagram(LOCAL, RELAY_PORT, request.data(), request.size());
            return !probe.heard.empty();
        });
        ASSERT_TRUE(up) << "the relay server never answered on 127.0.0.1:" << RELAY_PORT;
    }
    RelayServer server;
    Socket probe;
};

} // namespace

TEST_F(TurnRelay, AnAllocationCarriesDatagramsBothWaysByIndicationAndByChannel) {
    Socket me, peer;
    ASSERT_TRUE(me.open());
    ASSERT_TRUE(peer.open());
    std::string user, password;
    server.credentials("tester", user, password);
    me.client->start(stun::Endpoint{LOCAL, RELAY_PORT}, user, password, platform::monotonicSeconds());
    // Waits for the end of ALLOCATING and not for READY, so that a refusal ends the wait at once
    // and the next line reports the state.
    ASSERT_TRUE(pumpUntil({&me}, [&] { return me.client->state() != turn::Client::ALLOCATING; }));
    ASSERT_EQ(me.client->state(), turn::Client::READY);
    const stun::Endpoint relayed = me.client->relayed();
    EXPECT_EQ(relayed.ip, LOCAL);
    EXPECT_NE(relayed.port, RELAY_PORT);

    // Nothing passes before the peer's address is permitted; once it is,
    // the peer's datagram to the relayed address arrives in an indication.
    me.client->permit(LOCAL, platform::monotonicSeconds());
    ASSERT_TRUE(pumpUntil({&me}, [&] { return me.client->permitted(LOCAL); }));
    ASSERT_TRUE(peer.send(relayed, "probe"));
    ASSERT_TRUE(pumpUntil({&me, &peer}, [&] { return !me.relayed.empty(); }));
    EXPECT_EQ(me.relayed[0].second, "probe");
    EXPECT_EQ(me.relayed[0].first, peer.address());

    // The answer by indication comes from the relayed address.
    ASSERT_TRUE(me.client->send(peer.address(), reinterpret_cast<const uint8_t*>("answer"), 6));
    ASSERT_TRUE(pumpUntil({&me, &peer}, [&] { return !peer.heard.empty(); }));
    EXPECT_EQ(peer.heard[0].first, relayed);
    EXPECT_EQ(peer.heard[0].second, "answer");

    // A channel carries the rest, both ways.
    ASSERT_TRUE(pumpUntil({&me}, [&] { return me.client->channelFor(peer.address(), 0) != 0; }));
    const uint16_t channel = me.client->channelFor(peer.address(), 0);
    EXPECT_GE(channel, turn::FIRST_CHANNEL);
    const std::string big(1200, 'x');
    ASSERT_TRUE(me.client->send(peer.address(), reinterpret_cast<const uint8_t*>(big.data()), big.size()));
    // heard and relayed are not cleared between steps, so the counts include earlier datagrams and
    // index 1 is the one just sent.
    ASSERT_TRUE(pumpUntil({&me, &peer}, [&] { return peer.heard.size() == 2; }));
    EXPECT_EQ(peer.heard[1].first, relayed);
    EXPECT_EQ(peer.heard[1].second, big);
    ASSERT_TRUE(peer.send(relayed, "on the channel"));
    ASSERT_TRUE(pumpUntil({&me, &peer}, [&] { return me.relayed.size() == 2; }));
    EXPECT_EQ(me.relayed[1].second, "on the channel");
    EXPECT_EQ(me.relayed[1].first, peer.address());

    // A peer of another port that has no channel still arrives by
    // indication, under the same permission.
    Socket other;
    ASSERT_TRUE(other.open());
    ASSERT_TRUE(other.send(relayed, "another"));
    ASSERT_TRUE(pumpUntil({&me, &other}, [&] { return me.relayed.size() == 3; }));
    EXPECT_EQ(me.relayed[2].first, other.address());
    me.client->release();
    EXPECT_EQ(me.client->state(), turn::Client::IDLE);
}

TEST_F(TurnRelay, AWrongPasswordFailsTheAllocation) {
    Socket me;
    ASSERT_TRUE(me.open());
    std::string user, password;
    server.credentials("tester", user, password);
    // The name and its expiry are valid and only the password is altered, so the refusal must come
    // from the digest check.
    me.client->start(stun::Endpoint{LOCAL, RELAY_PORT}, user, password + "x", platform::monotonicSeconds());
    ASSERT_TRUE(pumpUntil({&me}, [&] { return me.client->state() != turn::Client::ALLOCATING; }));
    EXPECT_EQ(me.client->state(), turn::Client::FAILED);
}

TEST(TurnMessages, ChannelDataAndIndicationsReadBackAndBadOnesDoNot) {
    const uint8_t payload[5] = {1, 2, 3, 4, 5};
    const std::vector<uint8_t> cd = turn::channelData(0x4001, payload, 5);
    uint16_t channel = 0;
    const uint8_t* p = nullptr;
    size_t n = 0;
    ASSERT_TRUE(turn::readChannelData(cd.data(), cd.size(), channel, p, n));
    EXPECT_EQ(channel, 0x4001);
    EXPECT_EQ(n, 5u);
    // A length beyond the datagram, or a number outside the channels'.
    EXPECT_FALSE(turn::readChannelData(cd.data(), cd.size() - 1, channel, p, n));
    std::vector<uint8_t> low = cd;
    // Turns channel 0x4001 into 0x3F01, below the first channel number.
    low[0] = 0x3F;
    EXPECT_FALSE(turn::readChannelData(low.data(), low.size(), channel, p, n));

    const uint8_t transaction[12] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    // The type 0x0017 joins method 7 with the indication class bit 0x0010; the reader has to
    // separate the two again.
    turn::Writer w(0x0017, transaction);
    w.endpoint(0x0012, stun::Endpoint{0xC6120003u, 7000});
    w.bytes(0x0013, payload, 5);
    const std::vector<uint8_t> indication = w.finish();
    turn::Message m;
    ASSERT_TRUE(turn::read(indication.data(), indication.size(), m));
    EXPECT_EQ(m.method, turn::DATA);
    EXPECT_EQ(m.klass, turn::INDICATION);
    ASSERT_TRUE(m.hasPeer);
    EXPECT_EQ(m.peer, (stun::Endpoint{0xC6120003u, 7000}));
    ASSERT_EQ(m.dataLength, 5u);
    EXPECT_EQ(m.data[4], 5);
    // An attribute that runs past the message.
    std::vector<uint8_t> cut = indication;
    // The last attribute takes 12 bytes: 2 of type, 2 of length, 5 of data and 3 of padding. The
    // ninth byte from the end is thus the low byte of the length, which goes from 5 to 64.
    cut[cut.size() - 9] = 0x40;
    EXPECT_FALSE(turn::read(cut.data(), cut.size(), m));
}

TEST(TurnMessages, TheServicesCredentialsReadOnlyWhenWhole) {
    using Attrs = std::map<std::string, std::string>;
    const Attrs good = {{"host", "198.18.0.1"}, {"port", "3478"}, {"user", "1:a"}, {"password", "cA=="}};
    stun::Endpoint server;
    std::string user, password;
    ASSERT_TRUE(GameSPY::Internal::readRelayCredentials(good, server, user, password));
    EXPECT_EQ(server, (stun::Endpoint{0xC6120001u, 3478}));
    EXPECT_EQ(user, "1:a");
    // Each entry spoils one key of the good set. 65536 is one past the largest port, and "+3478"
    // and "3478x" are forms that a lenient number parser would accept.
    const std::pair<std::string, std::string> bad[] = {
        {"host", "relay.example.org"},
        {"port", "0"},
        {"port", "65536"},
        {"port", "+3478"},
        {"port", "3478x"},
        {"user", ""},
        {"password", ""},
        {"password", std::string(513, 'p')},
    };
    for (const auto& b : bad) {
        Attrs a = good;
        a[b.first] = b.second;
        stun::Endpoint s;
        std::string u = "kept";
        EXPECT_FALSE(GameSPY::Internal::readRelayCredentials(a, s, u, password))
            << b.first << "=" << b.second;
        // A refusal must leave the caller's user name as it was.
        EXPECT_EQ(u, "kept");
    }
}
