/*
 * Checks how ParticleMesh reserves ranges and keeps batch state. The tests go through take(),
 * which calls beginUpdate() and returns its outputs, and compare these with getSize() and the
 * static batch accessors. Nothing here begins a pass or flushes, so used counts only grow within a
 * mesh and no OpenGL context is needed.
 */
#include "StubShader.h"

#include "graphics/particles/ParticleMesh.h"

#include <gtest/gtest.h>

#include <type_traits>

// Two copies would free the shared stores twice.
static_assert(!std::is_copy_constructible<ParticleMesh>::value, "the particle mesh is not copyable");
static_assert(!std::is_copy_assignable<ParticleMesh>::value, "the particle mesh is not assignable");

namespace {

struct Range {
    ParticleMesh::Vertex* vertices = nullptr;
    unsigned short* indices = nullptr;
    // beginUpdate() can't produce -7, so finding it afterwards proves that a refused request left
    // these outputs alone.
    int firstVertex = -7, firstTriangle = -7;
};

Range take(ParticleMesh& mesh, IShader* shader, int nv, int nt) {
    Range r;
    mesh.beginUpdate(shader, nv, nt, &r.vertices, &r.indices, &r.firstVertex, &r.firstTriangle);
    return r;
}

} // namespace

TEST(ParticleMesh, HandsOutRangesStrictlyBelowTheLimits) {
    struct Case {
        int usedVertices, usedTriangles, nv, nt;
        bool fits;
    };
    // The cases sit on both sides of each limit, first on an empty mesh and then on a partly
    // filled one: 4000 + 3999 = 7999 vertices fit and 4000 + 4000 = 8000 don't; 8000 + 7999 =
    // 15999 triangles fit and 8000 + 8000 = 16000 don't. The last row refuses a negative count.
    const Case cases[] = {
        {0, 0, 7999, 10, true},     {0, 0, 8000, 10, false},     {0, 0, 10, 15999, true},
        {0, 0, 10, 16000, false},   {4000, 10, 3999, 10, true},  {4000, 10, 4000, 10, false},
        {10, 8000, 10, 7999, true}, {10, 8000, 10, 8000, false}, {0, 0, -1, 0, false},
    };
    StubShader shader;
    for (const Case& c : cases) {
        // A new mesh for each case starts with both counts at zero.
        ParticleMesh mesh;
        if (c.usedVertices || c.usedTriangles) {
            // This first range only brings the mesh to the case's starting fill, so it must fit
            // itself.
            const Range first = take(mesh, &shader, c.usedVertices, c.usedTriangles);
            ASSERT_NE(first.vertices, nullptr);
        }
        const Range r = take(mesh, &shader, c.nv, c.nt);
        int v = 0, t = 0;
        mesh.getSize(v, t);
        if (c.fits) {
            ASSERT_NE(r.vertices, nullptr) << c.nv << " " << c.nt;
            EXPECT_NE(r.indices, nullptr);
            EXPECT_EQ(r.firstVertex, c.usedVertices);
            EXPECT_EQ(r.firstTriangle, c.usedTriangles);
            EXPECT_EQ(v, c.usedVertices + c.nv);
            EXPECT_EQ(t, c.usedTriangles + c.nt);
            // The whole range can be written.
            r.vertices[c.nv - 1].color[3] = 1.0f;
            r.indices[c.nt * 3 - 1] = 7;
        } else {
            EXPECT_EQ(r.vertices, nullptr) << c.nv << " " << c.nt;
            EXPECT_EQ(r.indices, nullptr);
            EXPECT_EQ(r.firstVertex, -7);
            EXPECT_EQ(r.firstTriangle, -7);
            EXPECT_EQ(v, c.usedVertices);
            EXPECT_EQ(t, c.usedTriangles);
        }
    }
}

TEST(ParticleMesh, RangesFollowEachOtherAndTheLastBatchStateWins) {
    ParticleMesh mesh;
    StubShader additive(0), alpha(1);
    const Range a = take(mesh, &additive, 4, 2);
    const Range b = take(mesh, &alpha, 8, 4);
    ASSERT_NE(a.vertices, nullptr);
    ASSERT_NE(b.vertices, nullptr);
    // The second range starts right after the first: 4 vertices on, and 2 triangles * 3 = 6
    // indices on.
    EXPECT_EQ(b.vertices - a.vertices, 4);
    EXPECT_EQ(b.indices - a.indices, 6);
    EXPECT_EQ(b.firstVertex, 4);
    EXPECT_EQ(b.firstTriangle, 2);
    EXPECT_EQ(ParticleMesh::batchTechnique(), 1);
    // A refused request still takes its shader's batch state.
    const Range refused = take(mesh, &additive, 9000, 1);
    EXPECT_EQ(refused.vertices, nullptr);
    EXPECT_EQ(ParticleMesh::batchTechnique(), 0);
}
