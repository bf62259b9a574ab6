/*
 * Exercises the renderer that keeps its resources in memory, from the managers it publishes to the
 * textures they hand out. Constructing a MemoryRenderer fills the static manager pointers and
 * destroying it clears them, so handles and textures are used only while one is alive. Textures
 * come from files in a RunTree or from Image objects, and are reached by turning a handle into a
 * pointer through the manager.
 */
#include "GraphicsFixtures.h"
#include "RunTree.h"
#include "graphics/GeomDataManager.h"
#include "graphics/IShaderManager.h"
#include "graphics/ITextureManager.h"
#include "graphics/memory/MemoryRenderer.h"
#include "graphics/memory/MemoryTexture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The inner block ends the renderer's life before the last checks, which would otherwise still see
// the managers.
TEST(MemoryRenderer, PublishesItsManagersWhileItLives) {
    {
        MemoryRenderer r;
        EXPECT_NE(ITextureManager::manager, nullptr);
        EXPECT_NE(GeomDataManager::manager, nullptr);
        EXPECT_NE(IShaderManager::manager, nullptr);
        EXPECT_EQ(ResourceHandle<ITexture>::m_rcManager, ITextureManager::manager);
        r.setViewport(0, 0, 1280, 1024);
        int w = 0, h = 0, dx = 0;
        // Outputs the caller doesn't want may be null, here the viewport's origin and the second
        // dpi value.
        r.getViewport(nullptr, nullptr, &w, &h);
        r.getDPI(&dx, nullptr);
        EXPECT_EQ(w, 1280);
        EXPECT_EQ(h, 1024);
        EXPECT_GT(dx, 0);
        EXPECT_EQ(r.grabScreen(), nullptr);
    }
    EXPECT_EQ(ITextureManager::manager, nullptr);
    EXPECT_EQ(GeomDataManager::manager, nullptr);
    EXPECT_EQ(IShaderManager::manager, nullptr);
    EXPECT_EQ(ResourceHandle<ITexture>::m_rcManager, nullptr);
}

TEST(MemoryRenderer, TextureFilesAreReadWhenLoaded) {
    RunTree tree;
    MemoryRenderer r;
    // 4 x 2 pixels of four bytes give the 32 bytes expected as the texture's size below.
    std::string pixels(4 * 2 * 4, '\x20');
    tree.write("data/t.dds", makeDds(4, 2, 1, {0x40, "", 32}, pixels));
    ResourceHandle<ITexture> h = ITextureManager::manager->load("../data/t.dds", true, true);
    ITexture* t = ITextureManager::manager->getResource(h);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->getName(), "../data/t.dds");
    EXPECT_EQ(t->type(), ITexture::TYPE_2D);
    EXPECT_EQ(t->getInfo().width, 4);
    EXPECT_EQ(t->getInfo().height, 2);
    EXPECT_EQ(t->getInfo().format, Image::CODE_BGRA);
    EXPECT_EQ(t->getInfo().size, 32);
    // Loading again by another letter case finds the same texture.
    EXPECT_EQ(ITextureManager::manager->load("../DATA/T.DDS", false, false).getIndex(), h.getIndex());
    EXPECT_TRUE(ITextureManager::manager->load("../data/missing.dds", true, true).isNull());
    EXPECT_TRUE(ITextureManager::manager->load(nullptr, true, true).isNull());

    Image other;
    other.create(2, 2, 4, 1, IMAGEFORMAT_BGRA);
    // update only refills storage of the same size, so a 2 x 2 image can't go into the 4 x 2
    // texture. setImage replaces the storage, after which the same update succeeds.
    EXPECT_FALSE(t->update(&other)) << "another size needs new storage";
    EXPECT_TRUE(t->setImage(&other, 0, 0));
    EXPECT_TRUE(t->update(&other));

    ResourceHandle<ITexture> cube = ITextureManager::manager->createCubeMap("sky");
    // The cast is unchecked and relies on this renderer's manager creating MemoryTexture objects;
    // it gives access to the stored image of a face.
    auto* c = static_cast<MemoryTexture*>(ITextureManager::manager->getResource(cube));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->type(), ITexture::TYPE_CUBE_MAP);
    EXPECT_TRUE(c->setCubeFace(5, &other));
    // Faces run from 0 to 5, so 6 is refused.
    EXPECT_FALSE(c->setCubeFace(6, &other));
    EXPECT_EQ(c->image(5).getWidth(), 2);
}

} // namespace
