// One frame of the battle screen drawn by the GUI: the battle view (its
// scene stands in and draws nothing, so only the interface's own drawing is
// counted: pedestals and order lines; the scene's own frame is
// scene_frame_bench's), the highlights, bars and brackets over N own
// selected ships and N visible foreign ones, and the fleet bar's icons. On
// the recording sink (InterfaceFrame, the instructions under
// tools/bench.sh --instructions) and on the GL renderer on a hidden 1280 x
// 1024 window (InterfaceFrameGL; run it under xvfb-run, where Mesa's
// software renderer makes absolute times large). The per-unit cost should
// stay flat as N grows. Counters: the median and the 99th percentile of one
// frame in milliseconds, and per unit in microseconds.
#include "HeadlessMatch.h"
#include "Measured.h"
#include "Percentiles.h"
#include "VirtualDisplay.h"

#include "framework/ObjectFactory.h"
#include "graphics/FontManager.h"
#include "graphics/IRenderer.h"

#include "gui/MBaseControl.h"
#include "gui/MControlDescription.h"
#include "gui/MGUIInterface.h"
#include "gui/tests/GuiFixtures.h"
#include "interface/InGameDrawCallbacks.h"
#include "interface/MCameraManager.h"
#include "interface/MGuiInfoCollector.h"
#include "interface/tests/StubScene.h"
#include "platform/Time.h"
#include "world/Group.h"

#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

using namespace MsGUI;

struct Frame : vxbench::HeadlessMatch {
    guitest::FixedFontManager* fonts = nullptr;
    guitest::TextureFixture* textures = nullptr;
    guitest::RecordingSink* sink = nullptr;
    SDL_Window* window = nullptr;
    IRenderer* renderer = nullptr;
    MGUIInterface* gui = nullptr;
    MGuiInfoCollector* collector = nullptr;

    void control(int index, int type, int w, int h, bool visible, MRenderFunction render) {
        auto* d = new MControlDescription();
        d->m_Type = type;
        d->m_Rect = MRectangle(0, 0, w, h);
        d->m_RenderProc = render;
        MBaseControl* c = gui->CreateControl(d);
        c->SetVisible(visible ? 1 : 0);
        collector->SetInfoControlID(index, c->GetID());
    }

