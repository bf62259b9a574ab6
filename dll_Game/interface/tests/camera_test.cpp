// The camera controller: its start pose and settings, the queued input of a
// tick, focus and its events, the scripts' requests, measurements, the
// quake shake and the sound listener.
#include "InterfaceFixture.h"

#include "entities/Quaker.h"
#include "foundation/Config.h"
#include "foundation/math/MMatrix.h"
#include "foundation/math/MQuat.h"
#include "graphics/physics/PhysicsObject.h"
#include "view/PolarCamera.h"
#include "interface/MCameraManager.h"
#include "core/WorldDef.h"
#include "lua/EventReactor.h"
#include "world/Entity.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/WorldHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using MMath::MVector3;

// Shared fixture. Tests queue input or post a request, call advance(), then read the pose or poll
// events. The manager is a singleton, so SetUp() deletes it and asks for it again, which keeps pan
// speed, focus and measurements of one test out of the next.
class CameraTest : public InterfaceTest {
protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        // The order matters: the second Instance() call has to hand out a new object, and Init(0)
        // must run on that one before camera() is used.
        delete MCameraManager::Instance();
        cam = MCameraManager::Instance();
        cam->Init(0);
        cam->EnableCameraControl();
        // These are the ids events() polls: 7 for a finished or replaced measurement, 18 for a
        // focus, 19 for a defocus. Id 39 is left out on purpose, since a test checks that it has a
        // listener without help from the fixture.
        fw->messenger->registerListener(7);
        fw->messenger->registerListener(18);
        fw->messenger->registerListener(19);
    }
    void TearDown() override {
        // Goes before the base TearDown(), the reverse of SetUp(), so the manager is destroyed
        // while the base fixture still stands.
        delete MCameraManager::Instance();
        InterfaceTest::TearDown();
    }

    PolarCamera* camera() { return cam->GetCurrentCamera(); }
    MVector3 position(int record = 1) {
        float p[3];
        camera()->pose.getPosition(p, record);
        return MVector3(p);
    }
    MVector3 forward() {
        // The third axis of the camera's system points backwards, so forward is its negation.
        // place() builds its matrix by the same rule.
        float b[3];
        camera()->getCoordSystem(nullptr, nullptr, b, 1);
        return -MVector3(b);
    }
    // Puts the camera at a point, looking along dir with a level right axis.
    void place(const MVector3& at, const MVector3& dir) {
        // dir need not be of unit length, but it must not be vertical: its cross product with (0,
        // 1, 0) would be zero and leave no right axis to normalize.
        const MVector3 back = -dir.Normalized();
        MVector3 right = back.Cross(MVector3(0, 1, 0));
        right.Normalize();
        const MVector3 up = right.Cross(back);
        MMath::MMatrix m;
        m.Init(right, up, back, MVector3(0, 0, 0));
        MMath::MQuat q;
        q.FromMatrix(m);
        const Quaternion o(q);
        const float p[3] = {at.x, at.y, at.z};
        camera()->pose.set(p, nullptr, &o, nullptr, 1.0f);
    }
    // One tick of the camera: the interface's advance, then the world's.
    void advance() {
        // The camera goes first, so the events it sends in this step pass through the world's tick
        // before a test polls them.
        cam->Advance();
        tick();
    }
    // The events of that id the last advance generated.
    std::vector<std::vector<int32_t>> events(int id) {
        std::vector<std::vector<int32_t>> out;
        // pollEvent() returns the count and leaves the messages in the collection. They are copied
        // out as three integers each, and the collection is cleared so that the next poll starts
        // from an empty one.
        const int n = fw->messenger->pollEvent(id);
        for (int i = 0; i < n; ++i) {
            const Message* m = fw->messenger->getEventCollection()[i];
            out.push_back({m->parameters[0].getInt(), m->parameters[1].getInt(), m->parameters[2].getInt()});
        }
        fw->messenger->clearResultEvents();
        return out;
    }
    void request(int id, const std::vector<int32_t>& words) { event(id, words); }

    MCameraManager* cam = nullptr;
};

