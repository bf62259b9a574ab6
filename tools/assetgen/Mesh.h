#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A triangle mesh with one position, normal and texture coordinate a
// vertex, and its two file forms: binary ".geomb" and text ".geom".
struct Mesh {
    std::vector<float> pos;        // x y z
    std::vector<float> nrml;       // x y z
    std::vector<float> tex0;       // u v
    std::vector<uint16_t> indices; // three a triangle

    int vertexCount() const { return static_cast<int>(pos.size() / 3); }
    int addVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v);
    void addTriangle(int a, int b, int c);
    // Normals from the faces around each vertex.
    void smoothNormals();
    void bounds(float* min, float* max) const;

    std::string geomb() const;
    std::string geomText(const std::string& name) const;
    // A mesh animation (".manim") of the positions and normals of the mesh
    // named meshName: one key a time, each position moved by key(k, xyz).
    std::string meshAnim(const std::string& meshName, const std::vector<float>& times,
                         void (*key)(int k, float* position, const void* user), const void* user) const;
};

namespace meshes {

// A sphere of radius 1 with a seam in u; rings and segments set its detail.
Mesh sphere(int rings, int segments);
// A lumpy rock: a sphere pushed in and out by noise.
Mesh asteroid(uint32_t seed);
// A ship hull lofted along -z (nose) to +z (tail) from cross sections: a
// section at each station, width and height as the profile says.
struct HullProfile {
    int sides;                   // corners of every cross section
    std::vector<float> stations; // z of each section, nose first
    std::vector<float> widths;   // half width of each
    std::vector<float> heights;  // half height of each
    float wingSpan;              // 0: no wings
    float wingZ;                 // where the wings sit
};
Mesh hull(const HullProfile& profile);
// A shot: a slim double cone along -z.
Mesh shot();
// One face of the sky box: a quad on the cube of the given half size, its
// corners where the face's cube directions point.
Mesh skyFace(int face, float halfSize);
// Cube direction of a sky face's texture coordinate (u, v), s = 2u - 1 and
// t = 2v - 1 in the order right, left, top, bottom, front, back.
void faceDirection(int face, float u, float v, float* d);

} // namespace meshes
