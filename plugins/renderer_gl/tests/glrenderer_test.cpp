/*
 * Creates the GL renderer through the object factory and checks whole frames by their pixels.
 * Between beginFrame and endFrame it paints with plain GL clears, then reads the result back with
 * grabScreen. Textures then go through the global manager, which is there once the renderer has
 * been created and gone once it is deleted, so every use of it has to come before the delete.
 */
#include "VirtualDisplay.h"
#include "framework/ObjectFactory.h"
#include "graphics/GeomDataManager.h"
#include "graphics/IRenderer.h"
#include "graphics/IShaderManager.h"
#include "graphics/ITextureManager.h"
#include "graphics/Image.h"

#include "GLTestWindow.h"
#include "RunTree.h"

#include <SDL.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {} // namespace

TEST(GLRenderer, ClearsDrawsPresentsAndGrabsTheFrame) {
    ASSERT_TRUE(VirtualDisplay::require());
    RunTree tree;
    TestWindow tw;
    if (!tw.window)
        GTEST_SKIP() << "no GL display: " << SDL_GetError();

    // An ID that belongs to no window. Both failing creations come after the good one, so the
    // manager checks below also show that they leave its managers in place.
    unsigned noWindow = 987654;
    IRenderer* r = loadAndCreate(&tw.id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ObjectFactory::instance()->create("GLRenderer", &noWindow), nullptr);
    EXPECT_EQ(ObjectFactory::instance()->create("GLRenderer", nullptr), nullptr);
    EXPECT_NE(ITextureManager::manager, nullptr);
    EXPECT_NE(GeomDataManager::manager, nullptr);
    EXPECT_NE(IShaderManager::manager, nullptr);
    EXPECT_EQ(r->grabScreen(), nullptr); // no frame yet

    r->setViewport(0, 0, 64, 48);
    // Paint everything green before the frame: beginFrame must clear it.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    r->beginFrame(true, true, true);
    // A red block in the top-left 8 x 4 pixels (GL's y runs upwards).
    glEnable(GL_SCISSOR_TEST);
    // glClear respects the scissor box, so it can paint a block without geometry or matrices. GL
    // rows 44 to 47 are rows 0 to 3 of the grab.
    glScissor(0, 48 - 4, 8, 4);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Left on, the scissor would also confine the clear of the next beginFrame.
    glDisable(GL_SCISSOR_TEST);
    r->endFrame();

    Image* img = r->grabScreen();
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(img->getWidth(), 64);
    ASSERT_EQ(img->getHeight(), 48);
    ASSERT_EQ(img->getBpp(), 4);
    // Captures img by reference, so after the second grab the same lambda reads the new image.
    auto px = [&](int x, int y) { return img->getData() + (y * 64 + x) * 4; };
    struct Case {
        int x, y;
        uint8_t r, g, b;
    } cases[] = {{0, 0, 255, 0, 0}, {7, 3, 255, 0, 0}, {8, 3, 0, 0, 0}, {0, 4, 0, 0, 0}, {63, 47, 0, 0, 0}};
    // (7, 3) is the block's last pixel, (8, 3) and (0, 4) the first ones outside it, so a shift by
    // one or an upside-down grab fails.
    for (const Case& c : cases) {
        const uint8_t* p = px(c.x, c.y);
        EXPECT_EQ(p[0], c.r) << c.x << "," << c.y;
        EXPECT_EQ(p[1], c.g) << c.x << "," << c.y;
        EXPECT_EQ(p[2], c.b) << c.x << "," << c.y;
    }
    EXPECT_GE(r->getFrameTime(), 0.0f);

    // The next frame replaces the grab: blue bottom-right pixel, no red block.
    r->beginFrame(true, true, true);
    glEnable(GL_SCISSOR_TEST);
    glScissor(63, 0, 1, 1);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    r->endFrame();
    img = r->grabScreen();
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(px(0, 0)[0], 0);
    EXPECT_EQ(px(63, 47)[2], 255);
    EXPECT_EQ(px(63, 46)[2], 0);

    // A texture through the manager: made, filled, refused for another size,
    // purged once neither a handle nor the manager refers to it.
    int index = -1;
    {
        ResourceHandle<ITexture> h =
            ITextureManager::manager->create(TextureCreateParams("t", 3, true, true));
        // The index is kept because the handle ends with this scope, and the texture is looked up
        // once more after that.
        index = h.getIndex();
        ITexture* t = ITextureManager::manager->getResource(h);
        ASSERT_NE(t, nullptr);
        Image small, other;
        small.create(4, 4, 4, 1, IMAGEFORMAT_RGBA);
        other.create(8, 4, 4, 1, IMAGEFORMAT_RGBA);
        EXPECT_TRUE(t->setImage(&small, 0, 0));
        EXPECT_EQ(t->getInfo().width, 4);
        EXPECT_TRUE(t->update(&small));
        // The storage is 4 x 4 from setImage; update only refills it, so an 8 x 4 image is
        // refused.
        EXPECT_FALSE(t->update(&other));
        ITextureManager::manager->remove(h);
        // The manager has let go of the texture, but h still refers to it, so this purge must
        // spare it. The one after the scope removes it.
        ITextureManager::manager->deleteUnusedResources();
        EXPECT_NE(ITextureManager::manager->getResourceByIndex(index), nullptr);
    }
    ITextureManager::manager->deleteUnusedResources();
    EXPECT_EQ(ITextureManager::manager->getResourceByIndex(index), nullptr);

    delete r;
    EXPECT_EQ(ITextureManager::manager, nullptr);
}
