#pragma once

// A buffer of geometry held by the renderer (vertices or indices).
class GeomDataBuffer {
public:
    virtual ~GeomDataBuffer() = default;
};
