/*
 * Deforms a mesh on the CPU: it blends two key blocks when given, then moves each vertex by the
 * weighted sum of its bones. Both public skinning calls put a SoftwareSkinner on the stack and end
 * in its run method, which asks canSkin first, refreshes the bone records and then walks the
 * vertices. canSkin checks the bone indices that the loop later uses unchecked, so the two must
 * agree on which influences count.
 */
#include "graphics/meshanim/MeshDeformer.h"

#include "drivers/ISystem.h"
#include "graphics/AnimationController.h"
#include "graphics/GeometryData.h"
#include "graphics/GraphicsObject.h"
#include "graphics/VertexBuffer.h"
#include "graphics/body/Body.h"
#include "graphics/meshanim/SkinInfo.h"

#include <cmath>
#include <cstring>

namespace {

const int ERROR_ICON = 16;

// The skinning of one call; the software one lives on the caller's stack.
class ISkinner {
public:
    virtual ~ISkinner() = default;
    virtual bool lerpAndSkin(GraphicsObject* object, const float* keyA, const float* keyB, float t,
                             float* vertexOut, float* tangentOut) = 0;
    virtual bool skin(GraphicsObject* object, float* vertexOut, float* tangentOut) = 0;
};

// A stream declared as exactly one float attribute, locked for reading while it lives.
class StreamRead {
public:
    StreamRead(GeometryData* g, VertAttrReg reg, int components, int vertices) {
        buffer = g ? g->getVertexBuffer(reg, components, VATYPE_FLOAT) : nullptr;
        // A stream with fewer elements than the mesh has vertices is not locked. data stays null,
        // and callers treat it as absent.
        if (buffer && buffer->getNumElements() >= vertices)
            data = reinterpret_cast<const float*>(buffer->lock(GDACCESS_READ, 0, 0));
    }
    ~StreamRead() {
        if (buffer)
            buffer->unlock();
    }
    StreamRead(const StreamRead&) = delete;
    StreamRead& operator=(const StreamRead&) = delete;
    const float* data = nullptr;

private:
    VertexBuffer* buffer = nullptr;
};

void normalise(float* v) {
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A vector of almost no length is left alone, which avoids dividing by zero; a mesh without
    // tangents keeps zero ones.
    if (len > 1e-6f)
        for (int i = 0; i < 3; ++i)
            v[i] /= len;
}

// The skin of the object's controller; objects without one keep theirs here
// (a skinned mesh always makes a controller, so this is for odd callers).
SkinInfo& skinOf(GraphicsObject* object) {
    AnimationController* ctrl = object->getAnimCtrl();
    static thread_local SkinInfo fallback;
    if (!ctrl) {
        // The fallback is rebuilt on each call, so the returned reference describes this object
        // only until the next such call on the same thread.
        fallback = SkinInfo(object);
        return fallback;
    }
    SkinInfo& skin = ctrl->getSkinInfo();
    if (skin.getOwner() != object)
        skin.setOwner(object);
    return skin;
}

class SoftwareSkinner : public ISkinner {
public:
    bool lerpAndSkin(GraphicsObject* object, const float* keyA, const float* keyB, float t, float* vertexOut,
                     float* tangentOut) override {
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return run(object, keyA, keyB, t, vertexOut, tangentOut);
    }
    bool skin(GraphicsObject* object, float* vertexOut, float* tangentOut) override {
        return run(object, nullptr, nullptr, 0, vertexOut, tangentOut);
    }

private:
    static bool run(GraphicsObject* object, const float* keyA, const float* keyB, float t, float* vertexOut,
                    float* tangentOut) {
        // This check must come first: it also ensures that there is a geometry with at least one
        // vertex, which the code below relies on.
        if (!vertexOut || !MeshDeformer::canSkin(object))
            return false;
        SkinInfo& skin = skinOf(object);
        skin.refresh();
        GeometryData* g = object->getReadOnlyGeom();
        const int n = g->numVertices();
        StreamRead pos(g, VAREG_POSITION, 3, n), nor(g, VAREG_NORMAL, 3, n), tan(g, VAREG_TANGENT, 3, n),
            wts(g, VAREG_WEIGHTS, 4, n), ids(g, VAREG_BONE_IDS, 4, n);
        // Positions may come from the key block instead of the mesh, but weights and indices must
        // come from the mesh. Missing normals or tangents are read as zero.
        if (!(keyA || pos.data) || !wts.data || !ids.data)
            return false;
        for (int v = 0; v < n; ++v) {
            float p[3], nm[3] = {0, 0, 0}, tg[3] = {0, 0, 0};
            for (int i = 0; i < 3; ++i) {
                if (keyA) {
                    // A key block holds position then normal, six floats a vertex, so vertex 2
                    // starts at float 12 and its normal at 15. With t at 0.25, values 0 and 8
                    // blend to 2.
                    const float a = keyA[v * 6 + i], an = keyA[v * 6 + 3 + i];
                    p[i] = keyB ? (1 - t) * a + t * keyB[v * 6 + i] : a;
                    nm[i] = keyB ? (1 - t) * an + t * keyB[v * 6 + 3 + i] : an;
                } else {
                    p[i] = pos.data[v * 3 + i];
                    nm[i] = nor.data ? nor.data[v * 3 + i] : 0.0f;
                }
                // Key blocks carry no tangents, so these come from the mesh even when the
                // positions are blended.
                tg[i] = tan.data ? tan.data[v * 3 + i] : 0.0f;
            }
            float sp[3] = {0, 0, 0}, sn[3] = {0, 0, 0}, st[3] = {0, 0, 0};
            for (int i = 0; i < 4; ++i) {
                const float w = wts.data[v * 4 + i];
                // The first zero weight ends the list, and later influences are ignored even if
                // they are not zero. canSkin stops at the same place, so an index past it is
                // neither checked nor used.
                if (w == 0.0f)
                    break;
                const int b = (int)ids.data[v * 4 + i];
                const SkinInfo::BoneRecord& inv = skin.inverseBind(b);
                const SkinInfo::BoneRecord& cur = skin.current(b);
                float a[3], c[3], d[3];
                // throughBone changes its vector in place, so every bone gets a fresh copy of the
                // unskinned vertex.
                std::memcpy(a, p, sizeof a);
                std::memcpy(c, nm, sizeof c);
                std::memcpy(d, tg, sizeof d);
                MeshDeformer::throughBone(a, inv, cur, true);
                MeshDeformer::throughBone(c, inv, cur, false);
                MeshDeformer::throughBone(d, inv, cur, false);
                for (int k = 0; k < 3; ++k) {
                    // The weights are used as they are, so they should add up to 1; a sum of 0.75
                    // would shrink the position towards the origin.
                    sp[k] += w * a[k];
                    sn[k] += w * c[k];
                    st[k] += w * d[k];
                }
            }
            // Scaling and summing change the length of directions, so both are made unit length
            // before the cross product below uses them.
            normalise(sn);
            normalise(st);
            float* out = vertexOut + v * 6;
            std::memcpy(out, sp, sizeof sp);
            std::memcpy(out + 3, sn, sizeof sn);
            if (tangentOut) {
                float* tout = tangentOut + v * 6;
                std::memcpy(tout, st, sizeof st);
                // Normal (0, 0, 1) and tangent (1, 0, 0) give (0, 1, 0).
                tout[3] = sn[1] * st[2] - sn[2] * st[1];
                tout[4] = sn[2] * st[0] - sn[0] * st[2];
                tout[5] = sn[0] * st[1] - sn[1] * st[0];
            }
        }
        return true;
    }
};

} // namespace

