/*
 * Edits a caption by key codes and keeps the text, the caret index and the sideways scroll in
 * step. HandleKey and Paste change the caption; Relayout then measures it again, and PlaceCaret
 * turns the index into a rectangle and, where needed, a new scroll offset. Indices count
 * characters, not bytes, so text is decoded or stepped through as UTF-8. Focus events show, hide
 * and reset the caret, UpdateControl blinks it, and Draw applies the scroll inside a clip. A
 * caption change must be followed by Relayout, or the caret and the text rectangle keep their old
 * places.
 */
#include "gui/MEditBox.h"

#include "gui/GuiPass.h"
#include "gui/GuiScissor.h"
#include "gui/KindParts.h"
#include "gui/MControlDescription.h"
#include "gui/MGUIInterface.h"
#include "gui/MGraphicElement.h"
#include "gui/MSecretMask.h"
#include "gui/VirtualKeys.h"
#include "platform/Clipboard.h"

#include <cmath>
#include <vector>

namespace MsGUI {

namespace {

constexpr int CTRL_V = 22;
constexpr float BLINK_ON = 0.8f;
constexpr float BLINK_PERIOD = 1.5f;

// MString's own stepping, so that caret indices count characters as the
// caption does.
struct Utf8 : MString {
    using MString::utf8inc;
};

// The bytes of the first n characters of text.
std::string prefixOf(const char* text, int n) {
    // Null text gives an empty string, and the whole text is returned when the stepping yields no
    // end.
    if (!text)
        return std::string();
    const char* end = Utf8::utf8inc(text, n);
    return end ? std::string(text, (size_t)(end - text)) : std::string(text);
}

// The next code point of well-formed UTF-8 at p, moving p past it; -1 (and
// one byte on) for a byte that begins no well-formed sequence.
int nextCodePoint(const unsigned char*& p) {
    const unsigned char lead = *p++;
    if (lead < 0x80)
        return lead;
    int extra = 0;
    int cp = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        return -1;
    }
    // A second pointer reads ahead, so a broken sequence leaves p just one byte on and decoding
    // resumes at the very next byte. A terminating zero is no continuation byte, so the loop never
    // reads past the end of the string.
    const unsigned char* q = p;
    for (int i = 0; i < extra; ++i, ++q) {
        if ((*q & 0xC0) != 0x80)
            return -1;
        // Each further byte adds six bits: for C3 A9 the lead gives 3, and 3 * 64 + 0x29 is 0xE9.
        cp = (cp << 6) | (*q & 0x3F);
    }
    static const int least[] = {0, 0x80, 0x800, 0x10000};
    // Rejects values written with more bytes than they need, values above the maximum and the
    // surrogate range. C0 80, for example, decodes to 0, which is below the 0x80 that two bytes
    // must reach.
    if (cp < least[extra] || cp > MString::MAX_CODE_POINT || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    p = q;
    return cp;
}

std::vector<int> codePoints(const char* text) {
    std::vector<int> out;
    if (!text)
        return out;
    for (const unsigned char* p = (const unsigned char*)text; *p;) {
        const int cp = nextCodePoint(p);
        // Bytes that form no character are left out, so the result can be shorter than the text
        // suggests.
        if (cp > 0)
            out.push_back(cp);
    }
    return out;
}

} // namespace

MEditBox::MEditBox(MControlDescription* description) : MBaseControl(description) {
    if (m_pDescription)
        m_pDescription->m_TextSettings.m_Lines.rawMode(true);
    m_CanHaveFocus = 1;
    m_CaretShown = 0;
    m_Caret = 0;
    m_TextOffset = 0;
    m_BlinkTimer = 0.0f;
    // The caret element must exist before UpdateRect, which gives it its first place.
    MakeCaretElement();
    UpdateRect();
}

MEditBox::MEditBox(const MEditBox* other) : MBaseControl(other) {
    if (m_pDescription)
        m_pDescription->m_TextSettings.m_Lines.rawMode(true);
    m_CanHaveFocus = 1;
    // The copy builds a caret element of its own, because each box deletes its m_pCaret. The caret
    // index and the scroll start at 0 and are not taken from the other box.
    MakeCaretElement();
    UpdateRect();
}

MEditBox::~MEditBox() {
    delete m_pCaret;
}

void MEditBox::MakeCaretElement() {
    if (!m_pDescription)
        return;
    // The 16 x 16 rectangle is only a start value; UpdateRect and PlaceCaret set the real one.
    // Without a description there is no caret element, hence the null tests on m_pCaret.
    m_pCaret = MakeKindElement(*m_pDescription, MRectangle(0, 0, 16, 16));
}

int MEditBox::GetMaxChars() const {
    if (!m_pDescription)
        return 0;
    const int n = m_pDescription->m_MaxChar;
    // Brings the description's value into the range 0 to MAX_CHARS. At 0 or below, the box takes
    // no characters at all.
    return n < 0 ? 0 : n > MControlDescription::MAX_CHARS ? (int)MControlDescription::MAX_CHARS : n;
}

// Codes below 32 are refused even if the allowed set lists them. A missing or empty set allows
// every other code point.
bool MEditBox::Accepts(int codePoint) const {
    if (codePoint < 32 || codePoint > MString::MAX_CODE_POINT)
        return false;
    const char* allowed = m_pDescription ? m_pDescription->m_AllowedChars.GetString() : nullptr;
    if (!allowed || !*allowed)
        return true;
    for (int cp : codePoints(allowed))
        if (cp == codePoint)
            return true;
    return false;
}

void MEditBox::SetCurrentOpacity(float inherited) {
    // The base class goes first, so that the caret copies the skin's opacity as it stands after
    // the inherited value has been handled.
    MBaseControl::SetCurrentOpacity(inherited);
    if (m_pCaret && GetSkin())
        m_pCaret->SetCurrentOpacity(GetSkin()->GetCurrOpacity());
}

void MEditBox::UpdateRect() {
    if (!m_pDescription)
        return;
    const MPoint translation = PlaceSkin(*this);
    m_InnerRect = PaddedRect(*m_pDescription);
    // The text is measured in an unwrapped rectangle so that a long caption stays on one line and
    // can be scrolled instead of broken.
    const MRectangle wide = Unwrapped(m_pDescription->m_Rect);
    CalculateTextRect(&wide);
    // The caret starts at the left edge of the text here; PlaceCaret moves it to the character it
    // belongs to.
    m_CaretRect = GetTextRect();
    m_CaretRect.SetWidth(CARET_WIDTH);
    if (m_pCaret)
        m_pCaret->SetControlRect(m_CaretRect, &translation);
}

void MEditBox::Relayout() {
    if (!m_pDescription)
        return;
    const MRectangle wide = Unwrapped(m_pDescription->m_Rect);
    // The text rectangle comes first, since PlaceCaret measures from its left edge.
    CalculateTextRect(&wide);
    PlaceCaret();
}

void MEditBox::PlaceCaret() {
    if (!m_pDescription)
        return;
    const MTextDisplaySettings& ts = m_pDescription->m_TextSettings;
    // The caret's x is the width of the text before it. Secret text is measured through its mask,
    // or the caret would drift away from the characters shown.
    const std::string before = prefixOf(GetText().GetString(), m_Caret);
    float width = 0.0f;
    if (const Font* font = ts.GetFont())
        width = ts.m_Secret ? font->calcWidth(MSecretMask(before.c_str())) : font->calcWidth(before.c_str());
    const MRectangle textRect = GetTextRect();
    const int caretLeft = (int)std::trunc(width * ts.m_Size) + textRect.left;
    // The caret rectangle is kept without the scroll; Draw adds m_TextOffset to text and caret
    // alike.
    m_CaretRect = textRect;
    m_CaretRect.left = caretLeft;
    m_CaretRect.SetWidth(CARET_WIDTH);
    // The offset changes only when the caret would leave the box, so the text stands still while
    // the caret moves within view. With inner edges 100 and 300 and a caret at 350, the offset
    // becomes 300 - 2 - 350 - 2 = -54 and the caret shows at 296. Moving it back to 120 would show
    // it at 66, so the offset rises by 34 to -20 and the caret sits at 100.
    const int innerRight = m_InnerRect.left + m_InnerRect.GetWidth();
    // The caret ends two caret widths inside the right edge, or sits on the
    // left edge.
    if (m_CaretRect.right > innerRight - m_TextOffset)
        m_TextOffset = innerRight - CARET_WIDTH - caretLeft - CARET_WIDTH;
    if (caretLeft + m_TextOffset < m_InnerRect.left)
        m_TextOffset += m_InnerRect.left - (caretLeft + m_TextOffset);
    const MPoint translation = CalculateParentTranslation(nullptr);
    if (m_pCaret)
        m_pCaret->SetControlRect(m_CaretRect, &translation);
}

void MEditBox::MoveCaret(int pos) {
    const int length = GetText().GetLen();
    // The index may equal the length, which is the place after the last character.
    m_Caret = pos < 0 ? 0 : pos > length ? length : pos;
    ResetBlink();
    PlaceCaret();
}

void MEditBox::LoseFocus() {
    MGUIInterface* g = MGUIInterface::Instance();
    // The box raises its own 16 below; the interface must not raise another.
    if (g->m_pFocusControl == this)
        g->m_pFocusControl = nullptr;
    g->LostTabFocus(this);
    m_State &= ~BIT_CONTROL_STATE_FOCUS;
    m_TextOffset = 0;
    m_CaretShown = 0;
    m_Caret = 0;
    if (MGraphicElement* skin = GetSkin())
        skin->SetState(CONTROL_STATE_NORMAL);
    // Raised last, so a handler finds the box already without focus, caret and scroll. The caption
    // is kept.
    CallEvent(CONTROL_EVENT_FOCUS_LOST, -1);
}

void MEditBox::HandleEvent(CONTROL_EVENTS event, const MPoint* point) {
    switch (event) {
    case CONTROL_EVENT_FOCUS_LOST:
    // A reset ends the focus in the same way and raises the same focus-lost event.
    case CONTROL_EVENT_RESET:
        LoseFocus();
        break;
    case CONTROL_EVENT_FOCUS_GAINED:
        // A second gain while focused changes nothing here, so the caret stays where the user put
        // it; the base class still gets the event.
        if (m_State & BIT_CONTROL_STATE_FOCUS)
            break;
        MGUIInterface::Instance()->SetTabFocus(this);
        m_State |= BIT_CONTROL_STATE_FOCUS;
        m_TextOffset = 0;
        if (MGraphicElement* skin = GetSkin())
            skin->SetState(CONTROL_STATE_OVER);
        CallEvent(CONTROL_EVENT_FOCUS_GAINED, -1);
        // Read after the event, so that a caption set by its handler counts and the caret lands at
        // its end.
        m_Caret = GetText().GetLen();
        m_CaretShown = 1;
        PlaceCaret();
        break;
    default:
        break;
    }
    MBaseControl::HandleEvent(event, point);
}

void MEditBox::Paste() {
    if (!m_pDescription)
        return;
    const std::string clip = platform::getClipboardText();
    if (clip.empty())
        return;
    // Typing's filters hold for pasted text too: no line breaks, tabs or
    // other control codes, nothing outside the allowed set.
    std::vector<int> chars;
    for (int cp : codePoints(clip.c_str()))
        if (Accepts(cp))
            chars.push_back(cp);
    const int at = m_Caret;
    MString& text = m_pDescription->m_Caption;
    const int limit = GetMaxChars();
    // From the last to the first at a fixed index: the order holds and a
    // cut keeps the tail.
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
        if (text.GetLen() >= limit)
            break;
        text.InsertChar(at, *it);
    }
    Relayout();
    MoveCaret(at + (int)chars.size());
}