TEST_F(CameraTest, InitStartsAtTheOffsetOrAtThePartysStartPosition) {
    const MVector3 offset(132.16f, 171.25f, 232.32f);
    EXPECT_LT((position() - offset).Length(), 1e-3f);
    EXPECT_FLOAT_EQ(camera()->getNear(), 0.5f);
    EXPECT_FLOAT_EQ(camera()->getFar(), 40000.0f);
    EXPECT_TRUE(camera()->isUpAligned());
    EXPECT_LT(forward().y, 0.0f) << "the start pose looks down at the play plane";

    if (!state->worldDef)
        state->worldDef = new WorldDef();
    StartPosition& s = state->worldDef->startPositions[0];
    s.position[0] = 1000.0f;
    s.position[2] = -500.0f;
    // The angle comes first, then the axis: a quarter turn about y. It swaps the offset's x and z
    // extents and leaves its height at 171.25, so a start pose that ignored the party's
    // orientation would miss the expected point.
    const float turn[4] = {3.1415927f / 2.0f, 0.0f, 1.0f, 0.0f};
    s.orientation.fromAngleAndAxis(turn);
    state->worldDef->numStartPositions = 1;
    state->players[0].startPos = 0;
    cam->Init(0);
    float rotated[3] = {offset.x, offset.y, offset.z};
    s.orientation.rotateVector(rotated);
    EXPECT_LT((position() - MVector3(1000.0f + rotated[0], rotated[1], -500.0f + rotated[2])).Length(),
              1e-2f);
    // The party's turn is applied on top of the default start orientation. A quaternion and its
    // negative are the same rotation, so the check below takes the absolute value of the dot
    // product.
    Quaternion expected = s.orientation;
    expected.mul(Quaternion(0.920171f, -0.259699f, 0.281974f, 0.079581f)).normalize();
    const Quaternion& got = camera()->pose.getOrientation(1);
    EXPECT_NEAR(std::fabs(got.dot(expected)), 1.0f, 1e-4f);

    // The world still has one start position here; the index of -1 alone must bring back the
    // unrotated offset.
    state->players[0].startPos = -1;
    cam->Init(-1);
    EXPECT_LT((position() - offset).Length(), 1e-3f) << "no start position: the bare offset";
}

TEST_F(CameraTest, AspectAndFieldOfViewComeFromTheConfiguration) {
    struct Case {
        int optAspect; // -1: no key
        // The case without a key has to run first, because the later ones leave optAspect in the
        // configuration. 1 gives 16:9 and 2 gives 16:10, while 0 and the unlisted 3 fall back to
        // 4:3.
        float aspect;
    } cases[] = {{-1, 1.3333334f}, {1, 1.7777778f}, {2, 1.6f}, {0, 1.3333334f}, {3, 1.3333334f}};
    for (const Case& c : cases) {
        if (c.optAspect >= 0)
            fw->config->add(CfgVar("optAspect", c.optAspect), true);
        cam->Init(0);
        EXPECT_FLOAT_EQ(camera()->getAspect(), c.aspect) << c.optAspect;
        EXPECT_FLOAT_EQ(MCameraManager::defaultAspect, c.aspect);
    }
    EXPECT_FLOAT_EQ(camera()->getFOV(), 70.0f);
    fw->config->add(CfgVar("fov", 90), true);
    cam->Init(0);
    EXPECT_FLOAT_EQ(cam->GetDefaultFOV(), 90.0f);
    EXPECT_FLOAT_EQ(camera()->getFOV(), 90.0f);
}

TEST_F(CameraTest, TheFieldOfViewEasesBackOneDegreeATick) {
    // From 80, nine ticks of one degree give 71 and the tenth reaches the default of 70.
    cam->SetFOV(80.0f);
    for (int i = 0; i < 9; ++i)
        advance();
    EXPECT_FLOAT_EQ(cam->GetFOV(), 71.0f);
    advance();
    EXPECT_FLOAT_EQ(cam->GetFOV(), 70.0f);
    advance();
    EXPECT_FLOAT_EQ(camera()->getFOV(), 70.0f) << "and stays";
    // The easing works upwards too. A full step from 69.5 would give 70.5, so it has to be cut off
    // at 70.
    cam->SetFOV(69.5f);
    advance();
    EXPECT_FLOAT_EQ(cam->GetFOV(), 70.0f) << "never past the default";
}