    // On the GL renderer the art and fonts are the build's, read in place.
    bool openGL() {
        namespace fs = std::filesystem;
        for (const char* folder : {"fonts", "textures"}) {
            fs::create_directories(tree.path("data/resources"));
            fs::create_directory_symlink(fs::path(VX_SOURCE_DIR) / "data/resources" / folder,
                                         tree.path(std::string("data/resources/") + folder));
        }
        if (!VirtualDisplay::require() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        window = SDL_CreateWindow("bench", 0, 0, 1280, 1024, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window)
            return false;
        unsigned id = SDL_GetWindowID(window);
        fs::create_directories("plugins");
        fs::copy_file(VX_BENCH_PLUGIN_DIR "/renderer_gl.so", "plugins/renderer_gl.so",
                      fs::copy_options::overwrite_existing);
        ObjectFactory::instance()->init();
        renderer = static_cast<IRenderer*>(ObjectFactory::instance()->create("GLRenderer", &id));
        if (!renderer)
            return false;
        renderer->setViewport(0, 0, 1280, 1024);
        fw->renderer = renderer;
        FontManager::init();
        return true;
    }

    Frame(int n, bool gl) : HeadlessMatch(2) {
        if (gl) {
            if (!openGL())
                return;
        } else {
            fonts = new guitest::FixedFontManager;
            textures = new guitest::TextureFixture;
        }
        gui = MGUIInterface::Instance();
        gui->InitGUI(0);
        state->activePlayer = 0;
        world->setScene(new StubScene());
        MCameraManager::Instance()->Init(0);
        collector = MGuiInfoCollector::Instance();
        collector->Initialize();
        control(MAIN_GAME_SCREEN, 1, 1280, 1024, true, ingamedraw::RenderBattleView);
        control(ACTIVE_PLAYER_BLOOD_LABEL, 2, 80, 20, true, nullptr);
        control(ACTIVE_PLAYER_MAINTENANCE_LABEL, 2, 80, 20, true, nullptr);
        control(ACTIVE_PLAYER_SHIP_FRAME, 1, 1000, 80, true, nullptr);
        control(SHIP_ICON_TEMPLATE, 3, 72, 64, false, ingamedraw::RenderShipIcon);
        control(GENE_ICON_TEMPLATE, 3, 41, 42, false, ingamedraw::RenderGene);
        control(PLAYER_WEAPON_ICON, 3, 36, 36, false, ingamedraw::RenderWeaponGene);
        control(SOFT_SELECTION, 1, 40, 40, false, ingamedraw::RenderShipInspectView);
        control(INVADE_CONTROL, 1, 40, 40, false, ingamedraw::RenderShipInvadeBar);
        for (int k = 0; k < 26; ++k)
            control(ATTACK_ORDER_BUTTON + k, 8, 32, 32, false, nullptr);
        // The pedestals' texture, the build's art (in place on the GL renderer).
        if (!gl) {
            std::ifstream art(VX_SOURCE_DIR "/data/resources/textures/gui/PostoljeMilitary.dds",
                              std::ios::binary);
            std::stringstream bytes;
            bytes << art.rdbuf();
            tree.write("data/resources/textures/gui/PostoljeMilitary.dds", bytes.str());
        }
        collector->SetFactionFlag(2);
        // Every unit within a few hundred units of the camera's point.
        const float half = 300.0f;
        spreadShips(n, half);
        tick();
        tick();
        Group own, foreign;
        for (int i = 0; i < state->players[0].shipsList.getSize(); ++i)
            own.add(state->players[0].shipsList[i]);
        for (int i = 0; i < state->players[1].shipsList.getSize(); ++i)
            foreign.add(state->players[1].shipsList[i]);
        collector->SetPlayerSelection(own, 0);
        collector->SetPotentialSelection(&foreign);
        collector->Update();
        if (!gl)
            sink = new guitest::RecordingSink;
    }

    ~Frame() {
        delete sink;
        if (gui) {
            collector->ReleaseResources();
            delete collector;
            world->setScene(nullptr);
            delete MCameraManager::Instance();
            gui->KillGUI();
            gui->CollectGarbage();
        }
        delete textures;
        delete fonts;
        if (renderer) {
            FontManager::shutdown();
            fw->renderer = nullptr;
            // Left to the end of the process, as in gui_frame_bench.
        }
        if (window)
            SDL_DestroyWindow(window);
    }

    bool ready() const { return gui != nullptr; }

    void frame() {
        if (sink)
            sink->ops.clear();
        if (renderer)
            renderer->beginFrame(true, true, true);
        gui->DrawGUI();
        if (renderer) {
            renderer->endFrame();
            // The frame's time includes the drawing itself.
            glFinish();
        }
    }
};

void InterfaceFrame(benchmark::State& bs) {
    const int n = int(bs.range(0));
    Frame f(n, false);
    for (int i = 0; i < 3; ++i)
        f.frame();
    std::vector<double> frames;
    for (auto _ : bs) {
        const double start = platform::monotonicSeconds();
        vxbench::measure(2 * n, [&] { f.frame(); });
        const double seconds = platform::monotonicSeconds() - start;
        bs.SetIterationTime(seconds);
        frames.push_back(seconds);
    }
    vxbench::percentiles(bs, frames, 2 * n, "unit");
    bs.counters["draw_calls"] = double(f.sink->ops.size());
    bs.SetItemsProcessed(int64_t(bs.iterations()) * 2 * n);
}

} // namespace

BENCHMARK(InterfaceFrame)->Arg(100)->Arg(400)->Arg(1600)->UseManualTime()->Unit(benchmark::kMillisecond);

void InterfaceFrameGL(benchmark::State& bs) {
    const int n = int(bs.range(0));
    Frame f(n, true);
    if (!f.ready()) {
        bs.SkipWithError("no GL window");
        return;
    }
    for (int i = 0; i < 3; ++i)
        f.frame();
    std::vector<double> frames;
    for (auto _ : bs) {
        const double start = platform::monotonicSeconds();
        f.frame();
        const double seconds = platform::monotonicSeconds() - start;
        bs.SetIterationTime(seconds);
        frames.push_back(seconds);
    }
    vxbench::percentiles(bs, frames, 2 * n, "unit");
    bs.SetItemsProcessed(int64_t(bs.iterations()) * 2 * n);
}

BENCHMARK(InterfaceFrameGL)->Arg(100)->Arg(400)->Arg(1600)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
