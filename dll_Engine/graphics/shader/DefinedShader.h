#pragma once

#include "graphics/IShader.h"
#include "graphics/shader/ShaderDef.h"

#include <memory>
#include <vector>

// A shader that holds its definition and its own copy of the definition's
// parameters, without drawing anything: the shader of a renderer without a
// GL context, and the base of the GL renderer's shader.
class DefinedShader : public IShader {
public:
    DefinedShader(std::shared_ptr<const ShaderDef> def, GraphicsObject* owner);
    DefinedShader(const DefinedShader& other);
    DefinedShader& operator=(const DefinedShader&) = delete;

    Parameter* getParameter(const char* name) override;
    Parameter* getParameter(int index) override;
    void listParameters(int type, std::list<Parameter*>& out) override;
    IShader* instance(GraphicsObject* owner) override;
    void setTexture(Parameter* parameter, ResourceHandle<ITexture> texture) override;
    void loadTexture(Parameter* parameter, const char* name, float hint) override;

    const ShaderDef& getDef() const { return *def; }
    GraphicsObject* getOwner() const { return owner; }

protected:
    std::shared_ptr<const ShaderDef> def;
    GraphicsObject* owner;
    std::vector<Parameter> parameters;
};