TEST_F(CameraTest, AFocusedUnitAllowsTheCloseZoomAndBothDefocusCausesAreReported) {
    const float at[3] = {100.0f, 0.0f, 100.0f};
    Entity* ship = unit(0, {}, at[0], at[2]);
    Entity* other = unit(0, {}, 50.0f, 50.0f);
    tick();
    // A focus on exactly one unit lowers the minimum zoom factor to 0.3. The group of two further
    // down keeps it at 1.0.
    cam->QueueFocus(groupOf({ship}));
    advance();
    EXPECT_TRUE(camera()->isFocused());
    EXPECT_EQ(camera()->getTargetEntity(), ship->getHandle());
    EXPECT_FLOAT_EQ(camera()->minZoomFactor, 0.3f);
    EXPECT_EQ(events(18), (std::vector<std::vector<int32_t>>{{0, 0, 0}}));
    // A pan stops a focus only once the camera has arrived.
    for (int i = 0; i < 20; ++i)
        advance();

    cam->QueuePan(1.0f, 0.0f, 0.0f);
    advance();
    EXPECT_FALSE(camera()->isFocused()) << "a pan defocuses";
    EXPECT_EQ(events(19), (std::vector<std::vector<int32_t>>{{0, 0, 0}})) << "style 0: by the pan";
    // The zoom limit is checked one tick after the defocus, not in the same tick.
    advance();
    EXPECT_FLOAT_EQ(camera()->minZoomFactor, 1.0f);

    cam->QueueFocus(groupOf({ship}));
    advance();
    for (int i = 0; i < 20; ++i)
        advance();
    // Discards any event left from this second focus, so it cannot be counted with the group's
    // event below.
    events(18);
    // The only word is the party. A scripted defocus sets the event's second value to 1, where the
    // pan gave 0.
    request(36, {0});
    advance();
    EXPECT_EQ(events(19), (std::vector<std::vector<int32_t>>{{0, 1, 0}})) << "style 1: by other means";

    cam->QueueFocus(groupOf({ship, other}));
    advance();
    EXPECT_EQ(camera()->getTargetType(), PolarCamera::GROUP);
    EXPECT_FALSE(cam->IsFocusedOnUnit());
    EXPECT_FLOAT_EQ(camera()->minZoomFactor, 1.0f);
    EXPECT_EQ(events(18).size(), 1u);

    cam->DispatchCameraFocused(-1);
    tick();
    EXPECT_TRUE(events(18).empty()) << "a negative style reports nothing";
}

TEST_F(CameraTest, APitchTowardsStraightDownOrUpStopsATenthOfARadianShort) {
    for (float input : {5000.0f, -5000.0f}) {
        cam->Init(0);
        // This tick must come before the rotation is queued: a tick that levels the camera drops
        // the queued rotation, and the pitch would not arrive.
        advance(); // levels the start pose
        cam->QueueRotate(0.0f, input);
        advance();
        const MVector3 f = forward();
        // With a unit forward vector, f.y is the cosine of the angle to straight up and -f.y that
        // to straight down. Rounding can push it slightly past 1, where acos gives no number,
        // hence the clamp. The smaller angle belongs to whichever pole the input drove towards.
        const float down = std::acos(std::max(-1.0f, std::min(1.0f, -f.y)));
        const float up = std::acos(std::max(-1.0f, std::min(1.0f, f.y)));
        EXPECT_NEAR(std::min(down, up), 0.1f, 2e-3f) << input;
    }
}

TEST_F(CameraTest, AFreeCameraZoomsOnlyAwayFromItsLimits) {
    // Normalized this is (0, -0.866, 0.5), so a positive zoom along it loses height and a negative
    // one gains height.
    const MVector3 slope = MVector3(0, -1.7320508f, 1).Normalized(); // 60 degrees down
    struct Case {
        float height;
        float amount;
        bool moves;
    } cases[] = {{25, 5, false},  {25, -50, true},  {300, 5, true},
                 {300, -5, true}, {900, -5, false}, {900, 5, true}};
    for (const Case& c : cases) {
        cam->Init(0);
        place(MVector3(0, c.height, 0), slope);
        cam->QueueZoom(c.amount);
        const MVector3 before = position();
        advance();
        const float moved = (position() - before).Length();
        EXPECT_EQ(moved > 1e-3f, c.moves) << c.height << " " << c.amount;
        if (c.moves) {
            // The sign of the movement along the view must match the sign of the queued amount:
            // positive goes in, negative goes out.
            EXPECT_EQ((position() - before).Dot(slope) > 0.0f, c.amount > 0.0f) << "in along the view";
        }
    }
}

