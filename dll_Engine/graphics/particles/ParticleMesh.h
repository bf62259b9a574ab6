#pragma once

#include <cstdint>

class IShader;

// The CPU-filled vertex and index store through which every particle effect
// is drawn with OpenGL client arrays. The scene owns the one instance: it
// opens a pass with beginDrawing, each visible effect takes a range with
// beginUpdate, writes its quads in place and draws them with endUpdate (one
// draw call with the texture and blending of its shader), and endDrawing
// closes the pass. The two stores belong to the particle-mesh code as a
// whole, so only one ParticleMesh exists at a time and it cannot be copied.
class ParticleMesh {
public:
    struct Vertex {
        float position[3];
        float color[4]; // r, g, b, a
        float texCoords[2];
    };
    static_assert(sizeof(Vertex) == 36, "particle vertices are 36 bytes");

    static constexpr int MAX_VERTICES = 8000;
    static constexpr int MAX_TRIANGLES = 16000;

    ParticleMesh();
    ~ParticleMesh();
    ParticleMesh(const ParticleMesh&) = delete;
    ParticleMesh& operator=(const ParticleMesh&) = delete;

    void beginDrawing();
    void endDrawing();
    // Takes the batch's texture (the shader's parameter 0) and technique
    // (0 additive, others alpha), even when the range does not fit. A fitting
    // range gives the vertices and indices to write (indices count from the
    // start of the store) and the first vertex and triangle; one that does
    // not fit gives null pointers and leaves the other outputs.
    void beginUpdate(IShader* shader, int vertexCount, int triangleCount, Vertex** vertices,
                     unsigned short** indices, int* firstVertex, int* firstTriangle);
    void endUpdate() { flush(); }
    // Draws the used range, when there is one, and empties the store.
    void flush();
    void getSize(int& vertices, int& triangles) const;

    // The batch's drawing state, for the renderer's tests.
    static int batchTechnique();
    static int batchTextureIndex();

private:
    void clear();

    int usedVertices = 0;
    int usedTriangles = 0;
};
