/*
 * Reads animation files into MeshAnim objects and shares them by path with a reference count. load
 * looks in the map first and calls read only for a path it lacks; loadAll runs load over a folder,
 * keeps the animations of one mesh, links their level-of-detail frames and releases the rest. The
 * key frames are vertex buffers made by the published geometry manager, so that manager has to
 * exist both when they are read and when they are freed.
 */
#include "graphics/meshanim/AnimationLoader.h"

#include "foundation/File.h"
#include "platform/FileEntry.h"
#include "foundation/FileServer.h"
#include "foundation/LineTokens.h"
#include "graphics/GeomDataManager.h"
#include "graphics/VertexBuffer.h"
#include "graphics/meshanim/MeshAnim.h"
#include "foundation/FloatBits.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Attribute records a vertex can have at the most (more cannot fit 16 registers twice).
const int32_t MAX_ATTRIBUTES = 32;
const int32_t FILE_TYPE_FLOAT = 512;

// There is one buffer for all loads, and each key overwrites the one before it. A key block has to
// be turned into a vertex buffer before the next is read.
unsigned char scratch[AnimationLoader::SCRATCH_SIZE];

bool readInt(File& f, int32_t& out) {
    unsigned char b[4];
    if (f.read(b, 1, 4) != 4)
        return false;
    // Bytes are joined lowest first, whatever the byte order of the machine: 0, 2, 0, 0 gives 512.
    // The unsigned casts keep a top byte of 128 or more from being shifted into the sign bit of an
    // int.
    out = (int32_t)((uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24);
    return true;
}

bool readFloat(File& f, float& out) {
    int32_t bits;
    if (!readInt(f, bits))
        return false;
    out = FloatBits::toFloat(bits);
    return true;
}

} // namespace

AnimationLoader::~AnimationLoader() {
    clear();
}

void AnimationLoader::clear() {
    for (auto& e : entries)
        destroy(e.second.anim);
    entries.clear();
}

void AnimationLoader::destroy(MeshAnim* anim) {
    if (!anim)
        return;
    // Level lists only borrow other animations' frames.
    if (GeomDataManager::manager)
        for (const KeyFrame& k : anim->keyFrames)
            GeomDataManager::manager->freeVertexBuffer(static_cast<VertexBuffer*>(k.data));
    delete anim;
}

