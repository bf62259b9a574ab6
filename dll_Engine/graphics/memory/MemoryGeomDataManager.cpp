/*
 * Creates and frees geometry buffers that are held in memory, and counts in live those handed out
 * and not yet freed. Creation refuses bad sizes with null before anything is allocated or counted.
 */
#include "graphics/memory/MemoryBuffer.h"
#include "graphics/memory/MemoryGeomDataManager.h"

MemoryGeomDataManager::~MemoryGeomDataManager() {
    // The geometries give their buffers back to this manager while it is whole.
    deleteAllResources();
}

// Nothing has to be uploaded, so a geometry is ready as soon as its handle resolves.
bool MemoryGeomDataManager::prepareGeometry(ResourceHandle<GeometryData> geometry) {
    return getResource(geometry) != nullptr;
}

VertexBuffer* MemoryGeomDataManager::createVertexBuffer(int, int usage, int numVertices,
                                                        VertexBufferDecl* decl, const void* data) {
    int vertexSize = decl ? VertexBuffer::vertexSize(*decl) : 0;
    // Without a declaration, or with one of size 0, there is no layout to store; zero vertices are
    // allowed.
    if (vertexSize == 0 || numVertices < 0)
        return nullptr;
    auto* b = new MemoryVertexBuffer(vertexSize, static_cast<GDBufferUsage>(usage), numVertices, *decl);
    if (data)
        b->setData(data, 0, 0);
    ++live;
    return b;
}

IndexBuffer* MemoryGeomDataManager::createIndexBuffer(int, int usage, int numTriangles, int,
                                                      const void* data) {
    if (numTriangles < 0)
        return nullptr;
    auto* b =
        new MemoryIndexBuffer(IndexBuffer::TRIANGLE_SIZE, static_cast<GDBufferUsage>(usage), numTriangles);
    if (data)
        b->setData(data, 0, 0);
    ++live;
    return b;
}

void MemoryGeomDataManager::freeIndexBuffer(IndexBuffer* buffer) {
    // Null is ignored before the count changes, so live drops only for a real buffer.
    if (buffer) {
        delete buffer;
        --live;
    }
}

void MemoryGeomDataManager::freeVertexBuffer(VertexBuffer* buffer) {
    if (buffer) {
        delete buffer;
        --live;
    }
}