TEST_F(CameraTest, PanIsCappedAndDecaysAndLevellingComesBeforeRotation) {
    // The ten pans add up to a length of about 14142, far above the cap of 200. With nothing more
    // queued, the next tick halves the speed to 100.
    for (int i = 0; i < 10; ++i)
        cam->QueuePan(1000.0f, 1000.0f, 0.0f);
    advance();
    EXPECT_NEAR(cam->GetPanVelocity().Length(), 200.0f, 1e-2f);
    const float speed = cam->GetPanVelocity().Length();
    advance();
    EXPECT_NEAR(cam->GetPanVelocity().Length(), speed / 2.0f, 1e-2f);

    // A rolled camera: its right axis leaves the level.
    const Quaternion start = camera()->pose.getOrientation(1);
    // A roll of 0.3 radians about the camera's own z axis, which is its view axis. That tilts the
    // right axis, and levelling can undo it without changing where the camera looks.
    const float roll[4] = {0.3f, 0.0f, 0.0f, 1.0f};
    Quaternion r;
    r.fromAngleAndAxis(roll);
    Quaternion rolled = start;
    rolled.mul(r);
    const float p[3] = {0, 200, 0};
    camera()->pose.set(p, nullptr, &rolled, nullptr, 1.0f);
    const MVector3 ahead = forward();
    cam->QueueRotate(300.0f, 0.0f);
    advance();
    float right[3];
    camera()->getCoordSystem(right, nullptr, nullptr, 1);
    EXPECT_NEAR(right[1], 0.0f, 1e-5f);
    EXPECT_LT((forward() - ahead).Length(), 1e-4f) << "forward kept, the queued yaw dropped";
}

// The screens switch the pan apart from the camera's control: without it the
// player still turns the camera, but no pan is queued.
TEST_F(CameraTest, ThePanHasASwitchOfItsOwn) {
    EXPECT_TRUE(cam->IsCameraPanEnabled());
    // Posted without data the event switches the pan off, with EventData(1) it switches it on.
    // Nothing happens until ExecuteAll() runs the posted events.
    gEventReactor.postEvent("ENABLE_INGAME_CAMERA_PAN");
    gEventReactor.ExecuteAll();
    EXPECT_FALSE(cam->IsCameraPanEnabled());
    EXPECT_TRUE(cam->IsCameraControlEnabled()) << "the control stays";
    cam->QueuePan(10.0f, 0.0f, 0.0f);
    // The pan is refused when it is queued, not when the tick uses it, so none is waiting when the
    // switch comes back on.
    EXPECT_EQ(cam->GetPanQueue(), MVector3(0, 0, 0));
    gEventReactor.postEvent("ENABLE_INGAME_CAMERA_PAN", EventData(1));
    gEventReactor.ExecuteAll();
    EXPECT_TRUE(cam->IsCameraPanEnabled());
    cam->QueuePan(10.0f, 0.0f, 0.0f);
    EXPECT_GT(cam->GetPanQueue().Length(), 0.0f);
    // the control's switch leaves the pan's alone, and a new play turns it on
    cam->DisableCameraControl();
    EXPECT_TRUE(cam->IsCameraPanEnabled());
    cam->EnableCameraControl();
    cam->EnableCameraPan(false);
    cam->Init(0);
    EXPECT_TRUE(cam->IsCameraPanEnabled());
}

