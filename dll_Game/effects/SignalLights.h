#pragma once

#include "foundation/TRecycled.h"
#include "graphics/Effect.h"

#include <cstdint>

class IShader;
class Ship;
struct SignalLightTag;

// The small blinking lights at a ship's signal-light tags, hidden where
// they would be noise and faded in and out as the camera comes and goes.
class SignalLights : public TRecycled<SignalLights, Effect> {
public:
    enum { NAME_SIZE = 64, IMAGES = 8 };
    static constexpr const char* TEXTURE = "../data/resources/textures/signal_lights.dds";

    static const char* getClassName() { return "Physics.SignalLights"; }
    // The create function registered under "SignalLights"; it reads nothing.
    static void* create(void* file);

    SignalLights() = default;
    ~SignalLights() override;

    Effect* clone(Entity* entity, const CarriedParams* params) override;
    void shutDown() override { state = FINISHED; }
    void draw(Camera* camera, ParticleMesh* mesh) override;
    void isVisible(const float* cameraPosition) override;

    // A light's blinking opacity at the ship's growth time (seconds).
    static float blink(const SignalLightTag& light, float growthTime);
    // The factor every light is faded by now; may set forceHidden.
    float globalFade();

    IShader* shader = nullptr;
    char name[NAME_SIZE] = {};
    Ship* ship = nullptr;
    bool wasVisible = false;
    int32_t visibleSinceTick = 0;
    int32_t fadeStartTick = 0;
    bool fading = false;
    bool forceHidden = false;
    bool far = false;

private:
    bool owner = false;
};
