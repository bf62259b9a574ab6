/*
 * Finds a shader's techniques by name and moves its parameters on with time. update gathers the
 * frame time and the system clock, and animate applies them in index order, a parameter's kind
 * deciding what changes. Results carry over from frame to frame, so a second update in one frame
 * adds its steps again.
 */
#include "graphics/IShader.h"

#include "framework/Framework.h"
#include "drivers/ISystem.h"
#include "graphics/IRenderer.h"
#include "graphics/shader/Parameter.h"

#include <cmath>
#include <cstring>

IShader::IShader() {
    memset(techniques, 0, sizeof techniques);
}

IShader::~IShader() = default;

TechniqueDesc* IShader::getTechniqueDesc(const char* name) {
    // Both bounds are needed: techniqueCount is a public field and could be set beyond the array.
    for (int i = 0; name && i < techniqueCount && i < MAX_TECHNIQUES; ++i)
        if (strcmp(techniques[i].name, name) == 0)
            return &techniques[i];
    return nullptr;
}

void IShader::setTechnique(const char* name) {
    TechniqueDesc* t = getTechniqueDesc(name);
    currentTechnique = t ? static_cast<int>(t - techniques) : 0;
}

void IShader::update() {
    float frameTime = 0.0f;
    if (Framework::framework && Framework::framework->renderer)
        frameTime = Framework::framework->renderer->getFrameTime();
    float systemTime = ISystem::instance() ? static_cast<float>(ISystem::instance()->getTime()) : 0.0f;
    animate(frameTime, systemTime);
}

void IShader::animate(float t, float now) {
    for (int i = 0; i < parameterCount; ++i) {
        Parameter* p = getParameter(i);
        if (!p)
            continue;
        // A reference to a lower index reads this frame's result, one to a higher index last
        // frame's, so the order of the parameters matters.
        Parameter* r = getParameter(p->refIndex);
        float* res = p->result;
        switch (p->kind) {
        case 0:
            break;
        case 1:
            if (r)
                for (int j = 0; j < 4; ++j)
                    res[j] += p->value[j] * r->result[j];
            break;
        case 2:
            if (r)
                for (int j = 0; j < 4; ++j)
                    res[j] += p->value[j] + r->result[j];
            break;
        case 4: {
            // A value of 2 at a frame time of 0.05 adds 0.01: the drift per second is a tenth of
            // the value.
            float s = t * 0.1f;
            for (int j = 0; j < 4; ++j)
                res[j] += s * p->value[j];
            break;
        }
        case 5:
            res[0] = res[1] = res[2] = res[3] = now;
            break;
        case 6:
            res[0] = res[1] = res[2] = res[3] = std::sin(p->value[0]);
            break;
        case 7: {
            float x = res[0] + t;
            res[0] = res[1] = res[2] = res[3] = x + (x - std::fabs(x));
            break;
        }
        case 9: {
            float x = res[0];
            // Swings about 1: 0.99 with a step of 0.02 becomes 1.01, then 0.99 again. A negative x
            // stays put.
            if (x >= 0.0f && x < 1.0f)
                x += t;
            else if (x >= 1.0f)
                x -= t;
            res[0] = res[1] = res[2] = res[3] = x;
            break;
        }
        default: // 3, 8 and above 9
            for (int j = 0; j < 4; ++j)
                p->value[j] = res[j];
            break;
        }
    }
}
