#pragma once

#include "foundation/TRecycled.h"
#include "graphics/Bounds.h"
#include "graphics/meshanim/KeyFrame.h"

#include <cstdint>
#include <vector>

// One mesh (vertex) animation: key frames, each a complete vertex block of
// the mesh with its time and bounds, read from a ".manim" file by the
// animation library (AnimationLoader). Level-of-detail variants of the same
// animation lend their key frames to the lists for levels 0 to 2. Copies
// share the vertex buffers.
class MeshAnim : public TRecycled<MeshAnim> {
public:
    enum { NAME_SIZE = 64, NUM_LOD_LISTS = 3 };

    MeshAnim();

    static const char* getClassName() { return "Graphics.MeshAnim"; }
    const char* getName() const { return name; }
    void setName(const char* text);
    const char* getMeshName() const { return meshName; }
    int getType() const { return type; }
    int getNumKeys() const { return keyCount; }
    float getDuration() const { return duration; }
    bool isLoaded() const { return !keyFrames.empty(); }

    // -1 outside the keys.
    float getKeyTime(int key) const;
    // Null outside the keys. lod 0 is the base key frame; 1 to 3 (larger
    // counts as 3) the level list lod - 1, falling back to lower lists while
    // a list is empty, then to the base key frame.
    const KeyFrame* getKeyFrame(int key, int lod) const;
    // The first key whose time equals t; else the key before the first key
    // whose time exceeds t (key 0 when that is the first); -1 past every key.
    int getKeyForTime(float t) const;
    // No range check: key must be below getNumKeys().
    const Bounds& getBounds(int key) const { return keyBounds[(size_t)key]; }

    // The base key frames, to lend to another animation's level list.
    const std::vector<KeyFrame>& getKeyFrames() const { return keyFrames; }
    void setLodKeyFrames(int list, const std::vector<KeyFrame>& frames);

private:
    friend class AnimationLoader;

    char name[NAME_SIZE];
    char meshName[NAME_SIZE];
    int type = 0;
    int keyCount = 0;
    float duration = 0.0f;
    std::vector<int32_t> keyValuesA;
    std::vector<int32_t> keyValuesB;
    std::vector<float> keyTimes;
    std::vector<KeyFrame> keyFrames;
    std::vector<KeyFrame> lodKeyFrames[NUM_LOD_LISTS];
    std::vector<Bounds> keyBounds;
};
