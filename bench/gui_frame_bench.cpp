// One frame of a GUI screen at scale: N controls (skinned buttons with
// captions, labels and check boxes, ten to a scrolling frame) and a list
// box of N rows. A frame is what the game flow runs: its input step with
// the pointer moving (UpdateInput, Update, CollectGarbage) and DrawGUI, on a
// draw sink that only counts the instructions (GuiFrame) and on the GL
// renderer on a hidden window (GuiFrameGL; run it under xvfb-run, where
// Mesa's software renderer makes absolute times large). Counters: the
// median and the 99th percentile of a frame in milliseconds, the median per
// control in microseconds, and the instructions of a frame. The list's own
// benchmarks append and sort N rows.
#include "FakeInputDevice.h"
#include "RunTree.h"
#include "TestGameFlow.h"
#include "VirtualDisplay.h"

#include "framework/Framework.h"
#include "framework/ObjectFactory.h"
#include "graphics/FontManager.h"
#include "graphics/IRenderer.h"
#include "graphics/ITextureManager.h"
#include "graphics/Image.h"
#include "input/FilteredInput.h"
#include "gui/GuiDrawSink.h"
#include "gui/GuiPass.h"
#include "gui/MCheckBox.h"
#include "gui/MControlDescription.h"
#include "gui/MCursor.h"
#include "gui/MGUIInterface.h"
#include "gui/MListBox.h"
#include "gui/tests/GuiFixtures.h"
#include "platform/Time.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace MsGUI;

// Counts what would go to OpenGL.
class CountingSink : public GuiDrawSink {
public:
    // install hands back the sink that was active, and the destructor puts it back. Sinks
    // therefore have to be destroyed in the reverse order of their creation, as locals are.
    CountingSink() : before(GuiDrawSink::install(this)) {}
    ~CountingSink() override { GuiDrawSink::install(before); }
    void windowSize(int* w, int* h) override {
        *w = 1280;
        *h = 1024;
    }
    // Each drawing call counts as one, whatever its size: a text of any length adds 1, as does a
    // single quad. windowSize is a query and adds nothing.
    void pushAttributes() override { ++count; }
    void popAttributes() override { ++count; }
    void blend(bool) override { ++count; }
    void bindTexture(ITexture*) override { ++count; }
    void textureReplace(bool) override { ++count; }
    void color(float, float, float, float) override { ++count; }
    void quad(const Vertex*) override { ++count; }
    void lines(const float*, int, float, bool) override { ++count; }
    void screenQuad(float, float, float, float, ResourceHandle<ITexture>, float, float, float, float,
                    TexAddress) override {
        ++count;
    }
    void text(const char*, int, int, float, float, const Font*) override { ++count; }
    void scissor(bool, int, int, int, int) override { ++count; }
    void pushViewport(int, int, int, int) override { ++count; }
    void popViewport() override { ++count; }
    // GuiFrame zeroes this before every frame, so afterwards it holds that frame's calls alone.
    long count = 0;

private:
    GuiDrawSink* before;
};

// Stands in for the GUI's pass with empty steps, since GuiFrame has neither a window nor a
// renderer. It saves and restores the previous pass in the same way as CountingSink.
class NoPass : public GuiPass {
public:
    NoPass() : before(GuiPass::install(this)) {}
    ~NoPass() override { GuiPass::install(before); }
    void begin() override {}
    void end() override {}
    void pushTranslation(float, float) override {}
    void popTranslation() override {}

private:
    GuiPass* before;
};

// Builds and tears down everything a frame needs. The order of the members matters: input takes
// the address of device and cursor that of input, so each has to be declared after the one it
// points to. The tree comes first and so is removed last, after the destructor's body has run.
struct Screen {
    RunTree tree;
    TestGameFlow* flow = nullptr;
    FakeInputDevice device;
    FilteredInput input{&device, nullptr};
    MCursor cursor{&input};
    // The global cursor from before this screen, put back by the destructor because cursor dies
    // with the struct.
    MCursor* saved = nullptr;
    MGUIInterface* gui = nullptr;
    guitest::FixedFontManager* fonts = nullptr;
    guitest::TextureFixture* textures = nullptr;
    ResourceHandle<ITexture> skin;
    MListBox* list = nullptr;
    SDL_Window* window = nullptr;
    IRenderer* renderer = nullptr;

