#pragma once

#include "graphics/GeometryData.h"
#include "graphics/ResourceCreateParams.h"
#include "graphics/TResourceManager.h"
#include "graphics/VertexBufferDecl.h"

#include <cstdint>

class File;
class GraphicsObject;
class IndexBuffer;
class VertexBuffer;

// The geometry manager: the resource manager of meshes, the reader of the
// geometry files (text ".geom", binary ".geomb") and, through the renderer
// plug-in that derives from it, the factory of vertex and index buffers.
//
// The renderer creates the one instance and sets manager while it exists.
// Graphics objects and the sky load geometry with load(path); code that
// fills geometry itself makes an empty named one with create(counts, name).
// A file that cannot be read shows "Cannot load geomb file : <path>" and
// gives no geometry; a broken file never leaves a half-built one.
class GeomDataManager : public TResourceManager<GeometryData, ResourceCreateParams> {
public:
    static GeomDataManager* manager;
    // Where the game's bodies are; published for the renderer.
    static const char* path;

    ~GeomDataManager() override = default;

    using TResourceManager<GeometryData, ResourceCreateParams>::create;
    // A geometry file by its full path; null reads as "".
    ResourceHandle<GeometryData> load(const char* path);
    // An empty geometry with those counts under the name.
    ResourceHandle<GeometryData> create(int numVertexBuffers, int numVertices, int numIndices,
                                        const char* name);

    // Called just before textures and geometry are purged.
    virtual void releaseMemory() = 0;
    // Readies a loaded geometry for drawing; false when it cannot be drawn.
    virtual bool prepareGeometry(ResourceHandle<GeometryData> geometry) = 0;
    // A graphics object is being destroyed.
    virtual void releaseObject(GraphicsObject* object) = 0;
    // A stream of numVertices vertices; data (null: filled later through
    // lock) holds them as the declaration lays them out. Files pass (0, 1);
    // usage 2 is for streams rewritten every frame.
    virtual VertexBuffer* createVertexBuffer(int pool, int usage, int numVertices, VertexBufferDecl* decl,
                                             const void* data) = 0;
    // numTriangles triangles of three 16-bit indices.
    virtual IndexBuffer* createIndexBuffer(int pool, int usage, int numTriangles, int format,
                                           const void* data) = 0;
    // Either may be null.
    virtual void freeIndexBuffer(IndexBuffer* buffer) = 0;
    virtual void freeVertexBuffer(VertexBuffer* buffer) = 0;

    // The attribute register and component count a ".geomb" stream name stands for.
    static VertexAttribute attributeFor(const char* name);

protected:
    GeometryData* createFromParams(const ResourceCreateParams& params) override {
        return loadGeomFile(params.name);
    }

    // The reader of the path's extension; shows the manager's messages.
    GeometryData* loadGeomFile(const char* path);
    GeometryData* loadGeomAscii(File& file);
    GeometryData* loadGeomBinary(const char* path);

private:
    // Frees the buffers and the geometry of a read that failed; null.
    GeometryData* discard(GeometryData* geometry);
};
