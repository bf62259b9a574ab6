/*
 * Steps the angles of two ground rings once per advance and, at draw time, carries them on by the
 * time in the tick, so that the picture moves between steps. Drawing reads the countdown, angles
 * and speeds but changes none of them. While the countdown is above 0 both turns are reversed and
 * the size depends on the time left, so advance, halfSize and draw3dCursor must agree on what
 * counts as confirming.
 */
#include "interface/MCursor3d.h"

#include "graphics/ITextureManager.h"
#include "graphics/physics/SimClock.h"
#include "view/PolarCamera.h"
#include "gui/GuiDrawSink.h"
#include "gui/MCursor.h"
#include "gui/MPoint.h"
#include "interface/MGuiInfoCollector.h"

const char* const MCursor3d::TEXTURE = "../data/resources/textures/interface/icons/cursors/CursorMove.dds";

namespace {

// Wraps once, which is enough for steps under a full turn: 359 + 3.5 = 362.5 becomes 2.5.
float forward(float angle, float speed) {
    angle += speed;
    return angle > 360.0f ? angle - 360.0f : angle;
}

float back(float angle, float speed) {
    angle -= speed;
    return angle < 0.0f ? angle + 360.0f : angle;
}

// One ring: a quad in the plane y = 0 over half of the texture.
void ring(MsGUI::GuiDrawSink* sink, float x, float z, float angle, float s, float u0) {
    const float u1 = u0 + 0.5f;
    const MsGUI::GuiDrawSink::Vertex3 corners[4] = {
        {-s, 0, -s, u0, 0}, {-s, 0, s, u0, 1}, {s, 0, s, u1, 1}, {s, 0, -s, u1, 0}};
    sink->pushMatrix();
    sink->translate(x, 0.0f, z);
    sink->rotate(angle, 0.0f, 1.0f, 0.0f);
    sink->quad3(corners);
    sink->popMatrix();
}

} // namespace

void MCursor3d::initialize() {
    // A new cursor starts as if a move had just been confirmed.
    confirmCountdown = CONFIRM_TICKS;
    innerAngle = outerAngle = 0.0f;
    innerSpeed = 1.5f;
    outerSpeed = 3.5f;
    // A missing file leaves the handle empty: the rings draw untextured.
    if (ITextureManager::manager)
        ringTexture = ITextureManager::manager->load(TEXTURE, false, false);
}

void MCursor3d::deinitialize() {
    ringTexture = ResourceHandle<ITexture>();
}

void MCursor3d::advance() {
    // The countdown drops before the direction is chosen: from 6, five steps turn reversed and the
    // sixth, at 0, turns the normal way.
    if (confirmCountdown > 0)
        --confirmCountdown;
    if (confirmCountdown > 0) {
        outerAngle = back(outerAngle, outerSpeed);
        innerAngle = forward(innerAngle, innerSpeed);
    } else {
        outerAngle = forward(outerAngle, outerSpeed);
        innerAngle = back(innerAngle, innerSpeed);
    }
}

float MCursor3d::halfSize(float h, float timeInTick) const {
    // Flat between heights 200 and 1000, proportional outside: height 2000 gives a half size of
    // 52, height 100 gives 13.
    const float scale = h > 1000.0f ? h / 1000.0f : h < 200.0f ? h / 200.0f : 1.0f;
    float half = 26.0f * scale;
    // Only while confirming: an idle cursor keeps its size at every time in
    // the tick.
    const float f = (float(confirmCountdown) - timeInTick) / float(CONFIRM_TICKS);
    // Runs from full size down to 60 percent: countdown 3 at time 0.5 gives f = 2.5 / 6, a factor
    // of about 0.77.
    if (confirmCountdown > 0 && f >= 0.0f)
        half *= 0.6f + 0.4f * f;
    return half;
}

void MCursor3d::draw3dCursor() {
    if (!globalCursor || globalCursor->GetCursorState() != MsGUI::MCMOVE_STATE)
        return;
    MsGUI::MGuiInfoCollector* gui = MsGUI::MGuiInfoCollector::Instance();
    PolarCamera* camera = gui->GetGameCamera();
    if (!camera)
        return;
    int x = 0, y = 0, wheel = 0;
    globalCursor->GetExactPosition(x, y, wheel);
    int inside = 0;
    const MMath::MVector4 ground = gui->GetIntersectionPoint(MsGUI::MPoint(x, y), inside);
    if (!inside)
        return;
    float p[3];
    camera->pose.interpPosition(p);
    const float t = SimClock::timeInTick();
    const float s = halfSize(p[1], t);
    const bool confirming = confirmCountdown > 0;
    // The signs mirror those in advance; change both together or the rings jump at each tick.
    const float outer = confirming ? outerAngle - outerSpeed * t : outerAngle + outerSpeed * t;
    const float inner = confirming ? innerAngle + innerSpeed * t : innerAngle - innerSpeed * t;

    MsGUI::GuiDrawSink* sink = MsGUI::GuiDrawSink::current();
    sink->pushAttributes();
    sink->blend(true);
    ITexture* texture =
        ITextureManager::manager ? ITextureManager::manager->getResource(ringTexture) : nullptr;
    sink->bindTexture(texture);
    sink->color(1, 1, 1, 1);
    ring(sink, ground.x, ground.z, inner, s, 0.0f);
    ring(sink, ground.x, ground.z, outer, s, 0.5f);
    sink->bindTexture(nullptr);
    sink->popAttributes();
}