    // In memory, or on the GL renderer with the generated font "new".
    explicit Screen(bool gl = false) {
        // The configuration has to be on disk before the Framework is built from it. Writing it
        // also creates the data folder that openGL later links into.
        tree.write("data/Demo.cfg", testConfig("NoRenderer"));
        // No pointer is kept here: the object is reached, and finally deleted, through
        // Framework::framework.
        new Framework("../data/Demo.cfg");
        flow = new TestGameFlow;
        input.init();
        flow->input = &input;
        saved = globalCursor;
        globalCursor = &cursor;
        if (gl)
            openGL();
        else {
            fonts = new guitest::FixedFontManager;
            textures = new guitest::TextureFixture;
            skin = textures->make("skin", 64, 32);
        }
        gui = MGUIInterface::Instance();
        // The GUI is a single instance shared by all the screens of the process, so whatever it
        // still holds is removed before it starts again.
        gui->KillGUI();
        gui->CollectGarbage();
        gui->InitGUI(0);
    }
    ~Screen() {
        // The controls go first, while the skin, textures and fonts they were built with still
        // exist.
        gui->KillGUI();
        gui->CollectGarbage();
        // The flow and the global cursor only borrow members of this struct, so both pointers are
        // taken back before those members are destroyed.
        flow->input = nullptr;
        globalCursor = saved;
        delete flow;
        // The handle goes back to its manager before the manager goes.
        skin = ResourceHandle<ITexture>();
        delete textures;
        delete fonts;
        // Null for a screen in memory and after a failed openGL. FontManager::init is reached only
        // once there is a renderer, so its shutdown belongs under the same test.
        if (renderer) {
            FontManager::shutdown();
            Framework::framework->renderer = nullptr;
            // Left to the end of the process: the plug-in's renderer does not
            // survive its destructor here (a fault noted for the renderer).
        }
        // Tested apart from the renderer, because openGL can make the window and then fail to
        // create the renderer.
        if (window)
            SDL_DestroyWindow(window);
        delete Framework::framework;
    }