MeshAnim* AnimationLoader::read(const char* path, bool loadKeys) {
    File f;
    if (!f.open(path, File::READ, File::BINARY) || !GeomDataManager::manager)
        return nullptr;
    const long long fileSize = f.getSize();
    MeshAnim* a = new MeshAnim();
    char mesh[MeshAnim::NAME_SIZE];
    int32_t keys = 0, vertices = 0, attributes = 0, block = 0;
    // The reads are chained, so the first short one stops the rest and the counts not reached stay
    // 0.
    bool ok = f.read(mesh, 1, MeshAnim::NAME_SIZE) == MeshAnim::NAME_SIZE && readInt(f, a->type) &&
              readInt(f, keys) && readInt(f, vertices) && readInt(f, attributes);
    mesh[MeshAnim::NAME_SIZE - 1] = 0;
    ok = ok && keys >= 0 && vertices > 0 && attributes > 0 && attributes <= MAX_ATTRIBUTES;
    VertexBufferDecl decl;
    for (int32_t i = 0; ok && i < attributes; ++i) {
        int32_t reg = 0, components = 0, type = 0;
        ok = readInt(f, reg) && readInt(f, components) && readInt(f, type);
        VertexAttribute attr;
        attr.reg = (VertAttrReg)reg;
        attr.components = components;
        // The file's float code 512 becomes 0 in the declaration; other codes pass through
        // unchanged.
        attr.type = (VertAttrType)(type == FILE_TYPE_FLOAT ? 0 : type);
        decl.push_back(attr);
    }
    ok = ok && readInt(f, block);
    // The block must be exactly V records of the declared layout, with a
    // position (three floats) first, fit the scratch buffer and be in the file.
    const int vertexSize = ok ? VertexBuffer::vertexSize(decl) : 0;
    // The 84 is the 64-byte name, four int32 values and the block size; each attribute adds 12
    // bytes and each key 4 plus its block. With 100 vertices of 24 bytes, 2 attributes and 10
    // keys, the block must be 2400 and the file at least 84 + 24 + 10 * 2404 = 24148 bytes. The
    // products are taken in 64 bits so that large counts cannot wrap round and pass.
    ok = ok && vertexSize >= 12 && block >= 0 && block <= SCRATCH_SIZE &&
         (long long)vertices * vertexSize == (long long)block &&
         84LL + 12LL * attributes + (long long)keys * (4LL + block) <= fileSize;
    if (ok) {
        std::memcpy(a->name, mesh, sizeof mesh);
        std::memcpy(a->meshName, mesh, sizeof mesh);
        a->keyCount = keys;
    }
    for (int32_t k = 0; ok && loadKeys && k < keys; ++k) {
        float time = 0.0f;
        ok = readFloat(f, time) && f.read(scratch, 1, block) == block;
        VertexBuffer* buffer =
            ok ? GeomDataManager::manager->createVertexBuffer(0, 1, vertices, &decl, scratch) : nullptr;
        if (!buffer) {
            ok = false;
            break;
        }
        // Time, frame and bounds are added together, so one index means the same key in all three
        // lists.
        a->keyTimes.push_back(time);
        a->keyFrames.push_back(KeyFrame{buffer});
        // The box starts inside out, so the first vertex sets both its ends.
        Bounds b;
        for (int i = 0; i < 3; ++i) {
            b.min[i] = FLT_MAX;
            b.max[i] = -FLT_MAX;
        }
        if (const char* data = buffer->lock(GDACCESS_READ, 0, 0)) {
            for (int32_t v = 0; v < vertices; ++v) {
                float p[3];
                // The position is the first thing in a record, so vertex v has it at v *
                // vertexSize. It is copied out because the data is addressed as bytes.
                std::memcpy(p, data + (size_t)v * (size_t)vertexSize, sizeof p);
                for (int i = 0; i < 3; ++i) {
                    b.min[i] = std::min(b.min[i], p[i]);
                    b.max[i] = std::max(b.max[i], p[i]);
                }
            }
        }
        buffer->unlock();
        b.updateSphere();
        a->keyBounds.push_back(b);
    }
    if (!ok) {
        // Keys read before the failure already own buffers, and destroy gives those back with the
        // object.
        destroy(a);
        return nullptr;
    }
    // The duration is the time of the last key. A header-only read has no times and gives 0,
    // though keyCount still holds the number from the file.
    a->duration = a->keyTimes.empty() ? 0.0f : a->keyTimes.back();
    return a;
}

MeshAnim* AnimationLoader::load(const char* folder, const char* file, bool* alreadyLoaded, bool loadKeys) {
    if (alreadyLoaded)
        *alreadyLoaded = false;
    char path[2 * File::MAX_NAME + 8];
    std::snprintf(path, sizeof path, "%s%s.manim", folder ? folder : "", file ? file : "");
    // The key is the joined text exactly as given, so another spelling of the same folder counts
    // as another animation. The lookup ignores loadKeys: a header-only call for a held path gets
    // the shared animation and one more reference.
    auto it = entries.find(path);
    if (it != entries.end()) {
        if (alreadyLoaded)
            *alreadyLoaded = true;
        ++it->second.count;
        return it->second.anim;
    }
    MeshAnim* a = read(path, loadKeys);
    // The keys are what the library shares; a header alone is the caller's.
    if (a && loadKeys)
        entries[path] = Entry{1, a};
    return a;
}

