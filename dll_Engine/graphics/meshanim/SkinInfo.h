#pragma once

#include "foundation/math/Quaternion.h"

#include <cstddef>
#include <vector>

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
    // A bone past the body's reads as the rest record.
    const BoneRecord& current(int bone) const {
        return bone >= 0 && bone < boneCount ? pose[size_t(bone)] : rest();
    }
    const BoneRecord& inverseBind(int bone) const {
        return bone >= 0 && bone < boneCount ? inverse[size_t(bone)] : rest();
    }
    // A bad mesh is reported only once.
    bool takeReport() {
        const bool first = !reported;
        reported = true;
        return first;
    }

private:
    static const BoneRecord& rest() {
        static const BoneRecord none;
        return none;
    }
    GraphicsObject* owner = nullptr;
    int boneCount = 0;
    // One record a bone of the body: every ship's controller has its own.
    std::vector<BoneRecord> pose;
    std::vector<BoneRecord> inverse;
    bool reported = false;
};
