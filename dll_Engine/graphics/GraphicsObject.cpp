/*
 * Builds drawable objects from ".gobj" text and ties together their geometry, levels of detail,
 * texture, shader and mesh animation. Loading runs in file order: a version reader fills names,
 * bounds and material, then geometry, levels and texture are fetched, then the shader is made and
 * fed, and last the animation controller gets the rest of the file. Geometry and the version 10
 * texture are shared through their managers, so each load or clone here takes one share and the
 * destructor gives it back; the two sides must stay in balance.
 */
#include "graphics/GraphicsObject.h"

#include "foundation/TextCut.h"
#include "foundation/File.h"
#include "platform/FileEntry.h"
#include "foundation/FileServer.h"
#include "foundation/LineTokens.h"
#include "drivers/ISystem.h"
#include "foundation/Timer.h"
#include "graphics/AnimationController.h"
#include "graphics/GeomDataManager.h"
#include "graphics/IShader.h"
#include "graphics/IShaderManager.h"
#include "graphics/ITextureManager.h"
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"
#include "graphics/shader/Annotation.h"
#include "graphics/shader/Parameter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>

// totalLoadTime grows only in the create that reads a body's configuration, and it spans the whole
// load, so it already includes the geometry and texture times of that object.
float GraphicsObject::geometryLoadTime = 0.0f;
float GraphicsObject::textureLoadTime = 0.0f;
float GraphicsObject::totalLoadTime = 0.0f;

namespace {

const int ERROR_ICON = 16;
const int PATH_SIZE = File::LINE_SIZE;
// Texture kinds of shader parameters.
const int TEX_BASE = 2;
const int TEX_BUMP = 6;
const int TEX_LOOKUP = 7;

// The first word of the next line into out; false at the end of the file.
bool readWord(File& file, char* out) {
    const char* line = file.getLine();
    if (!line)
        return false;
    LineTokens words(line, File::LINE_SIZE);
    const char* w = words.next();
    // The buffer behind out must hold PATH_SIZE characters. A blank line gives an empty word and
    // still counts as read.
    std::snprintf(out, PATH_SIZE, "%s", w ? w : "");
    return true;
}

// Up to n numbers of the next line; missing ones stay as they are.
bool readFloats(File& file, float* out, int n) {
    const char* line = file.getLine();
    if (!line)
        return false;
    LineTokens words(line, File::LINE_SIZE);
    for (int i = 0; i < n; ++i)
        if (const char* w = words.next())
            out[i] = (float)std::strtod(w, nullptr);
    return true;
}

// Six numbers: the minimum, then the maximum corner.
bool readBox(File& file, Bounds& b) {
    // Zeros stand in for numbers a short line leaves out, since readFloats does not touch those.
    float v[6] = {0, 0, 0, 0, 0, 0};
    if (!readFloats(file, v, 6))
        return false;
    for (int i = 0; i < 3; ++i) {
        b.min[i] = v[i];
        b.max[i] = v[3 + i];
    }
    // The sphere is derived from the corners, so it has to be redone after they change.
    b.updateSphere();
    return true;
}

// The manager's reference on a geometry or texture, given back when the
// object goes.
template <class M, class T> void giveBack(M* manager, const ResourceHandle<T>& h) {
    if (manager && !h.isNull())
        manager->remove(h);
}

// A reference like the one the manager gives the load that makes a
// resource, for every other holder that gives one back with giveBack too.
template <class M, class T> void takeShare(M* manager, const ResourceHandle<T>& h) {
    if (manager)
        if (T* r = manager->getResourceByIndex(h.getIndex()))
            r->addRef();
}

// True when the resource of that path is loaded already: loading it again
// brings no reference of the manager.
template <class M> bool resident(M* manager, const char* path) {
    // Names are compared without regard to case, over every resource the manager counts, so the
    // cost grows with the number loaded.
    for (int i = 0; i < manager->count(); ++i)
        if (const auto* r = manager->getResourceByIndex(i))
            if (LineTokens::sameNoCase(r->getName(), path))
                return true;
    return false;
}

// Loads a geometry holding one share of it, whoever loaded it first.
ResourceHandle<GeometryData> loadShared(const char* path) {
    // This must be asked before the load: afterwards the path would be found in either case, and a
    // first load would take a second share that nobody gives back.
    const bool loaded = resident(GeomDataManager::manager, path);
    ResourceHandle<GeometryData> h = GeomDataManager::manager->load(path);
    if (loaded)
        takeShare(GeomDataManager::manager, h);
    return h;
}

// The same for a texture.
ResourceHandle<ITexture> loadSharedTexture(const char* path) {
    const bool loaded = resident(ITextureManager::manager, path);
    ResourceHandle<ITexture> h = ITextureManager::manager->load(path, true, true);
    if (loaded)
        takeShare(ITextureManager::manager, h);
    return h;
}

// A name read from the file names another file: refused (emptied) when it
// would leave the game's folders.
void keepInsideGame(char* name) {
    // An emptied geometry name makes load stop before fetching anything, and an emptied texture
    // name is skipped.
    std::string path;
    if (*name && !FileServer::dataPath("", name, path))
        name[0] = 0;
}

} // namespace