TEST_F(CameraTest, AScriptedCameraIsFollowedUntilItGoes) {
    const float at[3] = {10.0f, 300.0f, 20.0f};
    Entity* eye = spawn("ship", -1, at);
    tick();
    // The words are party, entity index and entity id. Party 1 is not the local one, so the
    // request is ignored.
    request(34, {1, eye->getHandle().getIndex(), eye->getHandle().getId()});
    advance();
    EXPECT_FALSE(cam->IsFollowingScriptedCamera()) << "another party's request";

    request(34, {0, eye->getHandle().getIndex(), eye->getHandle().getId()});
    advance();
    EXPECT_TRUE(cam->IsFollowingScriptedCamera());
    EXPECT_FALSE(cam->IsCameraControlEnabled());
    cam->QueuePan(5.0f, 0.0f, 0.0f);
    advance();
    EXPECT_LT((position() - MVector3(at)).Length(), 1e-3f) << "the entity's pose, not the pan";

    eye->setState(Entity::DEAD);
    tick();
    advance();
    // The entity's death does not give control back. EnableCameraControl() does that, and it also
    // ends the following.
    EXPECT_FALSE(cam->IsCameraControlEnabled());
    cam->EnableCameraControl();
    EXPECT_FALSE(cam->IsFollowingScriptedCamera());

    // No entity has this handle. The request must post a message naming the index and id, and must
    // leave the player's control on.
    request(34, {0, 77, 4242});
    advance();
    bool announced = false;
    for (const std::string& s : posted())
        announced |= s.find("cannot find camera: (77, 4242)") != std::string::npos;
    EXPECT_TRUE(announced);
    EXPECT_TRUE(cam->IsCameraControlEnabled());
}

TEST_F(CameraTest, RequestsForAnotherPartyChangeNothing) {
    Entity* ship = unit(0, {}, 100.0f, 100.0f);
    tick();
    const Handle h = ship->getHandle();
    request(35, {1, h.getIndex(), h.getId()});
    advance();
    EXPECT_FALSE(camera()->isFocused());

    // Both requests arrive before the same advance, the foreign one first. Skipping it must not
    // end the handling of those behind it.
    request(35, {1, h.getIndex(), h.getId()});
    request(35, {0, h.getIndex(), h.getId()});
    advance();
    advance();
    EXPECT_TRUE(camera()->isFocused()) << "the local party's request after another's";
    for (int i = 0; i < 20; ++i)
        advance();

    request(37, {1, h.getIndex(), h.getId()});
    request(36, {1});
    advance();
    EXPECT_TRUE(camera()->isFocused());
    // Same index but another id, so it is a different handle. Request 37 defocuses only when the
    // whole handle matches the focused entity.
    request(37, {0, h.getIndex(), h.getId() + 1});
    advance();
    EXPECT_TRUE(camera()->isFocused()) << "another entity";
    request(37, {0, h.getIndex(), h.getId()});
    advance();
    EXPECT_FALSE(camera()->isFocused());
}

TEST_F(CameraTest, MeasurementsCompleteOrAreReplaced) {
    EXPECT_TRUE(fw->messenger->hasListeners(39)) << "a script's request finds a listener";
    // Event words are integers, so the float limit is stored in a parameter and read back as its
    // integer bits.
    const auto limit = [](float f) {
        Message::Parameter p;
        p.setFloat(f);
        return p.getInt();
    };
    // The words are request id, party, kind of movement and limit. Kind 0 measures panning, 1
    // rotation and 2 zoom, and GetMeasure() takes the same number.
    request(39, {5, 0, 1, limit(1000.0f)});
    request(39, {9, 1, 0, limit(0.0f)});
    advance();
    EXPECT_TRUE(cam->GetMeasure(1).active);
    EXPECT_FALSE(cam->GetMeasure(0).active) << "another party's";
    // There is one measurement for each kind, so request 6 takes the place of 5. The event reports
    // the old one with result 4; a completed one reports 0.
    request(39, {6, 0, 1, limit(0.01f)});
    advance();
    EXPECT_EQ(events(7), (std::vector<std::vector<int32_t>>{{39, 4, 5}}));

    cam->QueueRotate(100.0f, 0.0f);
    advance();
    EXPECT_EQ(events(7), (std::vector<std::vector<int32_t>>{{39, 0, 6}}));
    EXPECT_FALSE(cam->GetMeasure(1).active);

    request(39, {8, 0, 0, limit(1.0f)});
    advance();
    // Stops at the advance that completes the measurement, because events() is meant to see what
    // the last advance generated.
    for (int i = 0; i < 3 && cam->GetMeasure(0).active; ++i) {
        cam->QueuePan(10.0f, 0.0f, 0.0f);
        advance();
    }
    EXPECT_EQ(events(7), (std::vector<std::vector<int32_t>>{{39, 0, 8}}));

    request(39, {-1, 0, 2, limit(0.0f)});
    advance();
    cam->QueueZoom(10.0f);
    advance();
    EXPECT_FALSE(cam->GetMeasure(2).active);
    EXPECT_TRUE(events(7).empty()) << "request -1 is never reported";
}

