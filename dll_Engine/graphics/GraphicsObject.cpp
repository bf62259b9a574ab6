#include "graphics/GraphicsObject.h"

#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "framework/ISystem.h"
#include "graphics/AnimationController.h"
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const int ERROR_ICON = 16;

std::string firstWord(const char* line) {
    LineTokens words(line, File::LINE_SIZE);
    const char* w = words.next();
    return w ? w : "";
}

// Six numbers: the minimum, then the maximum corner.
void readBox(const char* line, Bounds& b) {
    LineTokens words(line, File::LINE_SIZE);
    float v[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
        if (const char* w = words.next())
            v[i] = (float)std::strtod(w, nullptr);
    for (int i = 0; i < 3; ++i) {
        b.min[i] = v[i];
        b.max[i] = v[3 + i];
    }
    b.updateSphere();
}

} // namespace

GraphicsObject::GraphicsObject() {
    name[0] = 0;
}

GraphicsObject::~GraphicsObject() {
    delete animCtrl;
}

GraphicsObject* GraphicsObject::create() {
    return new GraphicsObject();
}

GraphicsObject* GraphicsObject::create(File* bodyFile, Body* body) {
    const char* line = bodyFile ? bodyFile->getLine() : nullptr;
    if (!line)
        return nullptr;
    const std::string path = firstWord(line);
    if (!(line = bodyFile->getLine()))
        return nullptr;
    const int count = std::atoi(line);
    int ids[MAX_BONES] = {0, 0, 0, 0};
    // Every id line is read to stay in step; more than MAX_BONES ids are cut.
    for (int i = 0; i < count; ++i) {
        if (!(line = bodyFile->getLine()))
            return nullptr;
        if (i < MAX_BONES)
            ids[i] = std::atoi(line);
    }
    File gobj;
    if (!gobj.open(path.c_str(), File::READ, File::TEXT)) {
        char text[File::MAX_NAME + 40];
        std::snprintf(text, sizeof text, "Cannot open file : %s\n", path.c_str());
        ISystem::showMsgBox(text, "Error", ERROR_ICON);
        return nullptr;
    }
    GraphicsObject* object = new GraphicsObject();
    object->body = body;
    object->numBones = count < 0 ? 0 : (count > MAX_BONES ? MAX_BONES : count);
    std::memcpy(object->boneIds, ids, sizeof ids);
    object->loadHeader(gobj);
    return object;
}

bool GraphicsObject::loadHeader(File& file) {
    const char* line = file.getLine();
    if (!line)
        return false;
    LineTokens head(line, File::LINE_SIZE);
    head.next();
    const char* v = head.next();
    version = v ? std::atoi(v) : 0;
    if (version != 10 && version != 11) {
        ISystem::showMsgBox("Wrong version of GOBJ file", "GOBJ loading error", ERROR_ICON);
        return false;
    }
    if (!(line = file.getLine()))
        return false;
    std::snprintf(name, sizeof name, "%s", firstWord(line).c_str());
    // Version 10 gives the box after the geometry, texture and shader lines.
    const int skip = version == 10 ? 3 : 0;
    for (int i = 0; i < skip; ++i)
        if (!file.getLine())
            return false;
    if (!(line = file.getLine()))
        return false;
    readBox(line, maxBounds);
    if (body && std::strstr(body->getFolder(), "characters")) {
        if (const Bone* root = body->getBone(0)) {
            float p[3];
            root->getRelInitialTransform(p, nullptr, nullptr);
            for (int i = 0; i < 3; ++i) {
                maxBounds.min[i] -= p[i];
                maxBounds.max[i] -= p[i];
            }
            maxBounds.updateSphere();
        }
    }
    bounds = maxBounds;
    if (std::strstr(name, "no_render"))
        drawable = false;
    return true;
}

GraphicsObject* GraphicsObject::clone(Body* other) const {
    GraphicsObject* copy = new GraphicsObject(*this);
    copy->body = other;
    copy->animCtrl = animCtrl ? new AnimationController(*animCtrl) : nullptr;
    return copy;
}

void GraphicsObject::update() {
    bounds = maxBounds;
}

Bone* GraphicsObject::getBone(int i) const {
    return body && i >= 0 && i < numBones ? body->getBone(boneIds[i]) : nullptr;
}