    // Any early return leaves renderer null, and that is the only sign of failure: the constructor
    // goes on to start the GUI, and GuiFrameGL checks the pointer before it adds controls.
    void openGL() {
        namespace fs = std::filesystem;
        fs::create_directory_symlink(fs::path(VX_SOURCE_DIR) / "data" / "resources",
                                     tree.path("data/resources"));
        if (!VirtualDisplay::require() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return;
        // SDL applies GL attributes to windows created afterwards, so this has to precede
        // SDL_CreateWindow.
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window = SDL_CreateWindow("bench", 0, 0, 640, 512, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window)
            return;
        unsigned id = SDL_GetWindowID(window);
        fs::create_directories("plugins");
        // Copied before the factory is initialised and asked for the renderer. Without
        // overwrite_existing, a plug-in already in place would make the copy throw.
        fs::copy_file(VX_BIN_DIR "/plugins/renderer_gl.so", "plugins/renderer_gl.so",
                      fs::copy_options::overwrite_existing);
        ObjectFactory::instance()->init();
        renderer = static_cast<IRenderer*>(ObjectFactory::instance()->create("GLRenderer", &id));
        if (!renderer)
            return;
        renderer->setViewport(0, 0, 640, 512);
        Framework::framework->renderer = renderer;
        FontManager::init();
        skin = ITextureManager::manager->create(
            TextureCreateParams("skin", TextureCreateParams::KIND_FILLED, false, false));
        Image image;
        // The same 64 x 32 as the texture rectangle in describe, so a control's element covers the
        // whole skin.
        image.create(64, 32, 4, 1, IMAGEFORMAT_RGBA);
        if (ITexture* t = ITextureManager::manager->getResource(skin))
            t->setImage(&image, 0, 0);
    }

    // Fills a description with one texture, one rectangle and one state colour. The caller may
    // still add to it, as make does with a caption, but has to do so before passing it to
    // CreateControl.
    MControlDescription* describe(int type, int parent, int x, int y, int w, int h) {
        auto* d = new MControlDescription();
        d->m_Type = type;
        d->m_ParentID = parent;
        d->m_Rect = MRectangle(x, y, w, h);
        d->m_Element.m_Textures = {skin};
        d->m_Element.m_Texture = skin;
        d->m_Element.m_TexRects = {MRectangle(0, 0, 64, 32)};
        d->m_Element.m_StateColors = {MColor()};
        d->m_Element.SetBehaviour(CB_STRIP4);
        // Called last, once the textures, rectangles, colours and behaviour are all set.
        d->m_Element.RefreshElement();
        return d;
    }
    MBaseControl* make(int type, int parent, int x, int y, int w, int h, const char* caption = nullptr) {
        MControlDescription* d = describe(type, parent, x, y, w, h);
        if (caption)
            d->m_Caption = MString(caption);
        MBaseControl* c = gui->CreateControl(d);
        c->SetVisible(1);
        return c;
    }
    // n controls, ten to a scrolling frame.
    void controls(int n) {
        MBaseControl* frame = nullptr;
        for (int i = 0; i < n; ++i) {
            // True at i = 0, so there is a frame before the first child asks for its ID, and again
            // at every tenth control.
            if (i % 10 == 0) {
                // Frames fill a grid of 8 columns and 6 rows, 1200 x 960 in all. Control 250 opens
                // frame 25, at column 1 and row 3, so at (150, 480). After 48 frames the places
                // repeat: from i = 480 on, new frames lie over earlier ones.
                MControlDescription* d = describe(1, 0, (i / 10 % 8) * 150, (i / 80 % 6) * 160, 150, 160);
                d->m_ScrollAllowed = 1;
                d->m_Clipping = 1;
                frame = gui->CreateControl(d);
                frame->SetVisible(1);
            }
            // Rows are 16 apart and 15 high, so the tenth ends at 144 + 15 = 159, inside the
            // frame's 160.
            const int k = i % 10, y = k * 16;
            const std::string caption = "item " + std::to_string(i);
            // The kinds rotate by three and the frames by ten, so the mix shifts: the first frame
            // has four of case 0, the second four of case 1.
            switch (i % 3) {
            case 0:
                make(3, frame->GetID(), 4, y, 140, 15, caption.c_str());
                break;
            case 1:
                make(2, frame->GetID(), 4, y, 140, 15, caption.c_str());
                break;
            default:
                make(8, frame->GetID(), 4, y, 15, 15, caption.c_str());
                break;
            }
        }
    }
    // Stores the control in list before calling rows, which appends through that member. With n =
    // 0 only the header is set.
    MListBox* listOf(int n) {
        MControlDescription* d = describe(7, 0, 900, 100, 300, 600);
        MColumnDescription c;
        c.Width = 60;
        c.Visible = 1;
        MColumnDescription s = c;
        s.Width = 40;
        // Two columns, to match the two header texts and the two values of each row.
        d->m_Columns = {c, s};
        d->m_TextSettings.m_Size = 12;
        list = static_cast<MListBox*>(gui->CreateControl(d));
        list->SetVisible(1);
        const char* header[] = {"Name", "Score"};
        list->SetHeader(header, 2);
        rows(n);
        return list;
    }
    void rows(int n) {
        for (int i = 0; i < n; ++i) {
            // 7919 is prime and divides none of the sizes used, so each number below n comes up
            // once, in scrambled order: for n = 100 the names run 0, 19, 38, 57. Sorting thus has
            // real work to do. With n = 0 the loop body, and so the remainder, is never reached.
            const std::string name = "player " + std::to_string((i * 7919) % n);
            const std::string score = std::to_string(i % 97);
            const char* v[] = {name.c_str(), score.c_str()};
            list->AppendRow(v, 2, MColor(), 0);
        }
    }
    // Draws frame i with the pointer at a place that depends on i alone, so runs are repeatable.
    // Frame 1 points at (37, 53); frame 35 has wrapped round to (15, 831).
    void frame(int i) {
        cursor.SetPosition((i * 37) % 1280, (i * 53) % 1024, 0);
        // Advanced by hand, as the bench drives the frames itself.
        ++Framework::framework->frameCount;
        flow->processInput(1.0f / 64);
        gui->CollectGarbage();
        // In memory there is no renderer to open and close the frame, and DrawGUI goes to the
        // installed sink alone.
        if (renderer)
            renderer->beginFrame(true, true, true);
        gui->DrawGUI();
        if (renderer)
            renderer->endFrame();
    }
};

// Sorts the caller's times in place and picks by position: of 200 frames, the median is entry 100
// and the 99th percentile entry 198. With no frames it sets no counters.
void report(benchmark::State& state, std::vector<double>& frames, int n, long instructions) {
    std::sort(frames.begin(), frames.end());
    if (frames.empty())
        return;
    state.counters["median_ms"] = frames[frames.size() / 2] * 1000.0;
    state.counters["p99_ms"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)] * 1000.0;
    // The screen holds n controls and n list rows, hence 2 * n. A median of 4 ms at n = 1000 gives
    // 4000 / 2000 = 2 microseconds.
    state.counters["us_per_control"] = frames[frames.size() / 2] * 1e6 / (2 * n);
    state.counters["instructions"] = (double)instructions;
}

