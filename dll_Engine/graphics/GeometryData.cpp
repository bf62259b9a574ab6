/*
 * Keeps the vertex streams and index buffer of one mesh and returns them to the geometry manager
 * when they are replaced or the mesh goes. Ready-made buffers come in through the setters, which
 * take them over, and the destructor runs dispose on what is left. Vertex and index counts are
 * cached, so they stay readable without buffers.
 */
#include "graphics/GeometryData.h"

#include "graphics/GeomDataManager.h"
#include "graphics/IndexBuffer.h"
#include "graphics/VertexBuffer.h"

GeometryData::GeometryData(int numVertexBuffers, int numVertices, int numIndices)
    : vertexBufferCount(numVertexBuffers < 0                    ? 0
                        : numVertexBuffers > MAX_VERTEX_BUFFERS ? static_cast<int>(MAX_VERTEX_BUFFERS)
                                                                : numVertexBuffers),
      vertexCount(numVertices), indexCount(numIndices) {
    for (VertexBuffer*& b : vertexBuffers)
        b = nullptr;
}

GeometryData::~GeometryData() {
    dispose();
}

// Count and pointers are cleared after freeing, so a second call, such as the destructor's after
// an explicit dispose, hands over only nulls. The cached vertex and index counts stay.
void GeometryData::dispose() {
    GeomDataManager* m = GeomDataManager::manager;
    if (m) {
        for (int i = 0; i < vertexBufferCount; ++i)
            m->freeVertexBuffer(vertexBuffers[i]);
        m->freeIndexBuffer(indexBuffer);
    }
    vertexBufferCount = 0;
    for (VertexBuffer*& b : vertexBuffers)
        b = nullptr;
    indexBuffer = nullptr;
}

int GeometryData::numVertices() {
    if (vertexBufferCount > 0 && vertexBuffers[0])
        vertexCount = vertexBuffers[0]->getNumElements();
    return vertexCount;
}

int GeometryData::numIndices() {
    if (indexBuffer)
        indexCount = indexBuffer->getNumElements();
    return indexCount;
}

VertexBuffer* GeometryData::getVertexBuffer(int i) const {
    return i >= 0 && i < MAX_VERTEX_BUFFERS ? vertexBuffers[i] : nullptr;
}

// The whole declaration must match: a stream that interleaves the wanted attribute with others is
// not found.
VertexBuffer* GeometryData::getVertexBuffer(const VertexBufferDecl& decl) const {
    if (decl.empty())
        return nullptr;
    for (int i = 0; i < vertexBufferCount; ++i)
        if (vertexBuffers[i] && vertexBuffers[i]->getDecl() == decl)
            return vertexBuffers[i];
    return nullptr;
}

VertexBuffer* GeometryData::getVertexBuffer(VertAttrReg reg, int components, VertAttrType type) const {
    VertexAttribute a;
    a.reg = reg;
    a.components = components;
    a.type = type;
    return getVertexBuffer(VertexBufferDecl{a});
}

void GeometryData::setVertexBuffer(int i, VertexBuffer* buffer) {
    GeomDataManager* m = GeomDataManager::manager;
    if (i < 0 || i >= MAX_VERTEX_BUFFERS) {
        // Nowhere to keep it: the buffer would be lost.
        if (m && buffer)
            m->freeVertexBuffer(buffer);
        return;
    }
    // Setting the buffer already in place must not free it, or the slot would keep a dead pointer.
    if (vertexBuffers[i] && vertexBuffers[i] != buffer && m)
        m->freeVertexBuffer(vertexBuffers[i]);
    vertexBuffers[i] = buffer;
}

void GeometryData::setIndexBuffer(IndexBuffer* buffer) {
    GeomDataManager* m = GeomDataManager::manager;
    if (indexBuffer && indexBuffer != buffer && m)
        m->freeIndexBuffer(indexBuffer);
    indexBuffer = buffer;
}

// Bytes per vertex, counting 4 for each component whatever the attribute type: attributes of 3 and
// 2 components give 20. A component count outside 1 to 4 makes the whole result 0.
int VertexBuffer::vertexSize(const VertexBufferDecl& decl) {
    int n = 0;
    for (const VertexAttribute& a : decl) {
        if (a.components < 1 || a.components > 4)
            return 0;
        n += a.components * 4;
    }
    return n;
}
