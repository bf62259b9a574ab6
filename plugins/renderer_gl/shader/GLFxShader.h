#pragma once

#include "graphics/shader/DefinedShader.h"

#include <memory>
#include <string>
#include <vector>

// What the GL renderer made of one technique: whether it can be drawn, why
// not, and the linked program of each pass (0 for a fixed-function pass).
struct GLFxTechnique {
    bool usable = false;
    std::string reason;
    std::vector<unsigned> programs;
};

// A shader of the GL renderer. Drawing with it runs, for each pass of the
// technique in use, beginPass, the drawing, then endPass; beginPass sets the
// pass's render states, program and uniforms, textures, texture
// environments, coordinate generation and texture matrices, and endPass puts
// the GL state back as it was.
//
// The technique in use is currentTechnique when the renderer could build it,
// else the next one it could (wrapping round); with none, nothing is drawn.
class GLFxShader : public DefinedShader {
public:
    GLFxShader(std::shared_ptr<const ShaderDef> def, GraphicsObject* owner,
               std::shared_ptr<const std::vector<GLFxTechnique>> techniques);

    IShader* instance(GraphicsObject* owner) override;

    // The technique drawn, -1 when none can be.
    int activeTechnique() const;
    int getPassCount() const;
    // The definition of a pass of the technique drawn, null when there is none.
    const PassDef* getPass(int pass) const;
    // False, changing nothing, when there is no such pass.
    bool beginPass(int pass);
    void endPass();

private:
    void applyRenderState(const RenderState& rs);
    void applyProgram(unsigned program, const PassDef& pass);
    void applyTexture(const TextureDef& t, unsigned program);
    void applyTexEnv(const TexEnvState& e);
    void applyTexGen(const TexGenState& g);
    void applyTexMatrix(const TexMatTransform& m);
    bool selectUnit(int unit);

    std::shared_ptr<const std::vector<GLFxTechnique>> built;
    std::vector<int> pushedMatrices;
    bool inPass = false;
};
