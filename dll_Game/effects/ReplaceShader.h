#pragma once

#include "graphics/Effect.h"

#include <cstdint>
#include <vector>

class IShader;

// Puts a shader of its own on every shaded graphics object of the entity's
// body while it runs and gives each object its own shader back when stopped.
class ReplaceShader : public Effect {
public:
    enum { NAME_SIZE = 100 };

    // The create function registered under "ReplaceShader": one line, the
    // second word the shader's name.
    static void* create(void* file);

    ReplaceShader() = default;
    ~ReplaceShader() override;

    Effect* clone(Entity* entity, const CarriedParams* params) override;
    void shutDown() override;
    // Never drawn itself.
    void isVisible(const float*) override { drawn = false; }

    struct Saved {
        int32_t index;
        // The object's own shader, put back on stop.
        IShader* shader;
        // The instance this effect put on in its place (owned).
        IShader* replacement;
    };
    std::vector<Saved> savedShaders;
    char shaderName[NAME_SIZE] = {};

private:
    void restore();
};
