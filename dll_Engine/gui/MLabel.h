#pragma once

#include "gui/MBaseControl.h"

namespace MsGUI {

// Type 2: a caption; visible from the start, its skin never drawn.
class MLabel : public MBaseControl {
public:
    explicit MLabel(MControlDescription* description);
    explicit MLabel(const MLabel* other);

    void UpdateRect() override;
    void HandleEvent(CONTROL_EVENTS event, const MPoint* point) override;
    void Draw() override;
};

} // namespace MsGUI
