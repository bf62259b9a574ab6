/*
 * Builds triangle meshes from formulas and serialises them as binary geometry, text geometry or a
 * keyed vertex animation. The builders append vertices and then join them by index, so their index
 * arithmetic relies on the exact order in which vertices were added. Positions, normals and
 * texture coordinates lie in parallel arrays that must keep the same vertex count, since the
 * writers dump them one after another.
 */
#include "Mesh.h"

#include "Noise.h"
#include "Output.h"

#include <algorithm>
#include <cmath>

namespace {

const float PI = 3.14159265f;

// A zero vector stays zero instead of being divided by its length.
void normalise(float* v) {
    float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0.0f)
        for (int i = 0; i < 3; ++i)
            v[i] /= l;
}

// The 8-character stream name, then 8 unused bytes.
void putStreamName(std::string& out, const char* name) {
    char field[16] = {0};
    // Size 9 allows eight characters and the terminator; longer names are cut, and the rest of the
    // field stays zero.
    std::snprintf(field, 9, "%s", name);
    out.append(field, 16);
}

void putFloats(std::string& out, const std::vector<float>& values) {
    for (float v : values)
        putF32(out, v);
}

// Writes one line per vertex, so the number of values must be a multiple of components, which must
// not be zero.
void textStream(std::string& out, const char* name, int reg, int components,
                const std::vector<float>& values) {
    out += std::string("stream ") + name + "\n1\n" + std::to_string(reg) + " " + std::to_string(components) +
           " 0\n";
    for (size_t i = 0; i < values.size(); i += static_cast<size_t>(components)) {
        for (int c = 0; c < components; ++c)
            out += (c ? " " : "") + num(values[i + static_cast<size_t>(c)]);
        out += "\n";
    }
    out += "end\n";
}

} // namespace

// Grows the three arrays together and returns the new vertex's index, for use in addTriangle.
int Mesh::addVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    pos.insert(pos.end(), {x, y, z});
    nrml.insert(nrml.end(), {nx, ny, nz});
    tex0.insert(tex0.end(), {u, v});
    return vertexCount() - 1;
}

// Indices are stored in 16 bits, so a mesh can address at most 65536 vertices.
void Mesh::addTriangle(int a, int b, int c) {
    indices.push_back(static_cast<uint16_t>(a));
    indices.push_back(static_cast<uint16_t>(b));
    indices.push_back(static_cast<uint16_t>(c));
}

// Discards the existing normals and sums those of the adjoining triangles. The cross products are
// added at full length, so larger triangles weigh more. Vertices at the same position but with
// different indices are not merged.
void Mesh::smoothNormals() {
    std::fill(nrml.begin(), nrml.end(), 0.0f);
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const float* a = &pos[indices[t] * 3u];
        const float* b = &pos[indices[t + 1] * 3u];
        const float* c = &pos[indices[t + 2] * 3u];
        float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                      e1[0] * e2[1] - e1[1] * e2[0]};
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i)
                nrml[indices[t + static_cast<size_t>(k)] * 3u + static_cast<size_t>(i)] += n[i];
    }
    for (size_t v = 0; v < nrml.size(); v += 3)
        normalise(&nrml[v]);
}

void Mesh::bounds(float* min, float* max) const {
    for (int i = 0; i < 3; ++i) {
        // An empty mesh gets zero bounds; otherwise the first vertex is the starting value.
        min[i] = pos.empty() ? 0.0f : pos[static_cast<size_t>(i)];
        max[i] = min[i];
    }
    for (size_t v = 0; v < pos.size(); v += 3)
        for (int i = 0; i < 3; ++i) {
            min[i] = std::min(min[i], pos[v + static_cast<size_t>(i)]);
            max[i] = std::max(max[i], pos[v + static_cast<size_t>(i)]);
        }
}

std::string Mesh::geomb() const {
    std::string out(40, '\0');
    putU32(out, static_cast<uint32_t>(vertexCount()));
    putU32(out, 3);
    putU32(out, static_cast<uint32_t>(indices.size() / 3));
    // The counts end at byte 52, and zeros fill the header up to 64.
    out.resize(64, '\0');
    putStreamName(out, "pos");
    putFloats(out, pos);
    putStreamName(out, "nrml");
    putFloats(out, nrml);
    putStreamName(out, "tex0");
    putFloats(out, tex0);
    out.append(24, '\0');
    for (uint16_t i : indices)
        putU16(out, i);
    return out;
}

std::string Mesh::geomText(const std::string& name) const {
    std::string out = "geom\n\t" + name + "\n1\nvertices\n" + std::to_string(vertexCount()) + "\n3\n";
    textStream(out, "pos", 0, 3, pos);
    textStream(out, "nrml", 2, 3, nrml);
    textStream(out, "tex0", 8, 2, tex0);
    out += "indices\nlist\n" + std::to_string(indices.size()) + "\n0\n";
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
        out += std::to_string(indices[t]) + " " + std::to_string(indices[t + 1]) + " " +
               std::to_string(indices[t + 2]) + "\n";
    out += "end\n";
    return out;
}