bool AnimationLoader::loadAll(const char* folder, std::list<MeshAnim*>& out, const char* meshName) {
    const std::string dir = folder ? folder : "";
    const std::string mesh = meshName ? meshName : "";
    std::vector<FileEntry> files;
    FileServer::instance().listFiles((dir + "*.manim").c_str(), files);
    // A disk lists in no fixed order; by name every run links alike.
    std::stable_sort(files.begin(), files.end(),
                     [](const FileEntry& a, const FileEntry& b) { return std::strcmp(a.name, b.name) < 0; });
    std::vector<MeshAnim*> found;
    std::vector<MeshAnim*> lodSources;
    for (const FileEntry& e : files) {
        if (e.isFolder())
            continue;
        char name[File::MAX_NAME];
        File::getFileName(e.name, name);
        bool already = false;
        MeshAnim* a = load(dir.c_str(), name, &already, true);
        if (!a)
            continue;
        // Only a new animation is named after its file. One already held keeps its name, which an
        // earlier call may have shortened and other holders see too.
        if (!already) {
            if (char* dot = std::strrchr(name, '.'))
                *dot = 0;
            a->setName(name);
        }
        found.push_back(a);
    }
    for (MeshAnim* a : found) {
        if (!LineTokens::sameNoCase(a->getMeshName(), mesh.c_str()))
            continue;
        if (mesh != a->getName() && std::strstr(a->getName(), mesh.c_str())) {
            const size_t cut = std::min(mesh.size() + 1, std::strlen(a->getName()));
            // For mesh "hero", "hero_walk" becomes "walk": the mesh name and one separator go. The
            // temporary string is needed because setName would otherwise copy from the buffer it
            // is writing to.
            a->setName(std::string(a->getName() + cut).c_str());
        }
        for (int j = 0; j < MeshAnim::NUM_LOD_LISTS; ++j) {
            char wanted[3 * MeshAnim::NAME_SIZE];
            // For "walk" of mesh "hero", list 1 looks for "hero_lod1_walk"; an animation named
            // just "hero" looks for "hero_lod1". Names are compared as they stand at this moment,
            // with letter case counting.
            if (mesh != a->getName())
                std::snprintf(wanted, sizeof wanted, "%s_lod%d_%s", mesh.c_str(), j, a->getName());
            else
                std::snprintf(wanted, sizeof wanted, "%s_lod%d", mesh.c_str(), j);
            for (MeshAnim* other : found)
                if (std::strcmp(other->getName(), wanted) == 0) {
                    // This copies buffer pointers and not vertices, so the lender must stay loaded
                    // as long as the borrower uses them. Noting it in lodSources keeps its
                    // reference from being dropped below.
                    a->setLodKeyFrames(j, other->getKeyFrames());
                    lodSources.push_back(other);
                    break;
                }
        }
        out.push_back(a);
    }
    // The folder's animations of other meshes were only loaded to be looked
    // at: give them back, unless a taken one shares their key frames.
    for (MeshAnim* a : found)
        if (std::find(out.begin(), out.end(), a) == out.end() &&
            std::find(lodSources.begin(), lodSources.end(), a) == lodSources.end())
            release(a);
    return true;
}

std::map<std::string, AnimationLoader::Entry>::iterator AnimationLoader::find(const MeshAnim* anim) {
    // Entries are kept by path; an animation is found by identity.
    auto it = entries.begin();
    // A null animation matches no entry, so the scan runs to the end and callers treat it as not
    // held.
    while (it != entries.end() && (!anim || it->second.anim != anim))
        ++it;
    return it;
}

void AnimationLoader::release(MeshAnim* anim) {
    auto it = find(anim);
    if (it == entries.end())
        return;
    if (it->second.count <= 1) {
        destroy(anim);
        entries.erase(it);
    } else {
        --it->second.count;
    }
}

bool AnimationLoader::retain(MeshAnim* anim) {
    auto it = find(anim);
    if (it == entries.end())
        return false;
    ++it->second.count;
    return true;
}
