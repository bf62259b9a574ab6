#pragma once

#include "graphics/IShader.h"
#include "graphics/shader/Parameter.h"

// A shader with one texture parameter (index 0) and a technique to pick,
// for code that only reads a shader's texture and technique.
class StubShader : public IShader {
public:
    explicit StubShader(int technique = 0) : texture(PT_TEXTURE, 1) {
        parameterCount = 1;
        techniqueCount = 2;
        currentTechnique = technique;
    }
    Parameter* getParameter(const char*) override { return &texture; }
    Parameter* getParameter(int index) override { return index == 0 ? &texture : nullptr; }
    void listParameters(int, std::list<Parameter*>&) override {}
    IShader* instance(GraphicsObject*) override { return nullptr; }
    void setTexture(Parameter* p, ResourceHandle<ITexture> t) override { p->setTexture(t); }
    void loadTexture(Parameter*, const char*, float) override {}

    Parameter texture;
};