GraphicsObject::GraphicsObject() {}

// The manager hears of the object first, while its handles and shader still exist. Only ownTexture
// is given back, not texture: the latter may have been set from outside or taken from a shader
// parameter, and no share was taken for it here.
GraphicsObject::~GraphicsObject() {
    if (GeomDataManager::manager)
        GeomDataManager::manager->releaseObject(this);
    giveBack(GeomDataManager::manager, geometry);
    for (int i = 0; i < numLOD; ++i)
        giveBack(GeomDataManager::manager, lods[i].geometry);
    giveBack(ITextureManager::manager, ownTexture);
    delete animCtrl;
    delete shaderInstance;
}

GraphicsObject* GraphicsObject::create() {
    return new GraphicsObject();
}

// The file is opened before its extension is checked, so a missing file returns null with no
// message. The extension must be exactly "gobj" in lower case; a path for which getFileExt returns
// null is accepted.
GraphicsObject* GraphicsObject::create(const char* path) {
    File file;
    if (!path || !file.open(path, File::READ, File::TEXT))
        return nullptr;
    const char* ext = File::getFileExt(path);
    if (ext && std::strcmp(ext, "gobj") != 0) {
        char text[File::MAX_NAME + 40];
        std::snprintf(text, sizeof text, "Wrong file extension : %s\n", ext);
        ISystem::showMsgBox(text, "Error", ERROR_ICON);
        return nullptr;
    }
    GraphicsObject* object = new GraphicsObject();
    object->load(file);
    return object;
}

GraphicsObject* GraphicsObject::create(File* bodyFile, Body* body) {
    const char* line = bodyFile ? bodyFile->getLine() : nullptr;
    if (!line)
        return nullptr;
    char path[PATH_SIZE];
    {
        // The path is copied out because line is reused for the count and the ids before the file
        // is opened.
        LineTokens words(line, File::LINE_SIZE);
        const char* w = words.next();
        TextCut::copy(path, sizeof path, w ? w : "");
    }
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
    if (!gobj.open(path, File::READ, File::TEXT)) {
        char text[PATH_SIZE + 40];
        std::snprintf(text, sizeof text, "Cannot open file : %s\n", path);
        ISystem::showMsgBox(text, "Error", ERROR_ICON);
        return nullptr;
    }
    Timer timer;
    timer.reset();
    GraphicsObject* object = new GraphicsObject();
    object->body = body;
    // The count is clamped to the size of boneIds, which getBone and getBoneId rely on: 6 becomes
    // 4 and -2 becomes 0.
    object->numBones = count < 0 ? 0 : (count > MAX_BONES ? MAX_BONES : count);
    std::memcpy(object->boneIds, ids, sizeof ids);
    object->load(gobj);
    totalLoadTime += (float)timer.getTime();
    return object;
}

void GraphicsObject::setName(const char* text) {
    name.set(text, NAME_SIZE);
}

// One item per line, in this order: name, geometry, texture, shader, box. The name is stored at
// once, so it survives a failure further down.
bool GraphicsObject::readVersion10(File& file, char* geomPath, char* texPath, char* shaderName) {
    char word[PATH_SIZE];
    if (!readWord(file, word))
        return false;
    name.set(word, NAME_SIZE);
    if (!readWord(file, geomPath) || !readWord(file, texPath) || !readWord(file, shaderName))
        return false;
    if (!readBox(file, maxBounds))
        return false;
    bounds = maxBounds;
    return true;
}

