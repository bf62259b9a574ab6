#pragma once

#include "graphics/GeomDataBuffer.h"

// The triangles of a geometry: numElements triangles of three 16-bit indices.
class IndexBuffer : public GeomDataBuffer {
public:
    enum { TRIANGLE_SIZE = 6 };
    IndexBuffer(GDBufferUsage u, int numTriangles) : GeomDataBuffer(GDBUFFER_INDEX, u, numTriangles) {}
};
