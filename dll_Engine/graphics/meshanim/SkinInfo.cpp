/*
 * Prepares per-bone records for skinning: the constructor fixes the bone count and inverts each
 * initial transform once, and refresh() rewrites the current poses on each call. A null bone keeps
 * its default record in both arrays.
 */
#include "graphics/meshanim/SkinInfo.h"

#include "graphics/GraphicsObject.h"
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"

SkinInfo::SkinInfo(GraphicsObject* object) : owner(object) {
    Body* body = object ? object->getBody() : nullptr;
    if (!body)
        return;
    const int bones = (int)body->getBones().size();
    boneCount = bones < MAX_BONES ? bones : MAX_BONES;
    pose.assign(size_t(boneCount), BoneRecord());
    inverse.assign(size_t(boneCount), BoneRecord());
    for (int b = 0; b < boneCount; ++b) {
        const Bone* bone = body->getBones()[(size_t)b];
        if (!bone)
            continue;
        float p[3], s[3];
        Quaternion q;
        bone->getAbsInitialTransform(p, &q, s);
        BoneRecord& r = inverse[size_t(b)];
        for (int i = 0; i < 3; ++i) {
            // Each part is inverted on its own; the negated position is neither rotated nor
            // scaled.
            r.position[i] = -p[i];
            // A scale of 2 gives 0.5; a scale of 0 gives 0 instead of an infinity.
            r.scale[i] = s[i] != 0.0f ? 1.0f / s[i] : 0.0f;
        }
        r.orientation = Quaternion(q.w, -q.x, -q.y, -q.z);
    }
}

void SkinInfo::refresh() {
    Body* body = owner ? owner->getBody() : nullptr;
    if (!body)
        return;
    const int bones = (int)body->getBones().size();
    // Both bounds matter: the arrays keep their first size, while the body's bone list may have
    // changed.
    for (int b = 0; b < boneCount && b < bones; ++b) {
        if (const Bone* bone = body->getBones()[(size_t)b]) {
            BoneRecord& r = pose[size_t(b)];
            bone->interpPosition(r.position);
            r.orientation = bone->interpOrientation();
            bone->interpScaling(r.scale);
        }
    }
}