// The line order differs from version 10: name, box, geometry, four colours, shininess, shader,
// parameter count, then one tab-separated line per parameter. Parameters read before a bad line
// are kept.
bool GraphicsObject::readVersion11(File& file, char* geomPath, char* shaderName) {
    char word[PATH_SIZE];
    if (!readWord(file, word))
        return false;
    name.set(word, NAME_SIZE);
    if (!readBox(file, maxBounds))
        return false;
    bounds = maxBounds;
    if (!readWord(file, geomPath))
        return false;
    float* colours[4] = {material.ambient, material.diffuse, material.specular, material.emissive};
    for (float* c : colours)
        if (!readFloats(file, c, 4))
            return false;
    if (!readFloats(file, &material.shininess, 1) || !readWord(file, shaderName))
        return false;
    const char* line = file.getLine();
    if (!line)
        return false;
    const int count = std::atoi(line);
    for (int i = 0; i < count; ++i) {
        line = file.getLine();
        // A file that ends early is a bad parameter line too.
        std::vector<std::string> fields;
        // Only tabs separate fields, so spaces stay inside them, and a run of tabs counts as one.
        // Fields are therefore never empty, which makes reading the first character below valid. A
        // line of "v", "spec" and "1 0 0 1" gives three fields.
        for (const char* p = line; p && *p && fields.size() < 256;) {
            const char* tab = std::strchr(p, '\t');
            const size_t n = tab ? (size_t)(tab - p) : std::strlen(p);
            if (n > 0)
                fields.emplace_back(p, n);
            p = tab ? tab + 1 : p + n;
        }
        if (fields.size() != 3) {
            char text[PATH_SIZE + 64];
            std::snprintf(text, sizeof text, "Error reading shading parameters from GOBJ file : %s",
                          file.getName());
            ISystem::showMsgBox(text, "GOBJ read error", ERROR_ICON);
            return false;
        }
        ShadingParam p;
        // Zeroing covers vectors with fewer than four numbers and leaves the texture name empty
        // for every kind but 't'.
        std::memset(&p, 0, sizeof p);
        const char kind = fields[0][0];
        const char* paramName = fields[1].c_str();
        // A texture called "base" is stored as "colorMap", the name setShaderParams11 will look up
        // in the shader and treat as the object's main texture.
        if (kind == 't' && fields[1] == "base")
            paramName = "colorMap";
        TextCut::copy(p.name, sizeof p.name, paramName);
        if (kind == 'v')
            std::sscanf(fields[2].c_str(), "%f %f %f %f", &p.value[0], &p.value[1], &p.value[2], &p.value[3]);
        else if (kind == 't')
            TextCut::copy(p.texture, sizeof p.texture, fields[2].c_str());
        keepInsideGame(p.texture);
        params.push_back(p);
    }
    return true;
}

// Runs once per load, on the early exits too. The shift is applied in place, so a second call
// would move the bounds again.
void GraphicsObject::finishBounds() {
    if (body && std::strstr(body->getFolder(), "characters")) {
        if (const Bone* root = body->getBone(0)) {
            float p[3];
            // Character boxes are made relative to the root bone by subtracting its initial
            // position: a box from 0 to 1.8 with the root at 1.0 becomes -1.0 to 0.8.
            root->getRelInitialTransform(p, nullptr, nullptr);
            for (int i = 0; i < 3; ++i) {
                maxBounds.min[i] -= p[i];
                maxBounds.max[i] -= p[i];
            }
            maxBounds.updateSphere();
            bounds = maxBounds;
        }
    }
    if (std::strstr(name, "no_render"))
        drawable = false;
}

