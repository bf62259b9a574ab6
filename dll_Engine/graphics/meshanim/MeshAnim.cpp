/*
 * Stores one animation's keys and answers lookups by index, time and level of detail.
 */
#include "graphics/meshanim/MeshAnim.h"

#include <cstring>

MeshAnim::MeshAnim() {
    name[0] = 0;
    meshName[0] = 0;
}

void MeshAnim::setName(const char* text) {
    std::strncpy(name, text ? text : "", NAME_SIZE - 1);
    // strncpy leaves no terminator when the text fills the space, so the last byte is set here;
    // longer names are cut to 63 characters.
    name[NAME_SIZE - 1] = 0;
}

float MeshAnim::getKeyTime(int key) const {
    return key >= 0 && key < (int)keyTimes.size() && key < (int)keyFrames.size() ? keyTimes[(size_t)key]
                                                                                 : -1.0f;
}

const KeyFrame* MeshAnim::getKeyFrame(int key, int lod) const {
    if (key < 0 || key >= (int)keyFrames.size())
        return nullptr;
    if (lod > NUM_LOD_LISTS)
        lod = NUM_LOD_LISTS;
    // Level 2 tries list 1, then list 0, then the base frames. A list too short for this key is
    // passed over like an empty one.
    for (int list = lod - 1; list >= 0; --list)
        if (key < (int)lodKeyFrames[list].size())
            return &lodKeyFrames[list][(size_t)key];
    return &keyFrames[(size_t)key];
}

int MeshAnim::getKeyForTime(float t) const {
    for (size_t k = 0; k < keyTimes.size(); ++k) {
        if (keyTimes[k] == t)
            return (int)k;
        // With keys at 0, 0.5 and 1, a time of 0.7 stops at the third key and gives 1, while 1.2
        // gives -1. The times must ascend for this to hold.
        if (keyTimes[k] > t)
            return k == 0 ? 0 : (int)k - 1;
    }
    return -1;
}

void MeshAnim::setLodKeyFrames(int list, const std::vector<KeyFrame>& frames) {
    if (list >= 0 && list < NUM_LOD_LISTS)
        lodKeyFrames[list] = frames;
}
