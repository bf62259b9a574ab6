#pragma once

#include "graphics/GeomDataManager.h"

// The geometry manager of runs without a GPU: buffers keep their bytes in
// memory; it counts the buffers alive so tests see leaks.
class MemoryGeomDataManager : public GeomDataManager {
public:
    ~MemoryGeomDataManager() override;
    void releaseMemory() override {}
    bool prepareGeometry(ResourceHandle<GeometryData> geometry) override;
    void releaseObject(GraphicsObject*) override {}
    VertexBuffer* createVertexBuffer(int pool, int usage, int numVertices, VertexBufferDecl* decl,
                                     const void* data) override;
    IndexBuffer* createIndexBuffer(int pool, int usage, int numTriangles, int format,
                                   const void* data) override;
    void freeIndexBuffer(IndexBuffer* buffer) override;
    void freeVertexBuffer(VertexBuffer* buffer) override;

    // Buffers made and not yet freed.
    int liveBuffers() const { return live; }

private:
    int live = 0;
};
