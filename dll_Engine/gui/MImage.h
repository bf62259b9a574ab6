#pragma once

#include "gui/MBaseControl.h"

namespace MsGUI {

// Type 1: a picture; the base of frames. It has no hover look.
class MImage : public MBaseControl {
public:
    explicit MImage(MControlDescription* description);
    explicit MImage(const MImage* other);

    void UpdateRect() override;
    int ContainsDragPoint(const MPoint* point) override;
    void HandleEvent(CONTROL_EVENTS event, const MPoint* point) override;
    void Draw() override;
};

} // namespace MsGUI
