#pragma once

#include "gui/MBaseControl.h"

namespace MsGUI {

// Types 5 (plain) and 6 (with arrow buttons): a scroll bar over a count of
// items, of which some are visible from the top item on.
class MScroller : public MBaseControl {
public:
    explicit MScroller(MControlDescription* description);
    explicit MScroller(const MScroller* other);

    void SetItemsCount(int n) { m_ItemsCount = n; }
    void SetItemsVisibleCount(int n) { m_VisibleCount = n; }
    void SetTopItem(int n) { m_TopItem = n; }
    int GetItemsCount() const { return m_ItemsCount; }
    int GetItemsVisibleCount() const { return m_VisibleCount; }
    int GetTopItem() const { return m_TopItem; }

protected:
    int m_ItemsCount = 0;
    int m_VisibleCount = 0;
    int m_TopItem = 0;
};

} // namespace MsGUI
