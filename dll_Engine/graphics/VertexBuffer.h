#pragma once

#include "graphics/GeomDataBuffer.h"
#include "graphics/VertexBufferDecl.h"

// One vertex stream: numElements vertices laid out as its declaration says
// (float components, tightly packed).
class VertexBuffer : public GeomDataBuffer {
public:
    VertexBuffer(GDBufferUsage u, int numVertices, const VertexBufferDecl& d)
        : GeomDataBuffer(GDBUFFER_VERTEX, u, numVertices), decl(d) {}

    const VertexBufferDecl& getDecl() const { return decl; }
    // Bytes of one vertex of a declaration; 0 when a component count is not 1 to 4.
    static int vertexSize(const VertexBufferDecl& decl);

protected:
    VertexBufferDecl decl;
};