void MeshDeformer::throughBone(float* v, const SkinInfo::BoneRecord& inv, const SkinInfo::BoneRecord& cur,
                               bool position) {
    // The inverse record's position is added before its rotation, so it has to be stored as the
    // negative of the bind position. With no rotation and unit scales, x = 5 with inverse -3 and
    // current 4 ends at 6.
    if (position)
        for (int i = 0; i < 3; ++i)
            v[i] += inv.position[i];
    inv.orientation.rotateVector(v);
    for (int i = 0; i < 3; ++i)
        v[i] *= inv.scale[i] * cur.scale[i];
    cur.orientation.rotateVector(v);
    if (position)
        for (int i = 0; i < 3; ++i)
            v[i] += cur.position[i];
}

bool MeshDeformer::canSkin(GraphicsObject* object) {
    if (!object || !object->getBody())
        return false;
    SkinInfo& skin = skinOf(object);
    // The bone count is tested before any vertex data is read, so a body with too many bones fails
    // whatever its mesh holds.
    if ((int)object->getBody()->getBones().size() >= SkinInfo::MAX_BONES) {
        if (skin.takeReport())
            ISystem::showMsgBox("Maximum number of bones reached", "Error", ERROR_ICON);
        return false;
    }
    GeometryData* g = object->getReadOnlyGeom();
    const int n = g ? g->numVertices() : 0;
    if (n <= 0)
        return false;
    StreamRead wts(g, VAREG_WEIGHTS, 4, n), ids(g, VAREG_BONE_IDS, 4, n);
    if (!wts.data || !ids.data)
        return false;
    // Every index a vertex uses must name a bone of the skin.
    for (int v = 0; v < n; ++v)
        for (int i = 0; i < 4 && wts.data[v * 4 + i] != 0.0f; ++i) {
            const float b = ids.data[v * 4 + i];
            // The test is written as a negated range so that a NaN index, which fails every
            // comparison, is refused too. A fraction passes and is cut off later: 2.7 uses bone 2.
            if (!(b >= 0.0f && b < (float)skin.getNumBones())) {
                if (skin.takeReport())
                    ISystem::showMsgBox("Bone index out of range in skinned mesh", "Error", ERROR_ICON);
                return false;
            }
        }
    return true;
}

void MeshDeformer::lerp(int count, const float* a, const float* b, float t, float* out) {
    // Each result depends only on its own index, so out may be the same array as a or b. t is not
    // clamped here: 1.5 goes past b.
    for (int i = 0; i < count; ++i)
        out[i] = (1 - t) * a[i] + t * b[i];
}

bool MeshDeformer::applySkin(GraphicsObject* object, float* vertexOut, float* tangentOut) {
    SoftwareSkinner skinner;
    return skinner.skin(object, vertexOut, tangentOut);
}

bool MeshDeformer::lerpAndSkin(GraphicsObject* object, const float* keyA, const float* keyB, float t,
                               float* vertexOut, float* tangentOut) {
    // Without this test a null keyA would make run skin the mesh's own positions, as applySkin
    // does.
    if (!keyA)
        return false;
    SoftwareSkinner skinner;
    return skinner.lerpAndSkin(object, keyA, keyB, t, vertexOut, tangentOut);
}
