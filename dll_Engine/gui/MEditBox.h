#pragma once

#include "gui/MBaseControl.h"

#include <string>

namespace MsGUI {

class MGraphicElement;

// Type 4: a one-line text field of the Lua screens (player names, chat
// lines, passwords). It takes the keyboard focus on a press, edits its
// caption at a caret, keeps to a maximum length and an allowed set of
// characters, hides secret text behind asterisks, pastes from the
// clipboard with Ctrl+V and scrolls its text to keep the caret in view.
// Typed characters arrive as whole code points.
class MEditBox : public MBaseControl {
public:
    explicit MEditBox(MControlDescription* description);
    explicit MEditBox(const MEditBox* other);
    ~MEditBox() override;

    void SetCurrentOpacity(float inherited) override;
    void UpdateRect() override;
    void HandleEvent(CONTROL_EVENTS event, const MPoint* point) override;
    void UpdateControl(float dt) override;
    void Draw() override;
    // 1 when the key was used.
    int HandleKey(int code, int isVirtualKey) override;

    // The caret before character pos, kept within the text.
    void MoveCaret(int pos);
    int GetCaret() const { return m_Caret; }
    int GetTextOffset() const { return m_TextOffset; }
    float GetCaretAlpha() const { return m_CaretAlpha; }
    int IsCaretShown() const { return m_CaretShown; }
    const MRectangle& GetCaretRect() const { return m_CaretRect; }
    const MRectangle& GetInnerRect() const { return m_InnerRect; }
    // The longest caption the box takes, in characters.
    int GetMaxChars() const;
    // Whether typing or pasting may insert the code point (not counting the
    // length).
    bool Accepts(int codePoint) const;

    // The caret is two units wide.
    static constexpr int CARET_WIDTH = 2;

protected:
    void MakeCaretElement();
    // Lays the caption out on one line and places the caret after it.
    void Relayout();
    void PlaceCaret();
    void Paste();
    // Ends the focus: the interface forgets it, the state goes back.
    void LoseFocus();
    void ResetBlink() { m_BlinkTimer = 0.0f; }

    int m_Caret = 0;
    MRectangle m_CaretRect;
    MGraphicElement* m_pCaret = nullptr;
    float m_BlinkTimer = 0.0f;
    // Not yet blinking.
    float m_CaretAlpha = 100.0f;
    int m_TextOffset = 0;
    MRectangle m_InnerRect;
};

} // namespace MsGUI
