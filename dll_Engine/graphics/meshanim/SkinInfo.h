#pragma once

#include "foundation/math/MMatrix.h"
#include "foundation/math/Quaternion.h"

class GraphicsObject;

// The bind pose and the current pose of up to MAX_BONES bones of a skinned
// object's body. Records are position, orientation and per-axis scale; the
// inverse bind record undoes a bone's absolute initial transform.
class SkinInfo {
public:
    enum { MAX_BONES = 120 };

    struct BoneRecord {
        float position[3] = {0.0f, 0.0f, 0.0f};
        Quaternion orientation;
        float scale[3] = {1.0f, 1.0f, 1.0f};
    };

    SkinInfo() = default;
    // The inverse bind pose of the object's body (no bones without one).
    explicit SkinInfo(GraphicsObject* object);

    // The current pose from the bones, interpolated between ticks.
    void refresh();

    GraphicsObject* getOwner() const { return owner; }
    void setOwner(GraphicsObject* o) { owner = o; }
    int getNumBones() const { return boneCount; }
    const BoneRecord& current(int bone) const { return pose[bone]; }
    const BoneRecord& inverseBind(int bone) const { return inverse[bone]; }
    // A bad mesh is reported only once.
    bool takeReport() {
        const bool first = !reported;
        reported = true;
        return first;
    }

    // Published for the renderer.
    MMath::MMatrix matrices[MAX_BONES];
    MMath::MMatrix normalMatrices[MAX_BONES];

private:
    GraphicsObject* owner = nullptr;
    int boneCount = 0;
    BoneRecord pose[MAX_BONES];
    BoneRecord inverse[MAX_BONES];
    bool reported = false;
};
