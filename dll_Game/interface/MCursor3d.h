#pragma once

#include "foundation/MRefCount.h"
#include "graphics/ITexture.h"
#include "graphics/ResourceHandle.h"

// The ring cursor on the ground under the mouse while the mouse cursor is
// in its move state: two rings of one texture (inner in its left half,
// outer in its right) turning in opposite directions, scaled with the
// camera's height. A confirmed move reverses them for a few ticks and
// shrinks the cursor. The info collector owns one, advances it once a
// collection pass and draws it from the battle view.
class MCursor3d : public MCore::MRefCount {
public:
    static constexpr int CONFIRM_TICKS = 6;
    static const char* const TEXTURE;

    MCursor3d() { initialize(); }
    ~MCursor3d() override { deinitialize(); }

    void initialize();
    void deinitialize();
    void confirmMove() { confirmCountdown = CONFIRM_TICKS; }
    // One animation step.
    void advance();
    // The rings of this frame, in the world's projection; nothing unless the
    // mouse cursor is in its move state over the play area.
    void draw3dCursor();

    // The half size at that camera height and time in tick.
    float halfSize(float height, float timeInTick) const;
    int getConfirmCountdown() const { return confirmCountdown; }
    float getInnerAngle() const { return innerAngle; }
    float getOuterAngle() const { return outerAngle; }

private:
    ResourceHandle<ITexture> ringTexture;
    int confirmCountdown = 0;
    float innerAngle = 0.0f;
    float innerSpeed = 1.5f;
    float outerAngle = 0.0f;
    float outerSpeed = 3.5f;
};
