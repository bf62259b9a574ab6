#pragma once

#include "graphics/meshanim/SkinInfo.h"

class GraphicsObject;

// Vertex blending of two key frames and software skinning of positions,
// normals and tangents by up to four bone influences a vertex.
//
// Skinning reads the object's geometry streams position (register 0, three
// floats), normal (2), tangent (14), bone weights (1, four floats) and bone
// indices (7, four floats) and writes 6 floats a vertex to each output:
// position and unit normal; unit tangent and normal x tangent. A mesh whose
// bone indices fall outside its body's bones, or a body of 120 bones or
// more, is reported once and left unskinned.
class MeshDeformer {
public:
    // Whether the object's mesh can be skinned: a body of fewer than 120
    // bones, weight and index streams, every index a bone of the body. A
    // bad mesh is reported once (the same report the skinning gives).
    static bool canSkin(GraphicsObject* object);
    // out[i] = (1 - t) a[i] + t b[i] for i below count.
    static void lerp(int count, const float* a, const float* b, float t, float* out);
    // False when nothing was written.
    static bool applySkin(GraphicsObject* object, float* vertexOut, float* tangentOut);
    // Positions and normals from two key blocks of 6 floats a vertex (keyA
    // alone when keyB is null), t clamped to 0 to 1, then skinned.
    static bool lerpAndSkin(GraphicsObject* object, const float* keyA, const float* keyB, float t,
                            float* vertexOut, float* tangentOut);
    // v through the inverse bind record and then the current record; with
    // position false the two moves are left out (directions).
    static void throughBone(float* v, const SkinInfo::BoneRecord& inv, const SkinInfo::BoneRecord& cur,
                            bool position);
};
