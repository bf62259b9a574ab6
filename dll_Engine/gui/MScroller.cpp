#include "gui/MScroller.h"

#include "gui/MControlDescription.h"

namespace MsGUI {

MScroller::MScroller(MControlDescription* description) : MBaseControl(description) {
    // The drag range of a scroller's description is its item count.
    if (m_pDescription)
        m_ItemsCount = m_pDescription->m_DragRange;
}

MScroller::MScroller(const MScroller* other) : MBaseControl(other) {
    m_ItemsCount = other ? other->m_ItemsCount : 0;
}

} // namespace MsGUI
