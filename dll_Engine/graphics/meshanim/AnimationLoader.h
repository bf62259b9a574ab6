#pragma once

#include <list>
#include <map>
#include <string>

class MeshAnim;

// The process-wide library of mesh animations, by file path with reference
// counts; AnimationController::loader is the one instance.
//
// A ".manim" file (little-endian, no gaps): the 64-byte mesh name, the
// animation type, the key count K, the vertex count V, the attribute count
// S, S attributes of three int32 (register, components, type), the key
// block size B, then K keys of a float time and B bytes of V vertex records.
// Every size is checked against the file and the key scratch buffer before
// anything is read into it; a file that does not hold what it announces is
// refused whole.
class AnimationLoader {
public:
    // Key blocks pass through one scratch buffer of this size.
    enum { SCRATCH_SIZE = 2097152 };

    AnimationLoader() = default;
    ~AnimationLoader();
    AnimationLoader(const AnimationLoader&) = delete;
    AnimationLoader& operator=(const AnimationLoader&) = delete;

    // folder + file + ".manim": the library's animation (alreadyLoaded set
    // and its count raised) or a new one; null when the file does not open,
    // is refused, or there is no geometry manager to hold the key frames.
    // Without loadKeys only the header is read and the caller owns the result.
    MeshAnim* load(const char* folder, const char* file, bool* alreadyLoaded, bool loadKeys);
    // Every ".manim" of the folder is loaded; those of the mesh (any letter
    // case) are named after what follows the mesh name in their file name,
    // get their level-of-detail variants linked and go to out. Always true.
    bool loadAll(const char* folder, std::list<MeshAnim*>& out, const char* meshName);
    // Drops one reference; the last destroys the animation. Null or an
    // animation the library does not hold does nothing.
    void release(MeshAnim* anim);
    // One more reference on an animation the library holds; false for others.
    bool retain(MeshAnim* anim);

    // Destroys every animation, freeing its key frames; the geometry manager
    // that made them must still exist (a renderer that goes takes them along).
    void clear();
    // Animations held.
    int size() const { return (int)entries.size(); }

private:
    struct Entry {
        int count;
        MeshAnim* anim;
    };
    MeshAnim* read(const char* path, bool loadKeys);
    std::map<std::string, Entry>::iterator find(const MeshAnim* anim);
    static void destroy(MeshAnim* anim);

    std::map<std::string, Entry> entries;
};
