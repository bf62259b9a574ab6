#pragma once

#include "foundation/Handle.h"
#include "foundation/math/MVector3.h"
#include "world/Group.h"

class Messenger;
class PolarCamera;
class Quaternion;

// The battle screen's camera. The player's input never moves the camera
// directly: the game-frame input and the Lua screens queue rotations, pans,
// zooms and focus targets, and Advance applies them once a simulation tick,
// with the field-of-view easing, the quake shake, a scripted camera to
// follow, the play-area clip and the sound listener. Trigger scripts steer
// it through the interface requests of the messenger, honoured only when
// they name the local party.
//
// Three states of control: the player's (the default), the script's
// (DisableCameraControl: queued input is dropped every tick), and following
// a camera entity a script chose (left by EnableCameraControl).
//
// Main thread only, inside the tick. The manager lives until the module
// unloads; its camera is released at the game's shutdown (Release), before
// the framework's pools go.
class MCameraManager {
public:
    // One camera-movement measurement asked for by a trigger script.
    struct CameraTravel {
        bool active = false;
        int requestId = -1;
        float progress = 0.0f;
        float limit = 0.0f;
    };
    enum { MEASURE_PAN = 0, MEASURE_ROTATION = 1, MEASURE_ZOOM = 2, NUM_MEASURES = 3 };

    // The one camera manager, created on first use and kept.
    static MCameraManager* Instance();
    // The controller if one exists; never makes one.
    static MCameraManager* Existing() { return existing; }
    ~MCameraManager();
    MCameraManager(const MCameraManager&) = delete;
    MCameraManager& operator=(const MCameraManager&) = delete;

    // The aspect ratio chosen by "optAspect" at the last Init.
    static float defaultAspect;

    // A new camera for that player (below 0: the local party).
    void Init(int player);
    // One tick; nothing without a camera.
    void Advance();
    // Deletes the camera; Init makes the next one.
    void Release();

    void QueueRotate(float yaw, float pitch);
    void QueueZoom(float amount);
    void QueuePan(float dx, float dy, float);
    // The camera turns to the group's units at the next tick.
    void QueueFocus(const Group& group);
    // Reached by the debug console; has no effect.
    void Focus(const Group&) {}

    void EnableCameraControl() {
        controlEnabled = 1;
        followingScripted = 0;
    }
    void DisableCameraControl() { controlEnabled = 0; }
    bool IsCameraControlEnabled() const { return controlEnabled != 0; }
    // The pan has a switch of its own: a script may hold the view's place
    // while the player still turns and zooms it ("ENABLE_INGAME_CAMERA_PAN",
    // no argument switches it off). Every play starts with it on.
    void EnableCameraPan(bool on) { panEnabled = on ? 1 : 0; }
    bool IsCameraPanEnabled() const { return panEnabled != 0; }

    void SetFOV(float fov);
    void DefaultFOV() { SetFOV(defaultFov); }
    void SetAspect(float aspect);
    void DefaultAspect() { SetAspect(defaultAspect); }
    float GetFOV() const { return fieldOfView; }
    float GetDefaultFOV() const { return defaultFov; }

    PolarCamera* GetCurrentCamera() const { return currentCamera; }
    // Event 18 with that style for the local party; nothing below 0.
    void DispatchCameraFocused(int style);
    // The script requests of this tick; called by Advance.
    void HandleMessages();

    // ---- read by tests and the debug overlays ----
    const CameraTravel& GetMeasure(int mode) const { return travelMeasures[mode]; }
    const Group& GetQueuedFocus() const { return focusGroup; }
    // The queued (yaw, pitch, zoom) and pan of this tick.
    const MMath::MVector3& GetRotateZoomQueue() const { return rotateZoomQueue; }
    const MMath::MVector3& GetPanQueue() const { return panQueue; }
    const MMath::MVector3& GetPanVelocity() const { return panVelocity; }
    bool IsFocusedOnUnit() const { return focusedOnUnit != 0; }
    bool IsFollowingScriptedCamera() const { return followingScripted != 0; }

private:
    MCameraManager();
    static MCameraManager* existing;

    // Listens on the framework's messenger of now, once per messenger.
    void listen();
    void unlisten();
    // The local party: the info collector's.
    static int localParty();
    // yaw and pitch inputs, about a point that far ahead.
    void Rotate(float yaw, float pitch, float pivotDistance);
    // The displacement of a free camera; a focused one zooms itself.
    MMath::MVector3 Zoom(float amount, float viewDistance, const MMath::MVector3& direction);
    // Event 7 of a measurement with that status.
    static void reportMeasure(int requestId, int status);
    void applyShake();
    void followScriptedCamera();
    void updateListener();
    void finishMeasures();
    // The start position moved to frame the party's ships in that view.
    void frameFleet(int player, const Quaternion& orientation, float* at) const;

    CameraTravel travelMeasures[NUM_MEASURES];
    Group focusGroup;
    PolarCamera* currentCamera = nullptr;
    Handle scriptedCamera;
    int followingScripted = 0;
    int controlEnabled = 0;
    int panEnabled = 1;
    int focusedOnUnit = 0;
    MMath::MVector3 rotateZoomQueue;
    MMath::MVector3 panVelocity;
    MMath::MVector3 panQueue;
    float zoomSpeed = 0.0f;
    float fieldOfView = 70.0f;
    float defaultFov = 70.0f;

    Messenger* listenedOn = nullptr;
};
