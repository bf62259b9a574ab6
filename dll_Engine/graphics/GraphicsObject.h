#pragma once

#include "foundation/SharedText.h"
#include "foundation/TRecycled.h"
#include "foundation/math/Quaternion.h"
#include "graphics/Bounds.h"
#include "graphics/GeomLOD.h"
#include "graphics/GeometryData.h"
#include "graphics/ITexture.h"
#include "graphics/Material.h"
#include "graphics/ResourceHandle.h"
#include "graphics/ShadingParam.h"

#include <vector>

class AnimationController;
class Body;
class Bone;
class File;
class IShader;

// One drawable mesh bound to bones of its body: a geometry with up to four
// lower levels of detail, a material, a shader instance fed with the object's
// texture and shading parameters, bounds, and an optional mesh animation.
//
// A ".gobj" file (version 10 or 11) names the geometry, texture and shader;
// the level files sit next to the geometry as "<name>_lod*.geomb". The
// object holds references on its geometry and texture through handles and
// gives one more share of each geometry back to the manager when it goes:
// the first load of a geometry gets the manager's reference as that share,
// later loads and clones take one of their own, so a purge keeps geometry
// for as long as any object uses it. Without a renderer (no
// geometry manager) the reader still takes name and bounds, so bodies keep
// their sizes in headless runs.
class GraphicsObject : public TRecycled<GraphicsObject> {
public:
    static constexpr int NAME_SIZE = 256;
    static constexpr int MAX_BONES = 4;
    static constexpr int MAX_LODS = 4;

    // A new default object.
    static GraphicsObject* create();
    // From a ".gobj" file; null when it does not open or its extension is
    // another ("Wrong file extension : %s\n", caption "Error"). An object
    // whose load fails is still returned.
    static GraphicsObject* create(const char* path);
    // From a graphics configuration: a line with the ".gobj" path, the bone
    // count and one line per bone id; null when the ".gobj" file does not
    // open ("Cannot open file : %s\n", caption "Error") or the lines are missing.
    static GraphicsObject* create(File* bodyFile, Body* body);
    // A copy for another body, with its own shader instance and controller.
    GraphicsObject* clone(Body* body) const;
    ~GraphicsObject();

    // Advances the mesh animation; bounds back to the file's bounds.
    void update();

    int getId() const { return id; }
    void setId(int i) { id = i; }
    const char* getName() const { return name; }
    void setName(const char* text);
    Body* getBody() const { return body; }
    int getNumBones() const { return numBones; }
    int getBoneId(int i) const { return i >= 0 && i < numBones ? boneIds[i] : -1; }
    Bone* getBone(int i) const;
    const Bounds* getMaxBounds() const { return &maxBounds; }
    Bounds* getBounds() { return &bounds; }
    const Bounds* getBounds() const { return &bounds; }
    bool isDrawable() const { return drawable; }
    void setDrawable(bool d) { drawable = d; }
    bool isCullable() const { return cullable; }
    // A turn of the mesh about its bone's origin that only drawing applies
    // (a turret aiming): the bone and its tags stay where the rules put them.
    const Quaternion& getRotation() const { return rotation; }
    void setRotation(const Quaternion& q) { rotation = q; }
    void setCullable(bool c) { cullable = c; }
    bool hasAnimCtrl() const { return animCtrl != nullptr; }
    AnimationController* getAnimCtrl() const { return animCtrl; }
    int getVersion() const { return version; }
    int numVertices() const { return vertexCount; }
    int numIndices() const { return indexCount; }
    Material* getMaterial() { return &material; }
    IShader* shader() const { return shaderInstance; }
    // Takes the shader over and feeds it the object's parameters.
    void setShader(IShader* s);
    ResourceHandle<ITexture> getTexHandle() const { return texture; }
    void setTexHandle(const ResourceHandle<ITexture>& t) { texture = t; }
    // The main geometry, or null without a geometry manager.
    GeometryData* getReadOnlyGeom() const;
    ResourceHandle<GeometryData> getGeomHandle() const { return geometry; }
    const std::vector<ShadingParam>& getShadingParams() const { return params; }

    int getNumLOD() const { return numLOD; }
    int getLODLevel() const { return lodLevel; }
    void setLODLevel(int n);
    // Null outside 0 to getNumLOD() - 1.
    const GeomLOD* getLOD(int i) const { return i >= 0 && i < numLOD ? &lods[i] : nullptr; }

    void setShadowCaster(bool s) { shadowCaster = s; }
    bool isShadowCaster() const { return shadowCaster; }
    void setLockedShaderLOD0(bool l) { lockedShaderLOD0 = l; }
    bool isLockedShaderLOD0() const { return lockedShaderLOD0; }

    static const char* getClassName() { return "Graphics.GraphicsObject"; }

    // Seconds spent loading, summed over every object.
    static float geometryLoadTime;
    static float textureLoadTime;
    static float totalLoadTime;

protected:
    // The ".gobj" reader; false for a wrong version, a bad parameter line or
    // a missing geometry, with what was read kept.
    bool load(File& file);

private:
    GraphicsObject();
    GraphicsObject(const GraphicsObject&) = default;
    GraphicsObject& operator=(const GraphicsObject&) = delete;

    bool readVersion10(File& file, char* geomPath, char* texPath, char* shaderName);
    bool readVersion11(File& file, char* geomPath, char* shaderName);
    void loadLevels(const char* geomPath);
    // Applies the object's texture or its file parameters to the shader.
    void setShaderParams();
    void setShaderParams10();
    void setShaderParams11();
    // The name, body and bounds rules that do not need the geometry.
    void finishBounds();

    // Alike in every body of a kind: held once (cut to a NAME_SIZE field).
    SharedText name;
    bool drawable = true;
    bool cullable = true;
    Quaternion rotation;
    int id = 0;
    Bounds maxBounds;
    Bounds bounds;
    Body* body = nullptr;
    int numBones = 0;
    int boneIds[MAX_BONES] = {0, 0, 0, 0};
    int vertexCount = 0;
    int indexCount = 0;
    Material material;
    ResourceHandle<ITexture> texture;
    // The version 10 texture this object loaded: the manager's share of it is
    // given back when the object goes.
    ResourceHandle<ITexture> ownTexture;
    IShader* shaderInstance = nullptr;
    AnimationController* animCtrl = nullptr;
    bool shadowCaster = false;
    int numLOD = 0;
    GeomLOD lods[MAX_LODS];
    int lodLevel = 0;
    bool lockedShaderLOD0 = false;
    ResourceHandle<GeometryData> geometry;
    std::vector<ShadingParam> params;
    int version = 0;
};
