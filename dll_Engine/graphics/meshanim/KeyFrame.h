#pragma once

class GeomDataBuffer;

// One key of a mesh animation: the vertex block of the whole mesh.
struct KeyFrame {
    GeomDataBuffer* data = nullptr;
};
