/*
 * Turns a ring of timed samples into a control output. addSample advances the ring and keeps
 * integral in step with it, derivative compares the two latest slots, and output weighs both with
 * the latest value. saveText and readText carry that state as bit patterns, so a restored
 * controller continues with exactly the same sums.
 */
#include "shipai/PidController.h"

#include "shipai/FlightModels.h"
#include "foundation/FloatBits.h"

#include <cstdio>

void PidController::reset() {
    newest = previous = -1;
    count = 0;
    integral = 0.0f;
    for (int i = 0; i < WINDOW; ++i)
        values[i] = timeSteps[i] = 0.0f;
}

void PidController::addSample(float value, float timeStep) {
    previous = newest;
    newest = (newest + 1) % WINDOW;
    // In a full ring the slot about to be overwritten holds the oldest sample, so its share leaves
    // the integral first.
    if (count == WINDOW)
        integral -= values[newest] * timeSteps[newest];
    values[newest] = value;
    timeSteps[newest] = timeStep;
    integral += value * timeStep;
    if (count < WINDOW)
        ++count;
}

float PidController::derivative() const {
    if (count < 2)
        return 0.0f;
    const float step = timeSteps[newest];
    // A step of 0.001 or less is not divided by; a large fixed slope is returned instead.
    if (step > 0.001f)
        return (values[newest] - values[previous]) / step;
    return 999999.0f;
}

float PidController::output() const {
    const float e = count < 1 ? 0.0f : values[newest];
    return kD * derivative() + kI * integral + kP * e;
}

void PidController::saveText(char* out, int size) const {
    int n = std::snprintf(out, size, "%d %d %d %d", newest, previous, count, FloatBits::signedOf(integral));
    for (int i = 0; i < WINDOW && n >= 0 && n < size; ++i)
        n += std::snprintf(out + n, size - n, " %d", FloatBits::signedOf(values[i]));
    for (int i = 0; i < WINDOW && n >= 0 && n < size; ++i)
        n += std::snprintf(out + n, size - n, " %d", FloatBits::signedOf(timeSteps[i]));
}

bool PidController::readText(const char* text) {
    float words[4 + 2 * WINDOW];
    if (readFloatBits(words, 4 + 2 * WINDOW, text) != 4 + 2 * WINDOW)
        return false;
    const int32_t n = FloatBits::signedOf(words[0]), p = FloatBits::signedOf(words[1]),
                  c = FloatBits::signedOf(words[2]);
    // Checks that the indices fit the count: one sample needs newest set and previous at -1, two
    // or more need both. Nothing is assigned before this passes.
    if (n < -1 || n >= WINDOW || p < -1 || p >= WINDOW || c < 0 || c > WINDOW || (c > 0) != (n >= 0) ||
        (c > 1) != (p >= 0))
        return false;
    newest = n;
    previous = p;
    count = c;
    integral = words[3];
    for (int i = 0; i < WINDOW; ++i) {
        values[i] = words[4 + i];
        timeSteps[i] = words[4 + WINDOW + i];
    }
    return true;
}
