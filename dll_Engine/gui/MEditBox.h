#pragma once

#include "gui/MBaseControl.h"

namespace MsGUI {

// Type 4: a one-line text field; it takes the keyboard focus on a press.
class MEditBox : public MBaseControl {
public:
    explicit MEditBox(MControlDescription* description);
    explicit MEditBox(const MEditBox* other);

    // The caret before character pos, kept within the text.
    void MoveCaret(int pos);
    int GetCaret() const { return m_Caret; }

protected:
    int m_Caret = 0;
};

} // namespace MsGUI
