// Availability, the patch check, downloads and usage against the stack's
// static files; and every call's bound with no service at all.
#include "OnlineFixture.h"

#include "platform/Time.h"
#include "platform/XmppLink.h"

#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

using onlinetest::OnlineSpy;
using onlinetest::OnlineTest;
using onlinetest::writeFile;

using OnlineFiles = OnlineTest;

TEST_F(OnlineFiles, AvailabilityFollowsTheFile) {
    const std::string root = ownFiles("available");
    // The result follows the leading digit, with or without a line end after it. Text that is no
    // known digit gives the unspecified error and does not count as available.
    const struct {
        const char* text;
        inetres_t result;
    } cases[] = {{"1\n", IRES_OK},
                 {"2\n", IRES_NO_BACKEND_PERMANENT},
                 {"3", IRES_NO_BACKEND},
                 {"x", IRES_UNSPECIFIED}};
    for (const auto& c : cases) {
        writeFile(root + "/vextral/available", c.text);
        OnlineSpy spy;
        EXPECT_EQ(spy.backendAvailable(), c.result) << c.text;
    }
    // With the file gone the answer is the same as for "3": absent for now, not permanently.
    std::remove((root + "/vextral/available").c_str());
    OnlineSpy missing;
    EXPECT_EQ(missing.backendAvailable(), IRES_NO_BACKEND) << "no file";
    // A service whose account areas are off answers before any login.
    writeFile(root + "/vextral/available", "2");
    OnlineSpy off;
    EXPECT_EQ(off.inetConnectPM("a@example.org", "pw", "a"), IRES_NO_BACKEND_PERMANENT);
}

TEST_F(OnlineFiles, ThePatchCheckComparesVersions) {
    const std::string root = ownFiles("patch");
    OnlineSpy spy; // version "1.0.0", product 1
    GameSPY::PatchInfo info;
    // Set to true beforehand, so the check has to clear it itself. A missing patch file is a
    // success with nothing available, not an error.
    info.available = true;
    ASSERT_EQ(spy.checkForPatch(info), IRES_OK);
    EXPECT_FALSE(info.available) << "no patch file";
    // The file is named after the product number, 1. Version 1.0.10 is newer than the spy's 1.0.0,
    // since the last fields compare as 10 against 0.
    writeFile(root + "/vextral/patch/1.txt",
              "version=1.0.10\nmandatory=1\nfileid=7\nurl=" + http + "/p.zip\n");
    ASSERT_EQ(spy.checkForPatch(info), IRES_OK);
    EXPECT_TRUE(info.available);
    EXPECT_TRUE(info.mandatory);
    EXPECT_EQ(info.version, "1.0.10");
    EXPECT_EQ(info.fileId, 7);
    EXPECT_EQ(info.url, http + "/p.zip");
    // mandatory=1 has no say when the version is not newer: 1.0.0 against 1.0.0 offers nothing.
    writeFile(root + "/vextral/patch/1.txt", "version=1.0.0\nmandatory=1\n");
    ASSERT_EQ(spy.checkForPatch(info), IRES_OK);
    EXPECT_FALSE(info.available) << "the same version";
}

TEST(PatchFile, VersionsAndLines) {
    // Fields compare as numbers, so 10 beats 9 although "1.10" sorts before "1.9" as text. A
    // missing field counts as no difference to 0, and the first differing field decides: 2 beats 1
    // whatever follows.
    EXPECT_TRUE(isNewerVersion("1.10", "1.9"));
    EXPECT_FALSE(isNewerVersion("1.9", "1.10"));
    EXPECT_FALSE(isNewerVersion("1.0", "1.0.0"));
    EXPECT_TRUE(isNewerVersion("2", "1.99.99"));
    GameSPY::PatchInfo info;
    // The return value says whether the text was a usable patch file, which needs a version line.
    // Whether the patch is newer is told by info.available.
    EXPECT_FALSE(readPatchFile("mandatory=1\n", "1.0", info)) << "no version";
    // The comment line is skipped and the carriage returns are stripped, or the url would not
    // compare equal. The same info is used again, so mandatory must come out false here, as this
    // text does not set it.
    EXPECT_TRUE(readPatchFile("# note\r\nversion=1.1\r\nurl=http://h/x\r\n", "1.0", info));
    EXPECT_TRUE(info.available);
    EXPECT_FALSE(info.mandatory);
    EXPECT_EQ(info.url, "http://h/x");
}

