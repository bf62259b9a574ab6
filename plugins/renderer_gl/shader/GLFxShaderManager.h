#pragma once

#include "GLFxShader.h"
#include "graphics/shader/DefinedShaderManager.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The GL renderer's shader manager: it parses shader files through the
// engine's manager and builds each definition's techniques once, in the GL
// context current when the first shader of the file is made.
//
// Fixed-function passes need nothing built. Compiled programs in the "glsl"
// language are compiled and linked with GL's shader compiler (a "FILE"
// program is read from its file, under its name or in the shader folder).
// Any other language, "ASM" programs and programs that fail to compile or
// link make their technique unusable; the reason goes to the shader log and
// the shader draws with its next usable technique. A definition with
// techniques of which none is usable gives no shader.
class GLFxShaderManager : public DefinedShaderManager {
public:
    GLFxShaderManager() = default;
    // Deletes the programs; the context they were made in must be current.
    ~GLFxShaderManager() override;

protected:
    IShader* makeShader(std::shared_ptr<const ShaderDef> def, GraphicsObject* owner) override;

private:
    std::shared_ptr<const std::vector<GLFxTechnique>> build(const ShaderDef& def);
    // 0 with the reason when the pass cannot be built.
    bool buildPass(const PassDef& pass, unsigned& program, std::string& reason);
    unsigned compile(const ProgramDef& p, std::string& reason);

    std::map<const ShaderDef*, std::shared_ptr<const std::vector<GLFxTechnique>>> builtDefs;
    std::map<std::string, unsigned> shaders;  // compiled stages by program id
    std::map<std::string, unsigned> programs; // linked programs by their two ids
};
