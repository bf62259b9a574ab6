#pragma once

#include "graphics/IShaderManager.h"
#include "graphics/shader/ShaderDef.h"

#include <map>
#include <memory>
#include <string>

class DefinedShader;

// A shader manager that parses each shader file once and makes shaders from
// the kept definitions. A shader name is a file name; one without an
// extension that names no file gets ".shader"; "none" and "" name no shader. A file that fails to parse is
// remembered as failed, so its messages come once. Renderers derive from it
// and make their own shader class in makeShader.
class DefinedShaderManager : public IShaderManager {
public:
    IShader* createShader(const char* name, GraphicsObject* owner) override;

    // The definition of a shader name, parsed on first use; null when the
    // file is missing or does not parse.
    std::shared_ptr<const ShaderDef> getDef(const char* name);

protected:
    // A new shader for the definition; null when the renderer cannot use it.
    virtual IShader* makeShader(std::shared_ptr<const ShaderDef> def, GraphicsObject* owner);

private:
    std::map<std::string, std::shared_ptr<const ShaderDef>> defs;
};