TEST_F(CameraTest, QuakesShakeByAgeAndDistanceAndTheListenerTakesThePose) {
    const MVector3 at = position();
    const float near[3] = {at.x + 30.0f, at.y, at.z};
    const float far[3] = {at.x + 300.0f, at.y, at.z};
    Entity* a = spawn("quaker", -1, near);
    Entity* b = spawn("quaker", -1, far);
    ASSERT_NE(Quaker::of(a), nullptr);
    Quaker::of(a)->strength = 4.0f;
    Quaker::of(a)->lifetime = 2.0f;
    Quaker::of(a)->radius = 100.0f;
    // Age takes off 0.5 / 2 = 0.25 and distance 30 / 100 = 0.3, so the strength is 0.75 * 0.7 * 4
    // = 2.1. The second quaker is 300 away with a radius of 100 and must add nothing.
    Quaker::of(a)->age = 0.5f;
    Quaker::of(b)->radius = 100.0f;
    state->type800Entities->clear();
    state->type800Entities->add(a->getHandle());
    state->type800Entities->add(b->getHandle());
    advance();
    EXPECT_NEAR(camera()->quakeStrength, (1.0f - 0.25f) * (1.0f - 0.3f) * 4.0f, 1e-4f);

    const float* p = sound->getListenerPos();
    EXPECT_LT((MVector3(p[0], p[1], p[2]) - position()).Length(), 1e-4f);
    const float* f = sound->getListenerForward();
    EXPECT_LT((MVector3(f[0], f[1], f[2]) - forward()).Length(), 1e-5f);
}

TEST_F(CameraTest, AFreeCameraLookingAboveTheHorizonTurnsToTheGroundFirst) {
    place(MVector3(0, 300, 0), MVector3(0, 1, -1));
    cam->QueueZoom(5.0f);
    advance();
    // The target lies 1000 along the view with its height set to the ground. The view is (0,
    // 0.707, -0.707), so from height 300 the way there is (0, -300, -707.1).
    const MVector3 expected = MVector3(0, -300, -707.10675f).Normalized();
    EXPECT_LT((forward() - expected).Length(), 1e-4f) << "towards the ground 1000 ahead";
    EXPECT_LT((position() - MVector3(0, 300, 0)).Length(), 1e-4f);
    advance();
    EXPECT_GT((position() - MVector3(0, 300, 0)).Dot(expected), 0.0f) << "the queued zoom waited a tick";
}

// captureEvent() is a plain function without state of its own, so the ids go to this shared list.
// It outlives a test and has to be cleared before use.
std::vector<int>& sentEvents() {
    static std::vector<int> ids;
    return ids;
}

bool captureEvent(int eventId, const void*, unsigned, int) {
    sentEvents().push_back(eventId);
    return true;
}

TEST_F(CameraTest, CameraEventsGoToEveryMachineInANetworkGame) {
    Entity* ship = unit(0, {}, 100.0f, 100.0f);
    tick();
    // A limit of zero, so the rotation queued below completes the measurement within the single
    // network advance.
    const Message::Parameter limit = [] {
        Message::Parameter p;
        p.setFloat(0.0f);
        return p;
    }();
    request(39, {3, 0, 1, limit.getInt()});
    advance();
    // A network game for one advance: the session stands in as a marker
    // only, and the hook takes what would travel.
    WorldHooks saved = worldHooks();
    worldHooks().sendEvent = captureEvent;
    alignas(8) static char marker[8];
    fw->session = reinterpret_cast<ClientSession*>(marker);
    sentEvents().clear();
    cam->QueueFocus(groupOf({ship}));
    cam->QueueRotate(50.0f, 0.0f);
    // Only the manager advances, not the world: the marker is no real session and must not be used
    // as one. It is reset to null right after, before TearDown() runs.
    cam->Advance();
    fw->session = nullptr;
    worldHooks() = saved;
    // One send for each event, the focus before the finished measurement.
    EXPECT_EQ(sentEvents(), (std::vector<int>{18, 7}));
}

} // namespace
