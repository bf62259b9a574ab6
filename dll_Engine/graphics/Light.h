#pragma once

// One light as the scene hands it to the renderer (colours red, green, blue,
// alpha; position and direction with w).
struct Light {
    float ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float direction[4] = {0.0f, 0.0f, -1.0f, 1.0f};
    float spotSoftness = 0.0f;
    float spotAngle = 180.0f;
    float constantAttenuation = 1.0f;
    float linearAttenuation = 0.0f;
    float quadraticAttenuation = 0.0f;
    bool castsShadows = false;
    float shadowMapNear = 1.0f;
    float shadowMapFar = 5000.0f;
};
