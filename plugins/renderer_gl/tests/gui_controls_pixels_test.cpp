// A screen of the GUI's controls in the generated skins, drawn by the game
// flow's frame with the GL renderer and checked on the grabbed frame.
#include "VirtualDisplay.h"
#include "foundation/CacheFile.h"
#include "foundation/FileServer.h"
#include "foundation/Timer.h"
#include "framework/Framework.h"
#include "graphics/IRenderer.h"
#include "graphics/ITextureManager.h"
#include "graphics/Image.h"
#include "gui/MCheckBox.h"
#include "gui/MControlDescription.h"
#include "gui/MEditBox.h"
#include "gui/MGUIInterface.h"
#include "gui/MGraphicElement.h"
#include "gui/MListBox.h"

#include "GLTestWindow.h"
#include "RunTree.h"
#include "TestGameFlow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace MsGUI;

// Not a behaviour: a frame drawn as a nine-slice.
const int CB_SKIN9 = -1;

int64_t fakeNow = 0;
int64_t clockNow() {
    return fakeNow;
}

// The generated skins' flat colours (tools/assetgen/GuiSkins.cpp).
const Rgb BUTTON_NORMAL{40, 90, 160}, FRAME_FILL{20, 24, 40}, CHECK_GLYPH{60, 220, 90}, CARET{255, 255, 255},
    HIGHLIGHT{200, 170, 40};

ResourceHandle<ITexture> skinTexture(const char* file) {
    const std::string path = std::string("../data/resources/textures/interface/skins/") + file;
    return ITextureManager::manager->load(path.c_str(), false, false);
}

// A visible control of the type in a skin (texture 0) with a second
// texture (the glyph, caret or highlight) through rect1.
MBaseControl* control(MGUIInterface* gui, int type, MRectangle r, const char* skin, int behaviour,
                      MRectangle texRect, const char* second = nullptr, MRectangle rect1 = MRectangle()) {
    auto* d = new MControlDescription();
    d->m_Type = type;
    d->m_Rect = r;
    ResourceHandle<ITexture> t = skinTexture(skin);
    EXPECT_FALSE(t.isNull()) << skin;
    d->m_Element.m_Textures = {t};
    if (second) {
        d->m_Element.m_Textures.push_back(skinTexture(second));
        d->m_AdditionalRects.push_back(rect1);
    }
    d->m_Element.m_Texture = t;
    d->m_Element.m_TexRects = {texRect};
    d->m_Element.m_StateColors = {MColor()};
    // Frames are nine-slices: their rims keep their width.
    if (behaviour == CB_SKIN9) {
        d->m_Element.SetTMapType(CTMAP_SKIN9);
        d->m_Element.SetSkinScale(1, 1);
    } else {
        d->m_Element.SetBehaviour(behaviour);
    }
    d->m_Element.RefreshElement();
    d->m_TextSettings.m_HAlign = TEXT_ALIGN_LEFT;
    MBaseControl* c = gui->CreateControl(d);
    c->SetVisible(1);
    return c;
}

} // namespace

