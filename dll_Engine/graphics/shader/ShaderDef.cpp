/*
 * Looks up parameters by name and sets the starting values of texture stages and passes, so that
 * one PassDef can be filled again and again.
 */
#include "graphics/shader/ShaderDef.h"

int ShaderDef::findParameter(const std::string& n) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (n == parameters[i].name)
            return static_cast<int>(i);
    return -1;
}

// The codes are 16 for the default source, 19 for the previous stage, and 48 for the plain colour
// operand.
TexEnvState::TexEnvState() {
    rgb.source0 = rgb.source1 = rgb.source2 = 16;
    rgb.operand0 = rgb.operand1 = rgb.operand2 = 48;
    alpha.source0 = alpha.source1 = alpha.source2 = 19;
    alpha.operand0 = 48;
}

void PassDef::reset() {
    name.clear();
    // This empties the list of set states; the values stay until set again.
    renderState.clear();
    streamMapCount = 0;
    textureCount = 0;
    texEnvCount = 0;
    vertexProgram = ProgramDef();
    fragmentProgram = ProgramDef();
    texMatrices.clear();
    texGens.clear();
    annotations.clear();
    for (TextureDef& t : textures)
        t = TextureDef();
}