TEST_F(OnlineFiles, DownloadsWithProgressCancelAndFailure) {
    const std::string root = ownFiles("download");
    std::string big(300000, 'v');
    writeFile(root + "/big.bin", big);
    OnlineSpy spy;
    std::vector<std::pair<int, int>> progress;
    // It captures nothing, so it converts to a plain function pointer. The vector travels through
    // the user argument instead.
    auto record = [](int total, int now, void* user) {
        static_cast<std::vector<std::pair<int, int>>*>(user)->emplace_back(total, now);
    };
    const std::string base = std::getenv("VEXTRAL_HTTP");
    const char* file = "online_download.bin";
    ASSERT_EQ(spy.getURL((base + "/big.bin").c_str(), file, record, &progress), IRES_OK);
    ASSERT_FALSE(progress.empty());
    // The last report has to show the full size as both total and amount so far; how many reports
    // come before it is left open.
    EXPECT_EQ(progress.back(), std::make_pair(300000, 300000));
    std::ifstream in(file, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), big);
    // Removed so that the checks for a missing file below speak of the failed and cancelled
    // downloads and not of this one.
    std::remove(file);

    // The server's status 404 is reported with 1000 added to it. That keeps it apart from the
    // small codes added directly to the base, such as 63 and 7 in the tests below.
    EXPECT_EQ(spy.getURL((base + "/missing.bin").c_str(), file, nullptr, nullptr),
              IRES_HTTP_ERROR_BASE + 1404);
    EXPECT_FALSE(std::ifstream(file).good()) << "a failed download leaves no file";
    // Makes the spy cancel at once; -1 afterwards turns cancelling off again for the calls that
    // follow.
    spy.cancelAfter = 0;
    EXPECT_EQ(spy.getURL((base + "/big.bin").c_str(), file, nullptr, nullptr), IRES_CANCELED);
    spy.cancelAfter = -1;
    EXPECT_FALSE(std::ifstream(file).good()) << "a cancelled download leaves no file";

    // Only into the game's folders, only http and https.
    EXPECT_EQ(spy.getURL((base + "/big.bin").c_str(), "/tmp/vx_online_escape.bin", nullptr, nullptr),
              IRES_BAD_PARAMETER);
    // A relative path that climbs out of the folder is refused just like the absolute one above,
    // before it matters whether the download would work.
    EXPECT_EQ(spy.getURL((base + "/big.bin").c_str(), "../../vx_online_escape.bin", nullptr, nullptr),
              IRES_BAD_PARAMETER);
    // The file exists and the target name is allowed, so only the scheme can be the reason for the
    // refusal.
    EXPECT_EQ(spy.getURL(("file://" + root + "/big.bin").c_str(), file, nullptr, nullptr),
              IRES_BAD_PARAMETER);

    // Into a buffer: bounded by its size.
    char buffer[16];
    // size goes in as the capacity, 16, and comes back as the number of bytes stored, 5 for
    // "hello". It therefore has to be set again before the next call.
    int size = sizeof buffer;
    writeFile(root + "/small.txt", "hello");
    ASSERT_EQ(spy.getURLToBuffer((base + "/small.txt").c_str(), buffer, &size), IRES_OK);
    EXPECT_EQ(std::string(buffer, size_t(size)), "hello");
    size = sizeof buffer;
    EXPECT_NE(spy.getURLToBuffer((base + "/big.bin").c_str(), buffer, &size), IRES_OK);
}

TEST_F(OnlineFiles, DownloadsAreBoundInSize) {
    const std::string root = ownFiles("bound");
    writeFile(root + "/big.bin", std::string(5000, 'b'));
    OnlineSpy spy;
    // Lowered on this spy's own service before the call: 5000 bytes against a limit of 1000 must
    // end in an error, with no partial file left behind.
    spy.service().settings.maxDownload = 1000;
    const std::string base = std::getenv("VEXTRAL_HTTP");
    EXPECT_EQ(spy.getURL((base + "/big.bin").c_str(), "online_bound.bin", nullptr, nullptr),
              IRES_HTTP_ERROR_BASE + 63);
    EXPECT_FALSE(std::ifstream("online_bound.bin").good());
}

TEST_F(OnlineFiles, UsageIsCountedForTheProfile) {
    OnlineSpy spy;
    spy.inetTrackUsage();
    EXPECT_TRUE(spy.service().usageReports.empty()) << "no profile, no report";
    // Set directly, so a report can be sent without an account or a login.
    spy.internals()->myProfileId = 4242;
    spy.inetTrackUsage();
    // Reports are finished by Think. Once the list is empty the request is over and its line can
    // be looked for in the server's log.
    while (!spy.service().usageReports.empty())
        spy.Think();
    std::ifstream log(www + "/../nginx/access.log");
    std::stringstream all;
    all << log.rdbuf();
    EXPECT_NE(all.str().find(
                  "GET /vextral/track?pid=4242&product=1&distribution=1318&version=1.0.0 HTTP/1.1\" 204"),
              std::string::npos);
}

