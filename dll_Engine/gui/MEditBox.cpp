#include "gui/MEditBox.h"

namespace MsGUI {

MEditBox::MEditBox(MControlDescription* description) : MBaseControl(description) {
    m_CanHaveFocus = 1;
}

MEditBox::MEditBox(const MEditBox* other) : MBaseControl(other) {}

void MEditBox::MoveCaret(int pos) {
    const int length = GetText().GetLen();
    m_Caret = pos < 0 ? 0 : pos > length ? length : pos;
}

} // namespace MsGUI
