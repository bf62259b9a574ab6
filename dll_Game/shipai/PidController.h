#pragma once

#include <cstdint>

// A proportional-integral-derivative controller over the last ten samples.
// A plain value: the window is a fixed ring and the integral a running sum,
// so feeding it every tick allocates nothing.
class PidController {
public:
    enum { WINDOW = 10 };
    // Characters a saveText buffer must hold.
    static constexpr int TEXT_SIZE = 300;

    PidController() = default;
    PidController(float p, float i, float d) : kP(p), kI(i), kD(d) {}

    // Empties the window; the gains stay.
    void reset();
    void addSample(float value, float timeStep);
    float derivative() const;
    float output() const;

    // The window as bit patterns ("newest previous count integral", then
    // the ten values and the ten time steps); the gains are not part of it.
    void saveText(char* out, int size) const;
    // Reads what saveText wrote; false (and no change) when the text is
    // short or its indices and count are out of range.
    bool readText(const char* text);

    float kP = 0.0f, kI = 0.0f, kD = 0.0f;
    float values[WINDOW] = {};
    float timeSteps[WINDOW] = {};
    int32_t newest = -1;
    int32_t previous = -1;
    int32_t count = 0;
    float integral = 0.0f;
};