int MEditBox::HandleKey(int code, int isVirtualKey) {
    if (!m_pDescription)
        return 0;
    MGUIInterface* g = MGUIInterface::Instance();
    MString& text = m_pDescription->m_Caption;
    // Tested before everything else, because 22 is the control code that Ctrl+V produces and
    // Accepts would refuse it as text.
    if (g->IsCtrl() && code == CTRL_V) {
        Paste();
        return 1;
    }
    // Virtual key numbers overlap with characters: the left arrow is 37, which as a character is
    // the percent sign. These cases therefore hold only when the flag is set.
    if (isVirtualKey) {
        switch (code) {
        case VK_DELETE:
            // Delete removes the character after the caret, so the index stays. The change event
            // is raised only if something was removed, but the key counts as used either way.
            if (text.GetLen() > 0 && m_Caret < text.GetLen() && text.RemoveChar(m_Caret)) {
                Relayout();
                CallEvent(CONTROL_EVENT_CHANGED, -1);
            }
            return 1;
        case VK_LEFT:
            if (m_Caret > 0) {
                --m_Caret;
                ResetBlink();
            }
            Relayout();
            return 1;
        case VK_RIGHT:
            if (m_Caret < text.GetLen()) {
                ++m_Caret;
                ResetBlink();
            }
            Relayout();
            return 1;
        case VK_HOME:
            m_Caret = 0;
            Relayout();
            return 1;
        case VK_END:
            m_Caret = text.GetLen();
            Relayout();
            return 1;
        case VK_UP:
            CallEvent(CONTROL_EVENT_KEY_UP, -1);
            return 1;
        case VK_DOWN:
            CallEvent(CONTROL_EVENT_KEY_DOWN, -1);
            return 1;
        default:
            break;
        }
    }
    // These four codes are handled the same whether they arrive as characters or as virtual keys.
    switch (code) {
    case 8: // Backspace
        // Removes the character before the caret, and the index steps back with it so that it
        // stays between the same neighbours.
        if (text.GetLen() > 0 && m_Caret > 0 && text.RemoveChar(m_Caret - 1)) {
            --m_Caret;
            ResetBlink();
            Relayout();
            CallEvent(CONTROL_EVENT_CHANGED, -1);
        }
        return 1;
    case 13: // Enter
        HandleEvent(CONTROL_EVENT_FOCUS_LOST, nullptr);
        // The focus is cleared before the Enter event, so a focus that its handler gives to some
        // control is not wiped out. Tab keeps the same order.
        g->m_pFocusControl = nullptr;
        CallEvent(CONTROL_EVENT_KEY_ENTER, -1);
        return 1;
    case 9: // Tab
        HandleEvent(CONTROL_EVENT_FOCUS_LOST, nullptr);
        g->m_pFocusControl = nullptr;
        CallEvent(CONTROL_EVENT_KEY_TAB, -1);
        return 1;
    case 27: // Escape
        HandleEvent(CONTROL_EVENT_FOCUS_LOST, nullptr);
        g->m_pFocusControl = nullptr;
        return 1;
    default:
        break;
    }
    // Without this, an unhandled virtual key would be typed as text: F1 is 112, which is also the
    // letter p.
    if (isVirtualKey)
        return 0;
    if (!Accepts(code) || text.GetLen() >= GetMaxChars())
        return 0;
    if (!text.InsertChar(m_Caret, code))
        return 0;
    // The caret moves behind the new character: typing at index 2 of "ab" makes the length 3 and
    // the index 3.
    if (m_Caret < text.GetLen())
        ++m_Caret;
    Relayout();
    CallEvent(CONTROL_EVENT_CHANGED, -1);
    return 1;
}

