/*
 * Swaps the shaders on an entity's graphics objects until the effect is shut down. create reads
 * the shader's name into a prototype; clone builds one shader per shaded object, puts it on and
 * records the index, the old shader and the new one in savedShaders. shutDown and the destructor
 * both go through restore, which undoes the swap from that list and empties it, so a second call
 * finds nothing to do.
 */
#include "effects/ReplaceShader.h"

#include "foundation/File.h"
#include "foundation/TextCut.h"
#include "graphics/GraphicsObject.h"
#include "graphics/IShader.h"
#include "graphics/IShaderManager.h"
#include "graphics/body/Body.h"
#include "world/Entity.h"

#include <cstdio>

void* ReplaceShader::create(void* file) {
    ReplaceShader* r = new ReplaceShader;
    if (File* f = static_cast<File*>(file)) {
        const char* line = f->getLine(false);
        char first[NAME_SIZE] = "", second[NAME_SIZE] = "";
        // The width 99 leaves room for the terminator. A closing brace or a one-word line is
        // handed back for the next reader.
        if (line && std::sscanf(line, "%99s %99s", first, second) == 2 && first[0] != '}')
            TextCut::copy(r->shaderName, sizeof r->shaderName, second);
        else if (line)
            f->ungetLine();
    }
    return static_cast<Effect*>(r);
}

ReplaceShader::~ReplaceShader() {
    restore();
}

Effect* ReplaceShader::clone(Entity* entity, const CarriedParams*) {
    ReplaceShader* c = new ReplaceShader;
    TextCut::copy(c->shaderName, sizeof c->shaderName, shaderName);
    Body* body = entity ? entity->getBody() : nullptr;
    if (!body || !IShaderManager::manager)
        return c;
    for (int i = 0; i < body->getNumGraphObjs(); ++i) {
        GraphicsObject* o = body->getGraphicsObject(i);
        if (!o || !o->shader())
            continue;
        IShader* s = IShaderManager::manager->createShader(shaderName, o);
        if (!s)
            continue;
        c->savedShaders.push_back({i, o->shader(), s});
        o->setShader(s);
    }
    c->owner = entity;
    return c;
}

void ReplaceShader::shutDown() {
    if (state == FINISHED)
        return;
    restore();
    state = FINISHED;
}

// The body goes after its effects, so its objects are still there.
void ReplaceShader::restore() {
    Body* body = owner ? owner->getBody() : nullptr;
    for (const Saved& s : savedShaders) {
        GraphicsObject* o = body ? body->getGraphicsObject(s.index) : nullptr;
        // An object given another shader since then keeps it; the replacement is deleted either
        // way.
        if (o && o->shader() == s.replacement)
            o->setShader(s.shader);
        delete s.replacement;
    }
    savedShaders.clear();
}