TEST_F(OnlineFiles, AMissingComponentIsNoBackend) {
    // Must be set before the spy is created. The rest of the stack is running and only the lobby's
    // address leads nowhere, which must look the same to the caller as having no service.
    setenv("VEXTRAL_LOBBY_JID", "nolobby.vextral.test", 1);
    OnlineSpy spy;
    EXPECT_EQ(spy.inetCreateAccount(onlinetest::freshEmail("gil").c_str(), "pw", "gil"), IRES_NO_BACKEND);
    unsetenv("VEXTRAL_LOBBY_JID");
}

// ---- with no service ----

namespace {
// A listening socket that never answers: a silent service.
struct SilentServer {
    int fd = -1;
    int port = 0;
    // The port stays 0 in the zeroed address, so the system picks a free one and getsockname reads
    // it back. Nobody calls accept, yet the system completes connections from the backlog: a
    // client gets connected and then hears nothing.
    SilentServer() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, 8);
        socklen_t n = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
    }
    ~SilentServer() { close(fd); }
};

// An address where nothing listens.
int closedPort() {
    // The port number is copied out before the destructor closes the socket, so the caller gets a
    // number that was just free and has no listener any more.
    SilentServer s;
    return s.port;
}
} // namespace

TEST(OnlineWithoutService, EveryCallAnswersNoBackend) {
    const int port = closedPort();
    setenv("VEXTRAL_XMPP_PORT", std::to_string(port).c_str(), 1);
    setenv("VEXTRAL_HTTP", ("http://127.0.0.1:" + std::to_string(port)).c_str(), 1);
    OnlineSpy spy;
    std::vector<GameSPY::ProfileInfo> p;
    GameSPY::ProfileInfo info;
    GameSPY::PatchInfo patch;
    EXPECT_EQ(spy.backendAvailable(), IRES_NO_BACKEND);
    EXPECT_EQ(spy.inetCreateAccount("a@example.org", "pw", "a"), IRES_NO_BACKEND);
    EXPECT_EQ(spy.inetCreateProfile("a@example.org", "pw", "a"), IRES_NO_BACKEND);
    EXPECT_EQ(spy.inetDeleteProfile("a@example.org", "pw", "a"), IRES_NO_BACKEND);
    EXPECT_EQ(spy.inetConnectPM("a@example.org", "pw", "a"), IRES_NO_BACKEND);
    EXPECT_EQ(spy.inetGetProfiles("a@example.org", p, true), IRES_NO_BACKEND);
    EXPECT_EQ(spy.inetGetProfileInfo("a@example.org", "pw", "a", &info), IRES_NO_BACKEND);
    EXPECT_EQ(spy.inetSetProfileInfo("a@example.org", "pw", "a", &info), IRES_NO_BACKEND);
    EXPECT_EQ(spy.setMyProfileId(10001, "pw"), IRES_NO_BACKEND);
    // This call returns an object instead of a code, so failure shows as an invalid storage.
    EXPECT_FALSE(spy.getProfileStorage(0, 10001, GameSPY::Storage::PUBLIC_RO, nullptr).isValid());
    EXPECT_EQ(spy.checkForPatch(patch), IRES_NO_BACKEND);
    // A download takes a complete address and is not tied to the service, so it reports its own
    // transfer error and not IRES_NO_BACKEND.
    EXPECT_EQ(spy.getURL(("http://127.0.0.1:" + std::to_string(port) + "/x").c_str(), "online_none.bin",
                         nullptr, nullptr),
              IRES_HTTP_ERROR_BASE + 7);
    EXPECT_EQ(GameSPY::noBackend()->inetConnectPM("a@example.org", "pw", "a"), IRES_NO_BACKEND);
    unsetenv("VEXTRAL_XMPP_PORT");
    unsetenv("VEXTRAL_HTTP");
}