// Needs name and indexCount set beforehand: the first forms the file pattern, the second is the
// base of each ratio.
void GraphicsObject::loadLevels(const char* geomPath) {
    char folder[PATH_SIZE];
    File::getPath(geomPath, folder);
    char pattern[2 * PATH_SIZE];
    std::snprintf(pattern, sizeof pattern, "%s%s_lod*.geomb", folder, name.c_str());
    std::vector<FileEntry> entries;
    FileServer::instance().listFiles(pattern, entries);
    // A disk lists in no fixed order; levels go by name so every run draws alike.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FileEntry& a, const FileEntry& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const FileEntry& e : entries) {
        if (e.isFolder())
            continue;
        // Checked after sorting, so the first four files by name are the ones kept. The order is
        // by characters: "_lod10" comes before "_lod2".
        if (numLOD == MAX_LODS)
            break;
        // The slot is counted before the load, so a level that fails still holds its place with a
        // ratio of 0.
        GeomLOD& level = lods[numLOD++];
        level.indexRatio = 0.0f;
        std::string path = std::string(folder) + e.name;
        level.geometry = loadShared(path.c_str());
        if (GeometryData* g = GeomDataManager::manager->getResource(level.geometry))
            if (indexCount > 0)
                level.indexRatio = (float)g->numIndices() / (float)indexCount;
        GeomDataManager::manager->prepareGeometry(level.geometry);
    }
}

// The version is the second word of the first line. Once it is accepted, every way out passes
// through finishBounds, so even a failed load leaves usable name and bounds rules.
bool GraphicsObject::load(File& file) {
    const char* line = file.getLine();
    if (!line)
        return false;
    {
        LineTokens head(line, File::LINE_SIZE);
        head.next();
        const char* v = head.next();
        version = v ? std::atoi(v) : 0;
    }
    if (version != 10 && version != 11) {
        ISystem::showMsgBox("Wrong version of GOBJ file", "GOBJ loading error", ERROR_ICON);
        return false;
    }
    char geomPath[PATH_SIZE] = "";
    // "-" means no texture; version 11 leaves it so, because its textures come as shading
    // parameters.
    char texPath[PATH_SIZE] = "-";
    char shaderName[PATH_SIZE] = "";
    const bool read = version == 10 ? readVersion10(file, geomPath, texPath, shaderName)
                                    : readVersion11(file, geomPath, shaderName);
    for (char* named : {geomPath, texPath, shaderName})
        keepInsideGame(named);
    if (!read || !geomPath[0] || !GeomDataManager::manager) {
        finishBounds();
        return false;
    }

    Timer timer;
    timer.reset();
    geometry = loadShared(geomPath);
    GeometryData* g = GeomDataManager::manager->getResource(geometry);
    if (geometry.isNull() || !g) {
        finishBounds();
        return false;
    }
    geometryLoadTime += (float)timer.getTimeAndReset();
    vertexCount = g->numVertices();
    indexCount = g->numIndices();
    loadLevels(geomPath);

    // Restarting the timer here keeps the time spent on the levels out of the texture sum.
    timer.getTimeAndReset();
    if (version == 10 && texPath[0] && std::strcmp(texPath, "-") != 0 && ITextureManager::manager) {
        ownTexture = loadSharedTexture(texPath);
        // Both handles start alike, but texture may be replaced later while ownTexture remembers
        // which share to give back.
        texture = ownTexture;
    }
    textureLoadTime += (float)timer.getTime();

    if (IShaderManager::manager)
        shaderInstance = IShaderManager::manager->createShader(shaderName, this);
    setShaderParams();
    // The controller is handed the same open file, which by now stands just past the lines the
    // version reader consumed, so this cannot move ahead of the reading.
    animCtrl = AnimationController::create(this, &file);
    finishBounds();
    return GeomDataManager::manager->prepareGeometry(geometry);
}

void GraphicsObject::setShader(IShader* s) {
    shaderInstance = s;
    setShaderParams();
}

void GraphicsObject::setShaderParams() {
    if (!shaderInstance)
        return;
    if (version == 11)
        setShaderParams11();
    else
        setShaderParams10();
}

