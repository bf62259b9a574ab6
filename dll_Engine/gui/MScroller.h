#pragma once

#include "gui/MBaseControl.h"

namespace MsGUI {

class MButton;

// Types 5 (plain) and 6 (with arrow buttons): a slider over an integer
// range, a thumb showing value within count items of which visible show at
// once. The thumb and the arrows are buttons copied from template
// descriptions named by the additional ids; they have no parent, share the
// scroller's parent's frame and are drawn and hit-tested by the scroller.
//
// The description keeps the declared rectangle; the track between the
// arrows is derived from it on every update, so repeated updates give the
// same track.
class MScroller : public MBaseControl {
public:
    explicit MScroller(MControlDescription* description);
    explicit MScroller(const MScroller* other);
    ~MScroller() override;

    void SetCurrentOpacity(float inherited) override;
    void UpdateRect() override;
    int ContainsPoint(const MPoint* screenPoint) override;
    void Drag(const MPoint* screenPoint) override;
    void SetDragOffset(const MPoint* screenPoint) override;
    int ContainsDragPoint(const MPoint* point) override;
    void HandleEvent(CONTROL_EVENTS event, const MPoint* point) override;
    void Draw() override;
    void SetVisible(int flag) override;

    // Each clamps the value to 0..max(count - visible, 0), places the thumb
    // and raises 15.
    void SetValue(int v);
    void SetItemsCount(int n);
    void SetItemsVisibleCount(int n);
    void StepDown(int n);
    void StepUp(int n);
    int GetValue() const { return m_Value; }
    int GetItemsCount() const { return m_Count; }
    int GetItemsVisibleCount() const { return m_Visible_; }
    // The first visible item: the value.
    void SetTopItem(int n) { SetValue(n); }
    int GetTopItem() const { return m_Value; }

    MButton* GetThumb() const { return m_pThumb; }
    MButton* GetDecreaseButton() const { return m_pDecrease; }
    MButton* GetIncreaseButton() const { return m_pIncrease; }
    const MRectangle& GetTrackRect() const { return m_Track; }
    bool IsVertical() const;

protected:
    MButton* MakePart(int templateId);
    void MakeParts();
    void Clamp();
    void PlaceThumb();
    void PlaceButtons();
    // The point in the frame the parts live in (the scroller's parent's).
    MPoint PartPoint(const MPoint& screenPoint) const;

    int m_Count = 0;
    int m_Visible_ = 1;
    int m_Value = 0;
    MButton* m_pThumb = nullptr;
    MButton* m_pDecrease = nullptr;
    MButton* m_pIncrease = nullptr;
    int m_TrackMin = 0;
    int m_TrackMax = 0;
    int m_MinThumbLength = 0;
    // The declared rectangle less the arrows.
    MRectangle m_Track;
};

} // namespace MsGUI
