#pragma once

#include "foundation/TRecycled.h"
#include "graphics/IResource.h"
#include "graphics/ResourceHandle.h"
#include "graphics/VertexBufferDecl.h"

class GeometryData;
class IndexBuffer;
class VertexBuffer;

// The geometry manager of the renderer, shared by the engine, the game module
// and the plug-ins (defined in the engine library).
template <> IResourceManager<GeometryData>* ResourceHandle<GeometryData>::m_rcManager;

// A named, managed mesh: up to eight vertex streams of numVertices vertices
// and one index buffer of numIndices triangles. The buffers are made and
// freed by the renderer's geometry manager (GeomDataManager::manager); the
// geometry owns them.
class GeometryData : public TRecycled<GeometryData, IResource<GeometryData>> {
public:
    enum { MAX_VERTEX_BUFFERS = 8 };

    // The stream count is kept within 0 to 8.
    GeometryData(int numVertexBuffers, int numVertices, int numIndices);
    ~GeometryData() override;
    GeometryData(const GeometryData&) = delete;
    GeometryData& operator=(const GeometryData&) = delete;

    static const char* getClassName() { return "Graphics.GeometryData"; }

    // Gives every buffer back to the geometry manager.
    void dispose() override;

    int numVertexBuffers() const { return vertexBufferCount; }
    // Refreshed from the first stream, when there is one.
    int numVertices();
    // Refreshed from the index buffer, when there is one.
    int numIndices();
    void setNumVertices(int n) { vertexCount = n; }

    // Null outside 0 to 7.
    VertexBuffer* getVertexBuffer(int i) const;
    VertexBuffer* operator[](int i) const { return getVertexBuffer(i); }
    IndexBuffer* getIndexBuffer() const { return indexBuffer; }
    // The first stream whose declaration equals decl; an empty one matches nothing.
    VertexBuffer* getVertexBuffer(const VertexBufferDecl& decl) const;
    // The first stream declared as exactly that one attribute.
    VertexBuffer* getVertexBuffer(VertAttrReg reg, int components, VertAttrType type) const;

    // Frees the old buffer in that place; i outside 0 to 7 frees the new one.
    void setVertexBuffer(int i, VertexBuffer* buffer);
    void setIndexBuffer(IndexBuffer* buffer);

private:
    int vertexBufferCount;
    int vertexCount;
    int indexCount;
    VertexBuffer* vertexBuffers[MAX_VERTEX_BUFFERS];
    IndexBuffer* indexBuffer = nullptr;
};