namespace meshes {

Mesh sphere(int rings, int segments) {
    Mesh m;
    for (int r = 0; r <= rings; ++r) {
        float v = static_cast<float>(r) / static_cast<float>(rings);
        float theta = v * PI;
        // The last column repeats the first position with u at 1, so the texture does not run
        // backwards across the seam. A sphere of 12 rings and 18 segments has 13 * 19 = 247
        // vertices.
        for (int s = 0; s <= segments; ++s) {
            float u = static_cast<float>(s) / static_cast<float>(segments);
            float phi = u * 2.0f * PI;
            float x = std::sin(theta) * std::cos(phi), y = std::cos(theta),
                  z = std::sin(theta) * std::sin(phi);
            m.addVertex(x, y, z, x, y, z, u, 1.0f - v);
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // b lies directly below a in the next ring: with 18 segments, r 1 and s 0 give 19 and
            // 38.
            int a = r * (segments + 1) + s, b = a + segments + 1;
            m.addTriangle(a, a + 1, b);
            m.addTriangle(a + 1, b + 1, b);
        }
    return m;
}

Mesh asteroid(uint32_t seed) {
    Mesh m = sphere(12, 18);
    for (size_t v = 0; v < m.pos.size(); v += 3) {
        float* p = &m.pos[v];
        // The factor comes from the position on the unit sphere, before scaling. The offset of 8
        // keeps the noise coordinates positive, between 6.5 and 9.5.
        float k =
            0.7f + 0.6f * noise::fbm(p[0] * 1.5f + 8.0f, p[1] * 1.5f + 8.0f, p[2] * 1.5f + 8.0f, 3, seed);
        p[0] *= k * 1.2f;
        p[1] *= k * 0.85f;
        p[2] *= k;
    }
    // The seam's twin vertices must move alike: they share a position.
    m.smoothNormals();
    return m;
}

// Needs at least two stations with different first and last values, since length is a divisor, and
// a width and height for each. Vertex 0 is the nose, then come rings of sides + 1 vertices, the
// tail, and last the wings.
Mesh hull(const HullProfile& h) {
    Mesh m;
    const int sides = h.sides;
    const int stations = static_cast<int>(h.stations.size());
    const float length = h.stations.back() - h.stations.front();
    // Nose tip.
    int nose = m.addVertex(0, 0, h.stations.front() - 0.15f * length, 0, 0, -1, 0.5f, 0.0f);
    for (int st = 0; st < stations; ++st) {
        float v = (h.stations[static_cast<size_t>(st)] - h.stations.front()) / length;
        for (int s = 0; s <= sides; ++s) {
            // The half step turns the outline so that four sides give an upright box, with corners
            // at 45 degrees, not a diamond.
            float a = 2.0f * PI * static_cast<float>(s) / static_cast<float>(sides) +
                      PI / static_cast<float>(sides);
            float x = std::cos(a) * h.widths[static_cast<size_t>(st)];
            float y = std::sin(a) * h.heights[static_cast<size_t>(st)];
            m.addVertex(x, y, h.stations[static_cast<size_t>(st)], 0, 0, 0, static_cast<float>(s) / sides, v);
        }
    }
    int ring = sides + 1;
    for (int s = 0; s < sides; ++s)
        m.addTriangle(nose, 1 + s + 1, 1 + s);
    for (int st = 0; st + 1 < stations; ++st)
        for (int s = 0; s < sides; ++s) {
            int a = 1 + st * ring + s, b = a + ring;
            m.addTriangle(a, a + 1, b);
            m.addTriangle(a + 1, b + 1, b);
        }
    // Tail cap, where the engines glow.
    float tz = h.stations.back();
    int tail = m.addVertex(0, 0, tz, 0, 0, 1, 0.5f, 1.0f);
    int last = 1 + (stations - 1) * ring;
    for (int s = 0; s < sides; ++s)
        m.addTriangle(tail, last + s, last + s + 1);
    if (h.wingSpan > 0.0f) {
        // Flat swept wings, both faces.
        for (int side = -1; side <= 1; side += 2) {
            float sx = static_cast<float>(side);
            float root = h.widths[static_cast<size_t>(stations / 2)] * 0.8f;
            float z0 = h.wingZ - 0.15f * length, z1 = h.wingZ + 0.2f * length;
            int a = m.addVertex(sx * root, 0, z0, 0, 1, 0, 0.0f, 0.0f);
            int b = m.addVertex(sx * h.wingSpan, 0, z1, 0, 1, 0, 1.0f, 0.5f);
            int c = m.addVertex(sx * root, 0, z1 + 0.05f * length, 0, 1, 0, 0.0f, 1.0f);
            // Mirroring a wing reverses its winding, so the order is swapped to keep the face
            // turned towards its normal.
            if (side > 0)
                m.addTriangle(a, c, b);
            else
                m.addTriangle(a, b, c);
            int d = m.addVertex(sx * root, 0, z0, 0, -1, 0, 0.0f, 0.0f);
            int e = m.addVertex(sx * h.wingSpan, 0, z1, 0, -1, 0, 1.0f, 0.5f);
            int f = m.addVertex(sx * root, 0, z1 + 0.05f * length, 0, -1, 0, 0.0f, 1.0f);
            if (side > 0)
                m.addTriangle(d, e, f);
            else
                m.addTriangle(d, f, e);
        }
    }
    // Saves the flat normals of the 12 wing vertices (two wings, two faces, three corners),
    // because smoothNormals overwrites them all. They must be the last vertices added, as they are
    // found by counting from the end. Without wings the range is empty.
    std::vector<float> wings(
        m.nrml.begin() + (h.wingSpan > 0.0f ? m.vertexCount() - 12 : m.vertexCount()) * 3, m.nrml.end());
    m.smoothNormals();
    std::copy(wings.begin(), wings.end(), m.nrml.end() - static_cast<long>(wings.size()));
    return m;
}

// Two six-sided cones joined at z 0, with the longer point towards negative z. The normals are set
// directly, without smoothing.
Mesh shot() {
    Mesh m;
    const int sides = 6;
    int front = m.addVertex(0, 0, -1.0f, 0, 0, -1, 0.5f, 0.0f);
    int back = m.addVertex(0, 0, 0.6f, 0, 0, 1, 0.5f, 1.0f);
    int first = m.vertexCount();
    for (int s = 0; s <= sides; ++s) {
        float a = 2.0f * PI * static_cast<float>(s) / sides;
        m.addVertex(std::cos(a) * 0.12f, std::sin(a) * 0.12f, 0.0f, std::cos(a), std::sin(a), 0,
                    static_cast<float>(s) / sides, 0.5f);
    }
    for (int s = 0; s < sides; ++s) {
        m.addTriangle(front, first + s + 1, first + s);
        m.addTriangle(back, first + s, first + s + 1);
    }
    return m;
}

// Cube direction of face texture coordinate (u, v), as the sky box uses it.
void faceDirection(int face, float u, float v, float* d) {
    float s = 2.0f * u - 1.0f, t = 2.0f * v - 1.0f;
    // Each row fixes one axis at 1 or -1, so face must be 0 to 5; the middle of face 4 gives (0,
    // 0, 1).
    const float table[6][3] = {{1, -t, -s}, {-1, -t, s}, {s, 1, t}, {s, -1, -t}, {s, -t, 1}, {-s, -t, -1}};
    for (int i = 0; i < 3; ++i)
        d[i] = table[face][i];
}

Mesh skyFace(int face, float halfSize) {
    Mesh m;
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners) {
        float d[3];
        faceDirection(face, c[0], c[1], d);
        // Normals and winding both face inwards, because the box is seen from inside.
        m.addVertex(d[0] * halfSize, d[1] * halfSize, d[2] * halfSize, -d[0], -d[1], -d[2], c[0], c[1]);
    }
    m.addTriangle(0, 1, 2);
    m.addTriangle(0, 2, 3);
    return m;
}

} // namespace meshes

