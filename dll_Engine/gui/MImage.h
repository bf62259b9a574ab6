#pragma once

#include "gui/MBaseControl.h"

namespace MsGUI {

// Type 1: a picture; the base of frames.
class MImage : public MBaseControl {
public:
    explicit MImage(MControlDescription* description);
    explicit MImage(const MImage* other);

    void UpdateRect() override;
    void Draw() override;
};

} // namespace MsGUI