void MEditBox::UpdateControl(float dt) {
    if (!m_CaretShown)
        return;
    m_BlinkTimer += dt;
    // The caret is lit for the first 0.8 s and dark until the timer passes 1.5 s and starts again.
    // Setting the timer to 0 therefore makes the caret visible at once after a move.
    m_CaretAlpha = (m_BlinkTimer > 0.0f && m_BlinkTimer < BLINK_ON) ? 1.0f : 0.0f;
    if (m_BlinkTimer > BLINK_PERIOD)
        m_BlinkTimer = 0.0f;
}

void MEditBox::Draw() {
    if (!m_Visible || !m_pDescription || !IsControlVisibleInParentFrame())
        return;
    // The inner rectangle is relative to the parent, so it is moved by the parent's translation
    // before it serves as the clip.
    MRectangle clip = m_InnerRect;
    const MPoint translation = CalculateParentTranslation(nullptr);
    clip.MoveRect(translation.x, translation.y);
    GuiPass* pass = GuiPass::current();
    pass->pushTranslation(0.0f, 0.0f);
    // The frame is drawn before the clip is set, since it reaches beyond the inner rectangle that
    // limits the text.
    m_pDescription->m_Element.Draw();
    ScissorGuiRect(clip);
    pass->pushTranslation((float)m_TextOffset, 0.0f);
    if (m_ShowText)
        DrawText();
    if (m_CaretShown && m_pCaret) {
        // Placed again at each draw, so that the caret follows a parent that has moved since the
        // last PlaceCaret.
        m_pCaret->SetControlRect(m_CaretRect, &translation);
        m_pCaret->DrawTransformed(m_CaretAlpha);
    }
    // The scroll, the clip and the outer translation are undone in reverse order before the base
    // class draws, so none of them affects what it draws.
    pass->popTranslation();
    ScissorOff();
    pass->popTranslation();
    MBaseControl::Draw();
}

} // namespace MsGUI
