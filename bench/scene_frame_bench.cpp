// One frame of the 3D scene at scale: N entities, each with one graphics
// object, spread in a slab in front of the camera that is far wider than the
// view, so that most of them are culled (the "culled" counter), drawn through the GL renderer on a hidden
// window (run it under xvfb-run; Mesa's software renderer makes absolute times large, the growth with N is
// what counts). A frame is what the play loop runs: the renderer's beginFrame, the projection, the scene's
// display and endFrame. Counters: the median and the 99th percentile of a frame in milliseconds.
#include "RunTree.h"
#include "VirtualDisplay.h"

#include "foundation/Random.h"
#include "framework/Framework.h"
#include "framework/ObjectFactory.h"
#include "view/Camera.h"
#include "graphics/IRenderer.h"
#include "view/Scene3DSpace.h"
#include "platform/Time.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/World.h"

#include <SDL.h>
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace {

const int W = 640;
const int H = 480;

struct Frame {
    RunTree tree;
    Framework* fw = nullptr;
    World* world = nullptr;
    Scene3DSpace* scene = nullptr;
    SDL_Window* window = nullptr;
    IRenderer* renderer = nullptr;
    EntityParams ship;
    Camera camera;

    explicit Frame(int n) {
        tree.write("data/Demo.cfg", "rtProfiling = false\n");
        tree.write("data/bodies/ship/ship.body", "ship.skel\nship.phys\nnone\nship.graph\nnone\n");
        tree.write("data/bodies/ship/ship.skel", "1\nbone\n0\n-1\n-1\n0 0 0 1 0 0 0 1 1 1\n0\n}\n");
        tree.write("data/bodies/ship/ship.phys", "1\nphysicsSector\n0\n0\n1\n0\n}\n0\n");
        tree.write("data/bodies/ship/ship.graph",
                   "1\ngraphicsSector\n3\n\t../data/bodies/ship/hull.gobj\n1\n0\nend\n");
        tree.write("data/bodies/ship/hull.gobj", "gobj 11\nhull\n-1 -1 -1 1 1 1\n");
        fw = new Framework("../data/Demo.cfg");
        world = new World();
        fw->world = world;
        world->init();
        if (!VirtualDisplay::require() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return;
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window = SDL_CreateWindow("bench", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window)
            return;
        unsigned id = SDL_GetWindowID(window);
        std::filesystem::create_directories("plugins");
        std::filesystem::copy_file(VX_BENCH_PLUGIN_DIR "/renderer_gl.so", "plugins/renderer_gl.so",
                                   std::filesystem::copy_options::overwrite_existing);
        ObjectFactory::instance()->init();
        renderer = static_cast<IRenderer*>(ObjectFactory::instance()->create("GLRenderer", &id));
        if (!renderer)
            return;
        renderer->setViewport(0, 0, W, H);
        fw->renderer = renderer;
        scene = new Scene3DSpace(world);
        scene->init();
        world->setScene(scene);

        ship.type = EntityType::SHIP;
        ship.bodyPath = "../data/bodies/ship";
        ship.realm = 0;
        Random* r = fw->random;
        for (int i = 0; i < n; ++i) {
            float at[3];
            r->genVec(-1000.0f, at);
            at[2] = -std::fabs(at[2]) - 10.0f;
            ship.position = at;
            world->createEntity(&ship, nullptr);
        }
        camera.setNearFar(1.0f, 5000.0f);
        camera.setAspect(float(W) / float(H));
    }

    ~Frame() {
        if (world)
            world->setScene(nullptr);
        fw->renderer = nullptr;
        delete renderer;
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        fw->world = nullptr;
        delete world;
        delete fw;
    }

    void draw() {
        renderer->beginFrame(true, true, true);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(camera.getLeft(), camera.getRight(), camera.getBottom(), camera.getTop(), camera.getNear(),
                  camera.getFar());
        scene->display(0, &camera, false, -1, 0, 0, W, H);
        renderer->endFrame();
    }
};

void SceneFrame(benchmark::State& state) {
    const int n = int(state.range(0));
    Frame frame(n);
    if (!frame.scene) {
        state.SkipWithError("no GL window");
        return;
    }
    std::vector<double> frames;
    for (auto _ : state) {
        const double start = platform::monotonicSeconds();
        frame.draw();
        const double seconds = platform::monotonicSeconds() - start;
        state.SetIterationTime(seconds);
        frames.push_back(seconds);
    }
    std::sort(frames.begin(), frames.end());
    if (!frames.empty()) {
        state.counters["median_ms"] = frames[frames.size() / 2] * 1000.0;
        state.counters["p99_ms"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)] * 1000.0;
        state.counters["us_per_object"] = frames[frames.size() / 2] * 1e6 / n;
        int culled = 0;
        for (const PVS& p : Scene3DSpace::visibleList())
            culled += p.culled ? 1 : 0;
        state.counters["culled"] = culled;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

} // namespace

BENCHMARK(SceneFrame)->Arg(500)->Arg(2000)->Arg(8000)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