std::string Mesh::meshAnim(const std::string& meshName, const std::vector<float>& times,
                           void (*key)(int k, float* position, const void* user), const void* user) const {
    std::string out(64, '\0');
    // Replaces as many bytes as it inserts, so the field stays 64 long and ends in a zero.
    out.replace(0, std::min<size_t>(meshName.size(), 63), meshName.substr(0, 63));
    // Copies raw memory, so numbers are written in the byte order of the machine running this.
    auto put = [&](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
    const int32_t type = 7, keys = int32_t(times.size()), vertices = vertexCount(), attributes = 2;
    put(&type, 4);
    put(&keys, 4);
    put(&vertices, 4);
    put(&attributes, 4);
    const int32_t decl[6] = {0, 3, 512, 2, 3, 512};
    put(decl, sizeof decl);
    // Bytes per key without its time: 12 for the position and 12 for the normal of each vertex. It
    // must match what the loop writes; 100 vertices give 2400.
    const int32_t block = vertices * 6 * 4;
    put(&block, 4);
    for (size_t k = 0; k < times.size(); ++k) {
        put(&times[k], 4);
        for (int v = 0; v < vertices; ++v) {
            // The callback changes a copy, so each key starts from the mesh's own shape and
            // movements do not add up.
            float p[3] = {pos[size_t(v) * 3], pos[size_t(v) * 3 + 1], pos[size_t(v) * 3 + 2]};
            key(int(k), p, user);
            put(p, 12);
            // The normals are the unmoved mesh's in every key, whatever the callback does to the
            // positions.
            put(&nrml[size_t(v) * 3], 12);
        }
    }
    return out;
}