// Feeds the shader by texture kind: the base slot takes the object's own texture, bump slots a map
// found by annotation or by name, lookup slots a fixed texture.
void GraphicsObject::setShaderParams10() {
    std::list<Parameter*> textures;
    shaderInstance->listParameters(PT_TEXTURE, textures);
    ITexture* own = ITextureManager::manager ? ITextureManager::manager->getResource(texture) : nullptr;
    for (Parameter* p : textures) {
        const int kind = p->getTexType();
        if (kind == TEX_BASE &&
            (std::strstr(p->getName(), "base") || std::strstr(p->getName(), "colorMap"))) {
            shaderInstance->setTexture(p, texture);
            return;
        }
        if (kind == TEX_BUMP && own) {
            const Annotation* def = p->getAnnotation("default");
            std::string path;
            // Three sources for a bump map: a default containing "nm" is loaded by the shader
            // itself, another default is used as a path, and without a default the path comes from
            // the object's texture.
            if (def && std::strstr(def->getString(), "nm")) {
                shaderInstance->loadTexture(p, def->getString(), 10.0f);
                continue;
            }
            if (def) {
                path = def->getString();
            } else {
                const char* dot = std::strrchr(own->getName(), '.');
                if (!dot)
                    continue;
                // The extension is replaced: "wall.dds" leads to "wall_bump.dds". A texture name
                // without a dot has no counterpart and is skipped.
                path = std::string(own->getName(), dot) + "_bump.dds";
            }
            shaderInstance->setTexture(p, ITextureManager::manager->load(path.c_str(), true, true));
        } else if (kind == TEX_LOOKUP) {
            shaderInstance->loadTexture(p, "phongLookup", 100.0f);
        }
    }
}

void GraphicsObject::setShaderParams11() {
    for (const ShadingParam& sp : params) {
        Parameter* p = shaderInstance->getParameter(sp.name);
        // Shaders without the special normal map slot get the same texture through their plain
        // "normalMap".
        if (!p && std::strcmp(sp.name, "normalMap_Hilo8") == 0)
            p = shaderInstance->getParameter("normalMap");
        // A file may carry parameters this shader does not have; they are passed over and stay in
        // params for another shader.
        if (!p)
            continue;
        if (p->getType() == PT_VECTOR && p->isEditable()) {
            p->setFloat(sp.value, 4);
        } else if (p->getType() == PT_TEXTURE && sp.texture[0]) {
            shaderInstance->loadTexture(p, sp.texture, 0.0f);
            // The main texture is read back from the shader, so getTexHandle answers for version
            // 11 objects too.
            if (std::strcmp(p->getName(), "colorMap") == 0 || std::strstr(p->getName(), "base"))
                texture = p->getTexture();
        }
    }
}

GraphicsObject* GraphicsObject::clone(Body* other) const {
    // The member-wise copy shares shaderInstance and animCtrl with this object. Both are replaced
    // below, since each destructor deletes its own and a shared pointer would be deleted twice.
    GraphicsObject* copy = new GraphicsObject(*this);
    copy->body = other;
    copy->lodLevel = 0;
    // The copy gives the manager's share back when it goes, so it takes one.
    takeShare(GeomDataManager::manager, copy->geometry);
    for (int i = 0; i < numLOD; ++i)
        takeShare(GeomDataManager::manager, copy->lods[i].geometry);
    takeShare(ITextureManager::manager, copy->ownTexture);
    copy->shaderInstance = shaderInstance ? shaderInstance->instance(copy) : nullptr;
    // The parameters go into the copy's new instance, so this has to follow its creation.
    copy->setShaderParams();
    copy->animCtrl = animCtrl ? new AnimationController(*animCtrl, copy) : nullptr;
    return copy;
}

void GraphicsObject::update() {
    if (animCtrl)
        animCtrl->update();
    // Changes made through getBounds last only until the next update.
    bounds = maxBounds;
}

// Level 0 up to numLOD is kept as given; a higher number is lowered by numLOD, so with 3 levels 5
// becomes 2. Without levels it stays 0.
void GraphicsObject::setLODLevel(int n) {
    if (numLOD == 0)
        lodLevel = 0;
    else
        lodLevel = n > numLOD ? n - numLOD : n;
}

GeometryData* GraphicsObject::getReadOnlyGeom() const {
    return GeomDataManager::manager ? GeomDataManager::manager->getResource(geometry) : nullptr;
}

// i is a slot of this object, not a bone number of the body: boneIds translates it, so with ids 7
// and 9 slot 1 gives the body's bone 9.
Bone* GraphicsObject::getBone(int i) const {
    return body && i >= 0 && i < numBones ? body->getBone(boneIds[i]) : nullptr;
}
