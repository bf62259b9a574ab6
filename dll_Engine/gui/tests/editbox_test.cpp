// The edit box: its keys, limits and filters, the focus cycle, caret
// placement and scrolling, the blink, paste and secret text.
#include "ControlsFixture.h"

#include "gui/MEditBox.h"
#include "gui/MGlobalMsg.h"
#include "gui/VirtualKeys.h"
#include "platform/Clipboard.h"

namespace guitest {

namespace {

// Ten units a character: the fixed font's 2 at size 5.
const int CHAR = 10;
// Where the text starts: the box's left edge at 100 plus 5 units of padding.
const int LEFT = 105;

} // namespace

class EditBoxTest : public ControlsTest {
protected:
    // The memory clipboard is shared between tests, so a text left there would turn up in a later
    // paste.
    void TearDown() override {
        platform::clearMemoryClipboard();
        ControlsTest::TearDown();
    }
    // A box at (100, 100, 100, 20) with 5 units of padding left and right,
    // left-aligned text of size 5.
    MEditBox* box(const char* text = "", int maxChars = 15, const char* allowed = nullptr) {
        // Fills a description and creates the box from it. Without an allowed set the
        // description's own value stays, and the box then takes any printable character.
        MControlDescription* d = kind(4, 100, 100, 100, 20);
        d->m_Caption = MString(text);
        d->m_MaxChar = maxChars;
        if (allowed)
            d->m_AllowedChars = MString(allowed);
        d->m_TextSettings.m_Size = 5;
        d->m_TextSettings.m_HAlign = TEXT_ALIGN_LEFT;
        d->m_TextSettings.m_Padding = MRectangle();
        d->m_TextSettings.m_Padding.SetRectWithPoints(5, 0, 5, 0);
        MEditBox* b = created<MEditBox>(d);
        // Lists the event numbers the tests want to see in raised(). An event missing here would
        // go unnoticed, so a test for a new event has to add its number.
        handle(b, {15, 16, 22, 35, 36, 37, 46});
        return b;
    }
    // Gaining the focus raises an event itself. Calling raised() here drains it, so that a test
    // afterwards sees just what its own keys caused.
    void focus(MEditBox* b) {
        gui->SetControlInFocus(b->GetID());
        raised();
    }
    // Sends one message through the GUI as a whole and runs a frame of zero length after it, so
    // the effects are in place while the caret's blink does not advance.
    void message(int type, int a, int b = 0) {
        MGlobalMsg m;
        m.type = type;
        m.param1 = a;
        m.param2 = b;
        gui->HandleMessage(&m);
        gui->Update(0.0f, nullptr);
    }
    // An empty MString may give a null pointer, which std::string must not be built from.
    static std::string text(MEditBox* b) { return b->GetText().GetString() ? b->GetText().GetString() : ""; }
};

// One row is one key press: the box before it, the key, and the text, caret, return value and
// events expected after it.
TEST_F(EditBoxTest, KeysOnATable) {
    struct Key {
        const char* what;
        const char* before;
        int caret;
        int code;
        // Character codes and virtual keys overlap: 36 is both '$' and Home, 46 both '.' and
        // Delete. This flag alone tells them apart.
        int isVirtual;
        int maxChars;
        const char* allowed;
        // What HandleKey returns. A key can count as used without changing a thing, as Backspace
        // at the start does, while a refused character gives 0.
        int used;
        const char* after;
        int caretAfter;
        // These are event numbers, not key codes. Up raises event 36, although 36 is also the code
        // of Home.
        std::vector<int> raised;
    };
    const std::vector<Key> keys = {
        {"a character at the caret", "abc", 1, 'x', 0, 15, nullptr, 1, "axbc", 2, {15}},
        {"at the limit", "abc", 3, 'd', 0, 3, nullptr, 0, "abc", 3, {}},
        {"a code below 32", "abc", 3, 31, 0, 15, nullptr, 0, "abc", 3, {}},
        {"outside the allowed set", "12", 2, 'a', 0, 15, "0123456789", 0, "12", 2, {}},
        {"inside the allowed set", "12", 2, '5', 0, 15, "0123456789", 1, "125", 3, {15}},
        {"a surrogate", "ab", 2, 0xD800, 0, 15, nullptr, 0, "ab", 2, {}},
        {"a four-byte character",
         "ab",
         1,
         0x1F600,
         0,
         15,
         nullptr,
         1,
         "a\xF0\x9F\x98\x80"
         "b",
         2,
         {15}},
        {"Home's code as a character", "ab", 2, 36, 0, 15, nullptr, 1, "ab$", 3, {15}},
        {"Delete's code as a character", "ab", 2, 46, 0, 15, nullptr, 1, "ab.", 3, {15}},
        {"Backspace", "abc", 3, 8, 0, 3, nullptr, 1, "ab", 2, {15}},
        {"Backspace at the start", "abc", 0, 8, 0, 15, nullptr, 1, "abc", 0, {}},
        {"Backspace on empty text", "", 0, 8, 0, 15, nullptr, 1, "", 0, {}},
        {"Delete at the start", "abc", 0, VK_DELETE, 1, 15, nullptr, 1, "bc", 0, {15}},
        {"Delete at the end", "abc", 3, VK_DELETE, 1, 15, nullptr, 1, "abc", 3, {}},
        {"Left", "abc", 2, VK_LEFT, 1, 15, nullptr, 1, "abc", 1, {}},
        {"Left at the start", "abc", 0, VK_LEFT, 1, 15, nullptr, 1, "abc", 0, {}},
        {"Right", "abc", 2, VK_RIGHT, 1, 15, nullptr, 1, "abc", 3, {}},
        {"Right at the end", "abc", 3, VK_RIGHT, 1, 15, nullptr, 1, "abc", 3, {}},
        {"Home", "abc", 2, VK_HOME, 1, 15, nullptr, 1, "abc", 0, {}},
        {"End", "abc", 1, VK_END, 1, 15, nullptr, 1, "abc", 3, {}},
        {"Up", "abc", 1, VK_UP, 1, 15, nullptr, 1, "abc", 1, {36}},
        {"Down", "abc", 1, VK_DOWN, 1, 15, nullptr, 1, "abc", 1, {37}},
        {"another virtual key", "abc", 1, 'A', 1, 15, nullptr, 0, "abc", 1, {}},
        {"Enter", "abc", 1, 13, 0, 15, nullptr, 1, "abc", 0, {16, 35}},
        {"Tab", "abc", 1, 9, 0, 15, nullptr, 1, "abc", 0, {16, 46}},
        {"Escape", "abc", 1, 27, 0, 15, nullptr, 1, "abc", 0, {16}},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(k.what);
        MEditBox* b = box(k.before, k.maxChars, k.allowed);
        focus(b);
        // The caret is placed after focusing, because taking the focus moves it to the end of the
        // text.
        b->MoveCaret(k.caret);
        EXPECT_EQ(b->HandleKey(k.code, k.isVirtual), k.used);
        EXPECT_EQ(text(b), k.after);
        EXPECT_EQ(b->GetCaret(), k.caretAfter);
        EXPECT_EQ(raised(), k.raised);
        // Enter, Tab and Escape give up the focus, which also puts the caret back to 0. After any
        // other row the box must still be focused.
        const bool ends = k.code == 13 || k.code == 9 || k.code == 27;
        EXPECT_EQ(gui->GetFocusControl() == b, !ends);
        EXPECT_EQ(b->IsState(BIT_CONTROL_STATE_FOCUS) != 0, !ends);
        // The box is removed and collected so that the next row starts with no focused control and
        // no second box in the same place.
        gui->RemoveControl(b->GetID());
        gui->CollectGarbage();
    }
}

TEST_F(EditBoxTest, TheFocusCycleThroughTheInputRoute) {
    MEditBox* b = box("name");
    // Gives the later press outside the box a control to land on.
    created<MImage>(kind(1, 500, 500, 50, 50));
    message(11, 150, 110);
    message(1, 150, 110);
    message(2, 150, 110);
    EXPECT_EQ(gui->GetFocusControl(), b);
    EXPECT_TRUE(b->IsState(BIT_CONTROL_STATE_FOCUS));
    EXPECT_EQ(b->IsCaretShown(), 1);
    // Focusing by mouse puts the caret behind the last character, not where the press was: "name"
    // has four.
    EXPECT_EQ(b->GetCaret(), 4);
    EXPECT_EQ(b->GetSkin()->GetState(), CONTROL_STATE_OVER);
    EXPECT_EQ(raised(), std::vector<int>{22});
    // A second press on the focused box changes nothing.
    message(1, 150, 110);
    message(2, 150, 110);
    EXPECT_TRUE(raised().empty());
    // Characters reach the focused box as whole code points.
    message(14, 0xE9);
    // The code point 0xE9 is stored as the two UTF-8 bytes C3 A9.
    EXPECT_EQ(text(b), "name\xC3\xA9");
    EXPECT_EQ(raised(), std::vector<int>{15});
    // A press elsewhere takes the focus: one 16, caret and offset reset.
    message(11, 510, 510);
    message(1, 510, 510);
    EXPECT_EQ(gui->GetFocusControl(), nullptr);
    EXPECT_FALSE(b->IsState(BIT_CONTROL_STATE_FOCUS));
    EXPECT_EQ(b->IsCaretShown(), 0);
    EXPECT_EQ(b->GetCaret(), 0);
    EXPECT_EQ(b->GetSkin()->GetState(), CONTROL_STATE_NORMAL);
    EXPECT_EQ(raised(), std::vector<int>{16});
    // The reset event ends the focus too.
    focus(b);
    b->HandleEvent(CONTROL_EVENT_RESET, nullptr);
    EXPECT_EQ(gui->GetFocusControl(), nullptr);
    EXPECT_EQ(raised(), std::vector<int>{16});
}

TEST_F(EditBoxTest, TheCaretFollowsTheTextAndALongTextScrolls) {
    MEditBox* b = box("abcdefghijklmno");
    // The box spans 100 to 200, less 5 units of padding on both sides.
    EXPECT_EQ(b->GetInnerRect().left, 105);
    EXPECT_EQ(b->GetInnerRect().right, 195);
    focus(b);
    // At the end: 15 characters in, two caret widths inside the right edge.
    EXPECT_EQ(b->GetCaretRect().left, LEFT + 15 * CHAR);
    EXPECT_EQ(b->GetCaretRect().GetWidth(), 2);
    // Worked out: the caret's left edge is at 105 + 150 = 255, so the offset is 195 - 2 - 255 - 2
    // = -64. The caret's right edge, 257, is then drawn at 193.
    EXPECT_EQ(b->GetTextOffset(), 195 - 2 - (LEFT + 15 * CHAR) - 2);
    EXPECT_EQ(b->GetCaretRect().right + b->GetTextOffset(), 195 - 2);
    // Home: the caret lands on the left edge and the text is back.
    b->HandleKey(VK_HOME, 1);
    EXPECT_EQ(b->GetCaretRect().left, LEFT);
    EXPECT_EQ(b->GetTextOffset(), 0);
    // Stepping right scrolls only once the caret would leave the box.
    for (int i = 0; i < 8; ++i)
        b->HandleKey(VK_RIGHT, 1);
    // After eight characters the caret spans 185 to 187 and still fits. The ninth puts its left
    // edge at 195, past the inner rectangle's usable width, so the offset becomes 195 - 2 - 195 -
    // 2 = -4.
    EXPECT_EQ(b->GetTextOffset(), 0);
    b->HandleKey(VK_RIGHT, 1);
    EXPECT_EQ(b->GetTextOffset(), 195 - 2 - (LEFT + 9 * CHAR) - 2);
    // Script moves are clamped.
    gui->MoveCaret(b->GetID(), 99);
    EXPECT_EQ(b->GetCaret(), 15);
    gui->MoveCaret(b->GetID(), -4);
    EXPECT_EQ(b->GetCaret(), 0);
}

TEST_F(EditBoxTest, TheCaretBlinksByTheFrameTime) {
    MEditBox* b = box("abc");
    EXPECT_FLOAT_EQ(b->GetCaretAlpha(), 100.0f);
    // Hidden, the caret does not blink.
    gui->Update(0.5f, nullptr);
    EXPECT_FLOAT_EQ(b->GetCaretAlpha(), 100.0f);
    focus(b);
    struct Step {
        float dt, alpha;
    };
    // Time since the focus runs 0.5, 0.7, 0.9, 1.4, 1.6, 1.7. The caret is hidden by 0.9 and shows
    // again 0.8 seconds after that step, so the visible and hidden phases are both longer than
    // 0.7.
    for (Step s :
         {Step{0.5f, 1}, Step{0.2f, 1}, Step{0.2f, 0}, Step{0.5f, 0}, Step{0.2f, 0}, Step{0.1f, 1}}) {
        gui->Update(s.dt, nullptr);
        EXPECT_FLOAT_EQ(b->GetCaretAlpha(), s.alpha);
    }
    // A caret move starts the cycle again.
    gui->Update(0.7f, nullptr);
    // Without the restart 1.4 seconds would have passed since the caret came back, enough to hide
    // it. The move leaves just the last 0.7 to count.
    b->HandleKey(VK_LEFT, 1);
    gui->Update(0.7f, nullptr);
    EXPECT_FLOAT_EQ(b->GetCaretAlpha(), 1.0f);
}

TEST_F(EditBoxTest, PasteKeepsTheOrderAndTheTailAtTheLimit) {
    struct Paste {
        const char* what;
        const char* before;
        int caret;
        int maxChars;
        const char* allowed;
        const char* clip;
        const char* after;
        int caretAfter;
    };
    // Over the limit the end of the clip survives: "hello" with room for three leaves "llo". A
    // full box keeps its text, but its caret still moves to the end. The caret counts characters,
    // not bytes, so the five bytes of the multi-byte row put it at 2.
    const std::vector<Paste> cases = {
        {"into an empty box", "", 0, 15, nullptr, "hello", "hello", 5},
        {"over the limit", "", 0, 3, nullptr, "hello", "llo", 3},
        {"at the caret", "ad", 1, 15, nullptr, "bc", "abcd", 3},
        {"into a full box", "abc", 1, 3, nullptr, "xy", "abc", 3},
        {"multi-byte", "", 0, 15, nullptr, "\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC", 2},
        // Typing's filters hold: letters stay out of a digits box, line breaks,
        // tabs and bad bytes out of every box.
        {"letters into digits", "", 0, 15, "0123456789", "1a2b3", "123", 3},
        {"control codes", "", 0, 15, nullptr, "ab\r\ncd\tef\x01", "abcdef", 6},
        {"broken UTF-8", "", 0, 15, nullptr,
         "a\xC3"
         "b\xFF"
         "c\xED\xA0\x80",
         "abc", 3},
        {"nothing on the clipboard", "ab", 1, 15, nullptr, "", "ab", 1},
    };
    for (const Paste& p : cases) {
        SCOPED_TRACE(p.what);
        platform::setMemoryClipboard(p.clip);
        MEditBox* b = box(p.before, p.maxChars, p.allowed);
        focus(b);
        b->MoveCaret(p.caret);
        // Code 22 means paste just while the GUI's Ctrl state is set. It is cleared right after
        // the key, or it would carry over into the next row.
        gui->SetShiftCtrlState(CTRL);
        EXPECT_EQ(b->HandleKey(22, 0), 1);
        gui->SetShiftCtrlState(0);
        EXPECT_EQ(text(b), p.after);
        EXPECT_EQ(b->GetCaret(), p.caretAfter);
        // No change event for a paste.
        EXPECT_TRUE(raised().empty());
        gui->RemoveControl(b->GetID());
        gui->CollectGarbage();
    }
    // Without Ctrl, code 22 is a control character and refused.
    platform::setMemoryClipboard("x");
    MEditBox* b = box("");
    focus(b);
    EXPECT_EQ(b->HandleKey(22, 0), 0);
    EXPECT_EQ(text(b), "");
}

TEST_F(EditBoxTest, ALimitAbove250IsCapped) {
    MEditBox* b = box("", 1000);
    EXPECT_EQ(b->GetMaxChars(), 250);
    focus(b);
    // The first 250 characters are taken and the remaining 50 are refused without disturbing the
    // text.
    for (int i = 0; i < 300; ++i)
        b->HandleKey('a', 0);
    EXPECT_EQ(b->GetText().GetLen(), 250);
}

TEST_F(EditBoxTest, SecretTextIsMeasuredAndDrawnMasked) {
    // The text is two characters but three bytes, which is what makes the masked and the plain
    // measurements differ.
    MEditBox* plain = box("\xC3\xA9"
                          "a");
    MEditBox* secret = box("\xC3\xA9"
                           "a");
    secret->GetControlDescription()->m_TextSettings.m_Secret = 1;
    // The flag is set after the box was created, so its rectangles have to be worked out again.
    secret->UpdateRect();
    focus(plain);
    plain->MoveCaret(1);
    // In plain text the first character is one step of 10 units, which gives 115. In the secret
    // box it is two asterisks wide, which gives 125.
    EXPECT_EQ(plain->GetCaretRect().left, LEFT + CHAR);
    focus(secret);
    secret->MoveCaret(1);
    // One asterisk a byte: the first character is two.
    EXPECT_EQ(secret->GetCaretRect().left, LEFT + 2 * CHAR);
    RecordingPass pass;
    sink.ops.clear();
    secret->Draw();
    ASSERT_EQ(sink.of("text").size(), 1u);
    EXPECT_EQ(sink.of("text")[0].text, "***");
}

TEST_F(EditBoxTest, AFocusedBoxDrawsItsTextAndCaretInsideItsInnerRectangle) {
    // Half the GUI's size in both directions, so a GUI unit is half a window pixel in the checks
    // below.
    sink.windowWidth = 640;
    sink.windowHeight = 512;
    // The caret's look is skin texture 1.
    ResourceHandle<ITexture> caret = textures.make("caret", 16, 16);
    MControlDescription* d = kind(4, 100, 100, 100, 20);
    d->m_Element.m_Textures = {textures.make("edit2", 16, 16), caret};
    d->m_Element.m_Texture = d->m_Element.m_Textures[0];
    d->m_Caption = MString("abc");
    d->m_TextSettings.m_HAlign = TEXT_ALIGN_LEFT;
    d->m_TextSettings.m_Padding.SetRectWithPoints(5, 0, 5, 0);
    MEditBox* b = created<MEditBox>(d);
    focus(b);
    // A short frame keeps the caret in the visible phase of its blink when it is drawn.
    gui->Update(0.1f, nullptr);
    RecordingPass pass;
    sink.ops.clear();
    b->Draw();
    ASSERT_EQ(sink.of("scissor").size(), 1u);
    const Op s = sink.of("scissor")[0];
    EXPECT_EQ(s.box[0], 105 / 2);
    // The edges are halved as integers before subtracting: 97 - 52 = 45.
    EXPECT_EQ(s.box[2], 195 / 2 - 105 / 2);
    EXPECT_EQ(sink.of("text").size(), 1u);
    const std::vector<Op> quads = sink.of("quad");
    // The box's own skin is drawn first and the caret last, so the caret lies on top.
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[1].texture, textures.get(caret));
    EXPECT_FLOAT_EQ(quads[1].color[3], 1.0f);
    // Two window pixels wide: four GUI units in a half-size window.
    EXPECT_FLOAT_EQ(quads[1].corners[2].x - quads[1].corners[0].x, 4.0f);
    // Unfocused: no caret.
    b->HandleEvent(CONTROL_EVENT_FOCUS_LOST, nullptr);
    sink.ops.clear();
    b->Draw();
    // The skin's quad is the one that remains.
    EXPECT_EQ(sink.of("quad").size(), 1u);
}

} // namespace guitest
