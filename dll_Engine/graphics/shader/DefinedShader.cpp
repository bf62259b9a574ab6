/*
 * Serves shader lookups from a private copy of the definition's parameters, so values set on one
 * shader leave others made from the same definition alone. The definition itself is shared and
 * read-only. Techniques beyond MAX_TECHNIQUES are dropped, and instance() copies a shader with its
 * present parameter values for another owner.
 */
#include "graphics/shader/DefinedShader.h"

#include "graphics/ITextureManager.h"

#include <cstdio>
#include <cstring>

// parameters is filled through the member def, which must stay declared before it, because d has
// been moved from by then.
DefinedShader::DefinedShader(std::shared_ptr<const ShaderDef> d, GraphicsObject* o)
    : def(std::move(d)), owner(o), parameters(def->parameters) {
    parameterCount = static_cast<int>(parameters.size());
    techniqueCount = 0;
    for (const TechniqueDef& t : def->techniques) {
        if (techniqueCount >= MAX_TECHNIQUES)
            break;
        snprintf(techniques[techniqueCount++].name, TechniqueDesc::NAME_SIZE, "%s", t.name.c_str());
    }
}

DefinedShader::DefinedShader(const DefinedShader& o)
    : IShader(), def(o.def), owner(o.owner), parameters(o.parameters) {
    parameterCount = o.parameterCount;
    techniqueCount = o.techniqueCount;
    memcpy(techniques, o.techniques, sizeof techniques);
    currentTechnique = o.currentTechnique;
}

Parameter* DefinedShader::getParameter(const char* name) {
    for (Parameter& p : parameters)
        if (name && strcmp(p.name, name) == 0)
            return &p;
    return nullptr;
}

Parameter* DefinedShader::getParameter(int index) {
    return index >= 0 && index < parameterCount ? &parameters[index] : nullptr;
}

void DefinedShader::listParameters(int type, std::list<Parameter*>& out) {
    for (Parameter& p : parameters)
        if (p.type == type)
            out.push_back(&p);
}

IShader* DefinedShader::instance(GraphicsObject* o) {
    DefinedShader* s = new DefinedShader(*this);
    s->owner = o;
    return s;
}

void DefinedShader::setTexture(Parameter* p, ResourceHandle<ITexture> texture) {
    if (p)
        p->setTexture(texture);
}

void DefinedShader::loadTexture(Parameter* p, const char* name, float) {
    // Without a texture manager the parameter keeps the texture it has.
    if (p && ITextureManager::manager)
        p->setTexture(ITextureManager::manager->load(name, false, false));
}