TEST(GLGuiControls, AScreenInTheGeneratedSkins) {
    ASSERT_TRUE(VirtualDisplay::require());
    RunTree tree;
    setenv("VX_MSGBOX_HEADLESS", "1", 1);
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display";
    fakeNow = 1000000;
    Timer::setTestClock(clockNow, 1000000);
    std::string cfg = testConfig("GLRenderer");
    cfg.replace(cfg.find("createVideoDevice = false"), 25, "createVideoDevice = true ");
    tree.write("data/Demo.cfg", cfg);
    fs::create_directory_symlink(fs::path(VX_SOURCE_DIR) / "data" / "resources", tree.path("data/resources"));
    fs::create_directories("plugins");
    fs::copy_file(VX_BIN_DIR "/plugins/renderer_gl.so", "plugins/renderer_gl.so");

    new Framework("../data/Demo.cfg");
    TestGameFlow* flow = new TestGameFlow;
    ASSERT_TRUE(flow->init()) << tree.read("debug.txt");
    IRenderer* r = Framework::framework->renderer;
    ASSERT_NE(r, nullptr);
    MGUIInterface* gui = MGUIInterface::Instance();
    gui->KillGUI();
    gui->InitGUI(0);

    MBaseControl* button =
        control(gui, 3, MRectangle(100, 100, 256, 64), "button.dds", CB_STRIP4, MRectangle(0, 0, 256, 32));
    button->SetText(MString("OK"));
    MBaseControl* box = control(gui, 8, MRectangle(100, 250, 64, 64), "checkbox.dds", CB_TEXTURED,
                                MRectangle(0, 0, 32, 32), "check.dds", MRectangle(0, 0, 32, 32));
    box->SetCheckedState(1, 0);
    auto* edit =
        static_cast<MEditBox*>(control(gui, 4, MRectangle(100, 400, 400, 60), "frame.dds", CB_SKIN9,
                                       MRectangle(0, 0, 48, 48), "caret.dds", MRectangle(1, 1, 2, 30)));
    edit->SetText(MString("name"));
    gui->SetControlInFocus(edit->GetID());
    gui->Update(0.1f, nullptr);
    ASSERT_EQ(edit->IsCaretShown(), 1);

    auto* list = static_cast<MListBox*>(control(gui, 7, MRectangle(700, 100, 400, 300), "frame.dds", CB_SKIN9,
                                                MRectangle(0, 0, 48, 48), "list_highlight.dds",
                                                MRectangle(1, 1, 14, 14)));
    list->GetTextSettings().m_Size = 24;
    MColumnDescription column;
    column.Width = 100;
    column.Visible = 1;
    list->GetControlDescription()->m_Columns = {column};
    const char* header[] = {"Players"};
    list->SetHeader(header, 1);
    for (int i = 0; i < 40; ++i) {
        const std::string name = "row " + std::to_string(i);
        const char* v[] = {name.c_str()};
        list->AppendRow(v, 1, MColor(1, 1, 1, 1), 0);
    }
    ASSERT_EQ(list->GetSelectedIndex(), 0);

    flow->drawAllWindows(true);
    Image* frame = r->grabScreen();
    ASSERT_NE(frame, nullptr);
    saveArtefact(*frame, "gui_controls.png");

    // The button's normal frame of the strip, away from its caption.
    expectColour(*frame, 124, 132, BUTTON_NORMAL);
    // The check glyph shows through the open box.
    expectColour(*frame, 130, 288, CHECK_GLYPH);
    // The edit box's fill, and its caret after the text.
    expectColour(*frame, 480, 440, FRAME_FILL);
    const MRectangle caret = edit->GetCaretRect();
    expectColour(*frame, caret.left + 1 + edit->GetTextOffset(), (caret.top + caret.bottom) / 2, CARET, 40);
    // The list: the selected first row under the header is highlighted,
    // the rest of its width is the frame.
    const int rowY = 100 + 24 + 12;
    const Rgb mixed{(int)(HIGHLIGHT.r * 0.6 + FRAME_FILL.r * 0.4),
                    (int)(HIGHLIGHT.g * 0.6 + FRAME_FILL.g * 0.4),
                    (int)(HIGHLIGHT.b * 0.6 + FRAME_FILL.b * 0.4)};
    expectColour(*frame, 1080, rowY, mixed, 8);
    expectColour(*frame, 1080, 390, FRAME_FILL);
    // Rows are drawn inside the list and clipped to it: the row crossing
    // its bottom edge leaves nothing below, and no row beyond it is drawn.
    int lit = 0;
    for (int y = 130; y < 396; y += 2)
        for (int x = 702; x < 900; x += 2) {
            const Rgb c = pixelAt(*frame, x, y);
            lit += c.r + c.g + c.b > 300;
        }
    EXPECT_GT(lit, 50) << "the rows' captions";
    for (int y = 404; y < 700; y += 2)
        for (int x = 700; x < 1100; x += 4) {
            const Rgb c = pixelAt(*frame, x, y);
            EXPECT_EQ(c.r + c.g + c.b, 0) << x << "," << y;
            if (c.r + c.g + c.b)
                y = 700;
        }

    gui->KillGUI();
    delete flow;
    delete Framework::framework;
    Timer::setTestClock(nullptr, 0);
    FileServer::clear();
    CacheFile::clearCache();
}
