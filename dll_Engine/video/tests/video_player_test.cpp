/*
 * Tests the video decoder on its own and then the player made by createAVIPlayer, using clips
 * written by makeClip inside a RunTree. The player test puts a stub texture manager in place,
 * whose textures count uploads and keep the last picture, so playback can be checked without a
 * graphics device. Real-time mode is a static switch of the player, so that test turns it off
 * before creating players and on again at its end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RunTree.h"
#include "TestMedia.h"
#include "video/WMVideoPlayer.h"
#include "graphics/ITextureManager.h"
#include "graphics/Image.h"
#include "platform/VideoDecoder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct TestTexture : ITexture {
    std::string name;
    int uploads = 0;
    std::vector<uint8_t> last;
    void dispose() override {}
    bool setImage(Image* image, int, int) override {
        info = TexImageInfo(*image);
        return true;
    }
    bool setCubeFace(int, Image*) override { return false; }
    // The bytes are copied, so the last picture can still be measured after playback has ended.
    bool update(Image* image) override {
        ++uploads;
        last.assign(image->getData(), image->getData() + image->getSize());
        return true;
    }
    void setAddressMode(TexAddress, TexAddress, TexAddress) override {}
};

struct TestTextures : ITextureManager {
    std::vector<TestTexture*> made;
    // Installs itself as the manager for its own lifetime. The test declares it before the
    // players, so it is destroyed after them.
    TestTextures() { manager = this; }
    ~TestTextures() override { manager = nullptr; }

protected:
    ITexture* createFromParams(const TextureCreateParams& p) override {
        auto* t = new TestTexture();
        t->name = p.name;
        // made only records what was created and nothing takes entries out again, so the test
        // copies the names it needs before it resets a player.
        made.push_back(t);
        return t;
    }
};

const int FRAMES = 8;

// A short clip: 64 x 48 at 10 pictures a second, picture n grey at n x 30,
// with a sine tone.
void makeClip(const std::string& path) {
    TestPictures pictures;
    pictures.count = FRAMES;
    TestTone tone;
    // Eight pictures at ten a second also last 0.8 seconds, so sound and pictures end together.
    tone.seconds = 0.8;
    tone.codec = "wmav2";
    std::string error;
    // A fatal assertion returns from makeClip only; the calling test carries on to its own checks.
    ASSERT_TRUE(writeTestMedia(path, &pictures, &tone, &error)) << error;
}

// Expects three bytes a pixel and rows without padding. For 64 x 48 the centre starts at byte (24
// * 64 + 32) * 3 = 4704.
int centreGrey(const uint8_t* rgb, int width, int height) {
    const uint8_t* p = rgb + ((height / 2) * width + width / 2) * 3;
    return (p[0] + p[1] + p[2]) / 3;
}

// The predicate runs on every pass and may do work itself, such as updating a player. The
// ten-second limit turns a hang into a failed test.
template <class F> bool waitUntil(F done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(VideoDecoder, DecodesAClipPictureByPicture) {
    RunTree tree;
    makeClip("clip.wmv");
    platform::VideoDecoder d;
    ASSERT_TRUE(d.open("clip.wmv"));
    EXPECT_EQ(d.getWidth(), 64);
    EXPECT_EQ(d.getHeight(), 48);
    ASSERT_TRUE(d.hasAudio());
    EXPECT_EQ(d.getSampleRate(), 44100);
    // The second pass shows that rewind gives the same pictures and sound from the start again.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<int> greys;
        std::vector<double> times;
        int soundFrames = 0;
        double t = 0;
        for (platform::VideoDecoder::Kind k; (k = d.next(&t)) != platform::VideoDecoder::END;) {
            if (k == platform::VideoDecoder::VIDEO) {
                greys.push_back(centreGrey(d.getPicture(), 64, 48));
                times.push_back(t);
            } else {
                soundFrames += d.getSoundFrames();
            }
        }
        ASSERT_EQ((int)greys.size(), FRAMES) << "pass " << pass;
        for (int n = 0; n < FRAMES; ++n) {
            // The video's limited range (16 to 235) opens to 0 to 255.
            int expect = std::max(0, std::min(255, (n * 30 - 16) * 255 / 219));
            // Picture 0 works out at -18 and is clamped to 0; picture 7 is (210 - 16) * 255 / 219
            // = 225. The tolerance of 8 allows for lossy coding.
            EXPECT_NEAR(greys[n], expect, 8) << "picture " << n;
            // Only the spacing is checked, so the first picture need not be at time zero.
            EXPECT_NEAR(times[n] - times[0], n * 0.1, 0.01);
        }
        // 0.8 seconds at 44100 is 35280 frames; asking for more than 22050 leaves room for what
        // the codec trims.
        EXPECT_GT(soundFrames, 44100 / 2);
        ASSERT_TRUE(d.rewind());
    }
    EXPECT_FALSE(d.open("missing.wmv"));
    // The extension is right but the content is not, so open has to look inside the file.
    tree.write("bin/broken.wmv", "not a video at all");
    EXPECT_FALSE(d.open("broken.wmv"));
}

TEST(VideoDecoder, OpensLocalFilesOnly) {
    RunTree tree;
    makeClip("clip.wmv");
    // A server on this machine that records whether anything connects.
    int server = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(bind(server, (sockaddr*)&addr, sizeof addr), 0);
    ASSERT_EQ(listen(server, 4), 0);
    // The address was bound with port 0, which lets the system pick a free port; it is read back
    // here for the URLs.
    ASSERT_EQ(getsockname(server, (sockaddr*)&addr, &len), 0);
    std::string port = std::to_string(ntohs(addr.sin_port));
    // The last two wrap the clip that does exist, so their refusal cannot be put down to a missing
    // file.
    const std::string urls[] = {"http://127.0.0.1:" + port + "/x.wmv", "tcp://127.0.0.1:" + port,
                                "concat:clip.wmv|clip.wmv", "subfile,,start,0,end,0,,:clip.wmv"};
    for (const std::string& url : urls) {
        std::atomic<bool> done{false};
        bool opened = true;
        // open could block while it waits for a server's answer, so it runs on its own thread
        // while this one serves the socket.
        std::thread opener([&] {
            platform::VideoDecoder d;
            opened = d.open(url.c_str());
            done = true;
        });
        bool connected = false;
        // Before the whitelist a request came in here; it is answered by a close.
        while (!done) {
            pollfd p = {server, POLLIN, 0};
            // The 20 ms timeout lets the loop look at done again when nothing connects.
            if (poll(&p, 1, 20) > 0) {
                close(accept(server, nullptr, nullptr));
                connected = true;
            }
        }
        opener.join();
        pollfd p = {server, POLLIN, 0};
        // A connection made just before done was set may still be queued, so the socket is polled
        // once more without waiting.
        connected = connected || poll(&p, 1, 0) > 0;
        EXPECT_FALSE(opened) << url;
        EXPECT_FALSE(connected) << url;
    }
    close(server);
    platform::VideoDecoder d;
    EXPECT_TRUE(d.open("clip.wmv"));
    EXPECT_TRUE(d.open((tree.root() + "/bin/clip.wmv").c_str())); // a local file by any path
}

TEST(WMVideoPlayer, PlaysToTheEndOrLoops) {
    RunTree tree;
    makeClip("clip.wmv");
    TestTextures textures;
    WMVideoPlayer::setRealTime(false);

    EXPECT_EQ(createAVIPlayer("clip.avi"), nullptr);
    EXPECT_EQ(createAVIPlayer("missing.wmv"), nullptr);
    // The upper-case name has to find clip.wmv as well.
    std::unique_ptr<IAVIPlayer> a(createAVIPlayer("CLIP.WMV"));
    std::unique_ptr<IAVIPlayer> b(createAVIPlayer("clip.wmv"));
    ASSERT_TRUE(a && b);
    // Every player names its texture with the next number of the process.
    ASSERT_GE(textures.made.size(), 2u);
    std::string first = textures.made[textures.made.size() - 2]->name;
    std::string second = textures.made.back()->name;
    ASSERT_EQ(first.rfind("__aviplayer_tex_", 0), 0u);
    // The prefix is 16 characters long, so substr(16) leaves the number. Only the difference is
    // checked, as the count depends on players made earlier in the process.
    EXPECT_EQ(std::stoi(second.substr(16)), std::stoi(first.substr(16)) + 1);
    b.reset();

    int w = 0, h = 0;
    a->getSize(&w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    ResourceHandle<ITexture> th;
    EXPECT_TRUE(a->getTexture(th));
    auto* tex = static_cast<TestTexture*>(textures.getResource(th));
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->getInfo().width, 64);

    EXPECT_FALSE(a->isPlaying());
    EXPECT_TRUE(a->update()); // stopped
    auto* player = static_cast<WMVideoPlayer*>(a.get());
    EXPECT_TRUE(player->hasSound());

    a->play(false);
    EXPECT_TRUE(a->isPlaying());
    // The predicate drives playback: each pass updates the player once, until it stops by itself.
    ASSERT_TRUE(waitUntil([&] {
        a->update();
        return !a->isPlaying();
    }));
    EXPECT_EQ(tex->uploads, FRAMES);
    EXPECT_EQ(player->getFrameCount(), FRAMES);
    int grey = centreGrey(tex->last.data(), 64, 48);
    bool known = false; // one of the clip's pictures
    for (int n = 0; n < FRAMES; ++n)
        known |= std::abs(grey - std::max(0, (n * 30 - 16) * 255 / 219)) <= 8;
    EXPECT_TRUE(known) << grey;

    // A looping player starts again at its end.
    a->play(true);
    // Holds the highest frame count seen. A lower count means that the player has started again,
    // and by then most must have reached all eight frames.
    int most = 0;
    ASSERT_TRUE(waitUntil([&] {
        a->update();
        int n = player->getFrameCount();
        if (n < most)
            return true;
        most = n;
        return false;
    }));
    EXPECT_EQ(most, FRAMES);
    EXPECT_TRUE(a->isPlaying());
    a->pause();
    a->resume();
    a->stop();
    EXPECT_FALSE(a->isPlaying());
    a.reset();
    // The player gave back its reference: the texture goes at the next purge
    // once the last handle is gone.
    int index = th.getIndex();
    // Clearing the handle loses the index, so it was read first.
    th = ResourceHandle<ITexture>();
    textures.deleteUnusedResources();
    EXPECT_EQ(textures.getResourceByIndex(index), nullptr);
    WMVideoPlayer::setRealTime(true);
}

} // namespace
