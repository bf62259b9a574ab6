#pragma once

#include "foundation/math/Quaternion.h"

class Entity;

// A camera on a stick: azimuth, polar angle from +Y and distance around an
// entity's interpolated position. Switching to another entity eases the
// followed point over a duration, fast first.
class StickCamera {
public:
    static constexpr float PI = 3.1415927f;

    // The first value is not used.
    StickCamera(float unused, const Entity* target, float azimuth, float polar, float distance);
    ~StickCamera();

    // Polar angles outside (0, pi) and distances that are not positive are
    // ignored; the azimuth is always taken.
    void set(float azimuth, float polar, float distance);
    void get(float* azimuth, float* polar, float* distance) const;
    // A negative duration switches at once; otherwise a transition starts.
    void attachTo(const Entity* entity, float duration);
    void update(float dt);
    void getTargetPosition(float* out) const;
    void getTransformation(float* position, Quaternion* orientation) const;

    // Moves the followed point from one entity to the next.
    struct Tracker {
        int transitioning;
        const Entity* current;
        float start[3];
        float eased[3];
        const Entity* next;
        float duration;
        float elapsed;
    };
    const Tracker* getTracker() const { return tracker; }

private:
    StickCamera(const StickCamera&) = delete;
    StickCamera& operator=(const StickCamera&) = delete;

    float azimuth;
    float polar;
    float distance;
    Tracker* tracker;
};