TEST(OnlineWithoutService, ASilentServiceTimesOut) {
    SilentServer silent;
    setenv("VEXTRAL_XMPP_PORT", std::to_string(silent.port).c_str(), 1);
    setenv("VEXTRAL_HTTP", ("http://127.0.0.1:" + std::to_string(silent.port)).c_str(), 1);
    setenv("VEXTRAL_WAIT_SECONDS", "0.3", 1);
    OnlineSpy spy;
    // The availability check gets no answer: the service counts as absent.
    EXPECT_EQ(spy.backendAvailable(), IRES_NO_BACKEND);
    // The account connection itself, past the check, waits no longer than
    // the setting.
    platform::XmppLink* none = nullptr;
    OnlineService::Answer a;
    // Without a link the call answers at once with its own code, so being not connected can be
    // told apart from waiting too long.
    EXPECT_EQ(spy.service().call(none, "account", {}, nullptr, false, a), IRES_NOT_CONNECTED);
    // The connection is accepted by the system but the stream is never answered, so the login
    // stays pending until the 0.3 seconds set above are over.
    auto link = platform::XmppLink::login("127.0.0.1", silent.port, "x@vextral.test", "pw");
    EXPECT_EQ(spy.service().waitOnline(*link), IRES_TIMEOUT);
    unsetenv("VEXTRAL_XMPP_PORT");
    unsetenv("VEXTRAL_HTTP");
    unsetenv("VEXTRAL_WAIT_SECONDS");
}

TEST(OnlineWithoutService, TheEmailTest) {
    const struct {
        const char* email;
        bool ok;
    } cases[] = {{"a@abc.de", true},   {"a@ab.d", false},   {"a@.bcde", false},      {"@abc.de", false},
                 {"", false},          {"a@b..cd", false},  {"a@abcde", true},       {"a@ab_c-d.ef", true},
                 {"a@ab c.de", false}, {"a@abcd.e", false}, {"a.b+c@host.org", true}};
    for (const auto& c : cases)
        EXPECT_EQ(GameSPY::isEmailValid(c.email), c.ok) << c.email;
    EXPECT_FALSE(GameSPY::isEmailValid(nullptr));
}

namespace {
// An XMPP server that lets an anonymous client in and closes the stream at
// its first request.
struct ClosingServer {
    // Declared before the thread, so it is already listening when serve() starts and is closed
    // only after the destructor has joined the thread.
    SilentServer socket;
    std::thread thread;
    ClosingServer() {
        thread = std::thread([this] { serve(); });
    }
    // serve() begins by waiting in accept, so the join needs a client to have connected.
    ~ClosingServer() { thread.join(); }
    void serve() {
        const int c = accept(socket.fd, nullptr, nullptr);
        std::string in;
        // Returns where the marker stands at or after from, or npos once the client is gone. Input
        // is collected in one string, since a marker may arrive split over two reads or together
        // with the next one.
        auto waitFor = [&](const char* marker, size_t from) {
            char buffer[4096];
            while (in.find(marker, from) == std::string::npos) {
                const ssize_t n = read(c, buffer, sizeof buffer);
                if (n <= 0)
                    return std::string::npos;
                in.append(buffer, size_t(n));
            }
            return in.find(marker, from);
        };
        auto say = [&](const std::string& text) { (void)!write(c, text.data(), text.size()); };
        const char* open = "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                           "xmlns:stream='http://etherx.jabber.org/streams' id='s' from='anon.vextral.test' "
                           "version='1.0'>";
        size_t at = waitFor("<stream:stream", 0);
        say(std::string(open) + "<stream:features><mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>"
                                "<mechanism>ANONYMOUS</mechanism></mechanisms></stream:features>");
        if (at != std::string::npos)
            at = waitFor("<auth", at);
        say("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>");
        // XMPP opens a new stream after a successful login. Searching from the position of "<auth"
        // skips the first opening tag, which is still in the string.
        if (at != std::string::npos)
            at = waitFor("<stream:stream", at);
        say(std::string(open) +
            "<stream:features><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/></stream:features>");
        // The reply has to carry the id of the client's bind request, or the client would not
        // match the two.
        if (at != std::string::npos)
            at = waitFor("_xmpp_bind1", at);
        say("<iq id='_xmpp_bind1' type='result'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
            "<jid>a@anon.vextral.test/r</jid></bind></iq>");
        // The lobby request is read but never answered, so the close falls in the middle of a
        // request and not before it.
        if (at != std::string::npos)
            waitFor("urn:vextral:lobby", at);
        close(c);
    }
};
} // namespace

TEST_F(OnlineFiles, AStreamClosedDuringARequestIsANetworkError) {
    // Created before the spy, so its port exists when the spy connects, and destroyed after it.
    ClosingServer server;
    setenv("VEXTRAL_XMPP_PORT", std::to_string(server.socket.port).c_str(), 1);
    OnlineSpy spy;
    std::vector<GameSPY::ProfileInfo> p;
    // A stream that breaks off must be told apart from a service that is absent or one that does
    // not answer in time.
    EXPECT_EQ(spy.inetGetProfiles("a@example.org", p, false), IRES_NETWORK_ERROR);
}
