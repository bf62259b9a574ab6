#include "GLRenderer.h"
#include "RunTree.h"
#include "graphics/IShader.h"
#include "graphics/IShaderManager.h"
#include "graphics/ITextureManager.h"
#include "graphics/Image.h"
#include "shader/GLFxShader.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The GL renderer over a hidden window, in a run tree whose data/ is the
// repository's: the art the build generated and the hand-written shaders.
class GameArt : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(tree.path("data"));
        fs::create_directory_symlink(fs::path(VX_SOURCE_DIR) / "data", tree.path("data"));
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            GTEST_SKIP() << "no video: " << SDL_GetError();
        window = SDL_CreateWindow("art", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window)
            GTEST_SKIP() << "no GL display: " << SDL_GetError();
        unsigned id = SDL_GetWindowID(window);
        renderer.reset(GLRenderer::create(&id));
        ASSERT_NE(renderer, nullptr);
    }
    void TearDown() override {
        renderer.reset();
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    RunTree tree;
    SDL_Window* window = nullptr;
    std::unique_ptr<GLRenderer> renderer;
};

// Every shader builds, and its first technique is the one in use: the glsl
// passes compile on this GL, they do not fall back.
TEST_F(GameArt, EveryShaderBuildsItsFirstTechnique) {
    int built = 0;
    for (const auto& e : fs::directory_iterator(fs::path(VX_SOURCE_DIR) / "data/shaders")) {
        if (e.path().extension() != ".shader")
            continue;
        std::unique_ptr<IShader> s(IShaderManager::manager->createShader(e.path().stem().c_str(), nullptr));
        ASSERT_NE(s, nullptr) << e.path() << "\n" << tree.read("shaderOutput.txt");
        auto* gl = dynamic_cast<GLFxShader*>(s.get());
        ASSERT_NE(gl, nullptr);
        EXPECT_EQ(gl->activeTechnique(), 0) << e.path() << "\n" << tree.read("shaderOutput.txt");
        ++built;
    }
    EXPECT_GT(built, 0);
}

// Every generated texture becomes a GL texture of the file's size.
TEST_F(GameArt, EveryTextureLoadsOntoTheCard) {
    std::ifstream list(fs::path(VX_SOURCE_DIR) / "data/generated.txt");
    int loaded = 0;
    for (std::string rel; std::getline(list, rel);) {
        if (fs::path(rel).extension() != ".dds")
            continue;
        Image img;
        ASSERT_TRUE(img.load(("../" + rel).c_str())) << rel;
        ResourceHandle<ITexture> h = ITextureManager::manager->load(("../" + rel).c_str(), true, false);
        ITexture* t = ITextureManager::manager->getResourceByIndex(h.getIndex());
        ASSERT_NE(t, nullptr) << rel;
        EXPECT_EQ(t->getInfo().width, img.getWidth()) << rel;
        EXPECT_EQ(t->getInfo().height, img.getHeight()) << rel;
        ++loaded;
    }
    EXPECT_GT(loaded, 10);
}

} // namespace
