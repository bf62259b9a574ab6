/*
 * Runs Capturer against a renderer with a known two-colour picture and checks the written files by
 * reading them back. The fixture puts that renderer into a Framework, because Capturer finds its
 * picture through the global one, and afterwards ends the capture and restores the file limit.
 * probe reports codec, size and picture count, while firstPicture and expectPicture sample colours
 * at a few points, which catches swapped channels and flipped rows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RunTree.h"
#include "video/Capturer.h"
#include "framework/Framework.h"
#include "graphics/memory/MemoryRenderer.h"
#include "graphics/IRenderer.h"
#include "graphics/Image.h"
#include "platform/VideoDecoder.h"

namespace fs = std::filesystem;

namespace {

// A renderer whose last frame is red above and blue below.
struct TestRenderer : MemoryRenderer {
    Image grab;
    bool have = true;
    TestRenderer(int w, int h) {
        grab.create(w, h, 4, 1, IMAGEFORMAT_RGBA);
        uint8_t* p = grab.getData();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x, p += 4) {
                // The half is an integer: with h = 48, rows 0 to 23 are red and rows 24 to 47
                // blue.
                p[0] = y < h / 2 ? 255 : 0;
                p[1] = 0;
                p[2] = y < h / 2 ? 0 : 255;
                p[3] = 255;
            }
    }
    Image* grabScreen() override { return have ? &grab : nullptr; }
};

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "codec,width,height,pictures" of a written file: the codec by its bytes (a
// JPEG's start marker, the handler of an AVI's video stream), the rest as the
// platform's decoder reads it.
std::string probe(const std::string& path) {
    const std::string bytes = fileBytes(path);
    // In an AVI the strh tag is followed by a 4-byte size, so the stream type sits 8 bytes after
    // the start of the tag and the handler 12. Only the first strh is looked at.
    std::string codec = "unknown";
    if (bytes.compare(0, 2, "\xff\xd8") == 0)
        codec = "mjpeg";
    else if (std::size_t at = bytes.find("strh");
             at != std::string::npos && bytes.compare(at + 8, 4, "vids") == 0)
        codec = bytes.compare(at + 12, 4, "MJPG") == 0 ? "mjpeg" : "rawvideo";
    platform::VideoDecoder d;
    if (!d.open(path.c_str()))
        return codec + ",unreadable";
    int pictures = 0;
    double t;
    for (platform::VideoDecoder::Kind k; (k = d.next(&t)) != platform::VideoDecoder::END;)
        pictures += k == platform::VideoDecoder::VIDEO;
    return codec + "," + std::to_string(d.getWidth()) + "," + std::to_string(d.getHeight()) + "," +
           std::to_string(pictures);
}

// The first picture of a file as RGB rows, top row first.
std::vector<uint8_t> firstPicture(const std::string& path) {
    platform::VideoDecoder d;
    double t;
    // An empty result fails the size check in expectPicture, so callers need no error test of
    // their own.
    if (!d.open(path.c_str()) || d.next(&t) != platform::VideoDecoder::VIDEO)
        return {};
    const uint8_t* p = d.getPicture();
    return std::vector<uint8_t>(p, p + std::size_t(d.getWidth()) * d.getHeight() * 3);
}

// Red above and blue below (JPEG blurs the colours a little), black where
// the grab did not reach.
void expectPicture(const std::vector<uint8_t>& rgb, int w, int h, int grabW, int grabH) {
    ASSERT_EQ(rgb.size(), (size_t)w * h * 3);
    auto at = [&](int x, int y) { return &rgb[((size_t)y * w + x) * 3]; };
    // The samples lie a quarter and three quarters down the grab, far from the colour edge that
    // JPEG blurs. For a 64 x 48 grab in an 80 x 60 frame they are (32,12) and (32,36).
    const uint8_t* top = at(std::min(w, grabW) / 2, grabH / 4);
    EXPECT_GT(top[0], 200);
    EXPECT_LT(top[2], 60);
    // A 32 x 24 frame ends above row 36 and holds only red, so the blue sample is skipped.
    if (grabH * 3 / 4 < h) {
        const uint8_t* bottom = at(std::min(w, grabW) / 2, grabH * 3 / 4);
        EXPECT_LT(bottom[0], 60);
        EXPECT_GT(bottom[2], 200);
    }
    if (w > grabW && h > grabH) {
        const uint8_t* outside = at(w - 2, h - 2);
        EXPECT_LT(outside[0] + outside[1] + outside[2], 40);
    }
}

std::vector<std::string> filesStarting(const std::string& prefix, const std::string& ext) {
    std::vector<std::string> out;
    // rfind from position 0 can only match at the start, which makes it a prefix test.
    for (auto& e : fs::directory_iterator("."))
        if (e.path().filename().string().rfind(prefix, 0) == 0 && e.path().extension() == ext)
            out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

struct CapturerTest : ::testing::Test {
    RunTree tree;
    Framework* fw = nullptr;
    TestRenderer renderer{64, 48};
    void SetUp() override {
        tree.write("data/Demo.cfg", "rtProfiling = false\n");
        fw = new Framework("../data/Demo.cfg");
        fw->renderer = &renderer;
    }
    void TearDown() override {
        // Capturer's state is static and would carry over: a test that fails early may leave a
        // capture open or a small limit set.
        Capturer::endAVI();
        Capturer::setFileLimit(0);
        // The renderer is a member of the fixture, so it is detached before fw is deleted.
        fw->renderer = nullptr;
        delete fw;
    }
};

TEST_F(CapturerTest, ScreenshotsAndPreviewAsJpeg) {
    Capturer::snap("shot", false);
    expectPicture(firstPicture("shot.jpg"), 64, 48, 64, 48);
    Capturer::snap("shot", true);
    // shot.jpg from above lacks the underscore, so only the stamped file matches.
    std::vector<std::string> stamped = filesStarting("shot_", ".jpg");
    ASSERT_EQ(stamped.size(), 1u);
    int y, mo, d, h, mi, s;
    // sscanf counts the converted numbers, three for the date and three for the time; the ending
    // was already checked by filesStarting.
    EXPECT_EQ(std::sscanf(stamped[0].c_str(), "shot_%d_%d_%d_%d_%d_%d.jpg", &y, &mo, &d, &h, &mi, &s), 6);

    fs::create_directories("../save/1/game");
    Capturer::preview_snap("../save/1/game");
    EXPECT_EQ(probe("../save/1/game/preview.jpg"), "mjpeg,512,512,1");
    // The whole grab is scaled, so the colour edge lies at row 256 and the samples at rows 128 and
    // 384.
    expectPicture(firstPicture("../save/1/game/preview.jpg"), 512, 512, 512, 512);

    // Without a rendered frame nothing is written.
    renderer.have = false;
    Capturer::snap("none", false);
    Capturer::preview_snap("../save/1");
    EXPECT_FALSE(fs::exists("none.jpg"));
    EXPECT_FALSE(fs::exists("../save/1/preview.jpg"));
}

TEST_F(CapturerTest, AviCapturesReadBack) {
    struct Case {
        const char* name;
        int flags, width, height, frames;
        const char* codec;
    } cases[] = {
        {"raw", 0, 64, 48, 5, "rawvideo"},
        {"big", 0, 80, 60, 3, "rawvideo"},   // larger than the grab: the rest stays black
        {"small", 0, 32, 24, 2, "rawvideo"}, // smaller: the grab's top left
        {"mjpeg", AVICaptureOptions::COMPRESS, 64, 48, 4, "mjpeg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AVICaptureOptions o;
        std::snprintf(o.name, sizeof(o.name), "%s", c.name);
        o.flags = c.flags;
        o.width = c.width;
        o.height = c.height;
        o.framesPerSecond = 10;
        ASSERT_TRUE(Capturer::startAVI(o));
        for (int i = 0; i < c.frames; ++i)
            Capturer::grabFrame();
        EXPECT_EQ(Capturer::getFrameCount(), c.frames);
        std::string file = Capturer::getFileName();
        Capturer::endAVI();
        Capturer::grabFrame(); // no capture: nothing
        EXPECT_EQ(probe(file), std::string(c.codec) + "," + std::to_string(c.width) + "," +
                                   std::to_string(c.height) + "," + std::to_string(c.frames));
        expectPicture(firstPicture(file), c.width, c.height, 64, 48);
    }
    AVICaptureOptions bad;
    EXPECT_FALSE(Capturer::startAVI(bad)); // no size
}

TEST_F(CapturerTest, AviCaptureContinuesInANewFileBeforeTheLimit) {
    const uint32_t frame = 64 * 48 * 3;
    // A frame is 9216 bytes and the limit 27748. After the second frame 18432 + 9216 still fits;
    // after the third 27648 + 9216 does not, so the capture moves on to a new file.
    Capturer::setFileLimit(3 * frame + 100);
    AVICaptureOptions o;
    std::snprintf(o.name, sizeof(o.name), "split");
    o.width = 64;
    o.height = 48;
    o.framesPerSecond = 25;
    ASSERT_TRUE(Capturer::startAVI(o));
    for (int i = 0; i < 5; ++i)
        Capturer::grabFrame();
    // The count restarted with the second file, which holds the fourth and fifth frames.
    EXPECT_EQ(Capturer::getBytesWritten(), 2 * frame);
    Capturer::endAVI();
    std::vector<std::string> files = filesStarting("split_", ".avi");
    ASSERT_EQ(files.size(), 2u);
    // The second file of the same second gets a number, not the first's name.
    // (Names alone cannot tell which came first when the clock passed a second.)
    std::vector<std::string> probes = {probe(files[0]), probe(files[1])};
    // Seconds are not padded, so a file from second 10 would sort before one from second 9.
    // Sorting the results makes the order of the names irrelevant.
    std::sort(probes.begin(), probes.end());
    EXPECT_EQ(probes, (std::vector<std::string>{"rawvideo,64,48,2", "rawvideo,64,48,3"}));
}

} // namespace