void GuiFrame(benchmark::State& state) {
    const int n = int(state.range(0));
    Screen screen;
    // Declared after the screen, so the sink and the pass are removed before the screen is torn
    // down.
    CountingSink sink;
    NoPass pass;
    screen.controls(n);
    screen.listOf(n);
    std::vector<double> frames;
    int i = 0;
    long instructions = 0;
    for (auto _ : state) {
        sink.count = 0;
        const double start = platform::monotonicSeconds();
        screen.frame(i++);
        const double seconds = platform::monotonicSeconds() - start;
        state.SetIterationTime(seconds);
        frames.push_back(seconds);
        // Overwritten each time, so the report shows the last frame's count and not a sum.
        instructions = sink.count;
    }
    report(state, frames, n, instructions);
}
BENCHMARK(GuiFrame)->Arg(100)->Arg(1000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);

void GuiFrameGL(benchmark::State& state) {
    const int n = int(state.range(0));
    Screen screen(true);
    if (!screen.renderer) {
        state.SkipWithError("no GL window");
        return;
    }
    screen.controls(n);
    screen.listOf(n);
    std::vector<double> frames;
    int i = 0;
    for (auto _ : state) {
        const double start = platform::monotonicSeconds();
        screen.frame(i++);
        const double seconds = platform::monotonicSeconds() - start;
        state.SetIterationTime(seconds);
        frames.push_back(seconds);
    }
    // No counting sink is installed here, so the instructions counter is reported as 0.
    report(state, frames, n, 0);
}
BENCHMARK(GuiFrameGL)->Arg(100)->Arg(1000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);

void ListAppend(benchmark::State& state) {
    const int n = int(state.range(0));
    Screen screen;
    screen.listOf(0);
    for (auto _ : state) {
        // Part of the timed work. Without it the list would grow by n rows per iteration and later
        // iterations would measure a longer list.
        screen.list->Clear();
        screen.rows(n);
    }
    // The rate is rows per second; kInvert turns it into time per row, with the clearing included.
    state.counters["us_per_row"] = benchmark::Counter(
        (double)n * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ListAppend)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void ListSort(benchmark::State& state) {
    const int n = int(state.range(0));
    Screen screen;
    screen.listOf(n);
    int direction = 0;
    for (auto _ : state) {
        screen.list->SortByColumn(0, direction);
        // The directions run 0, 1, -1, 1, -1, so no two sorts in a row ask for the same one.
        direction = direction == 1 ? -1 : 1;
    }
}
BENCHMARK(ListSort)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
