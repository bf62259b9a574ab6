#pragma once

#include "graphics/GeomDataManager.h"
#include "graphics/IShaderManager.h"
#include "graphics/ITextureManager.h"
#include "graphics/Image.h"
#include "graphics/IndexBuffer.h"
#include "graphics/VertexBuffer.h"

#include <algorithm>
#include <vector>

// Resource managers that keep everything in memory, for runs without a GPU:
// tests, benchmarks and headless matches. Textures keep a copy of their
// image; buffers keep their bytes.

class MemoryTexture : public ITexture {
public:
    explicit MemoryTexture(int kind);
    ~MemoryTexture() override { dispose(); }
    void dispose() override;
    bool setImage(Image* image, int flags, int reserved) override;
    bool setCubeFace(int face, Image* image) override;
    bool update(Image* image) override;
    void setAddressMode(TexAddress u, TexAddress v, TexAddress w) override;

    // The image of a 2D texture, or of cube face 0 to 5.
    const Image& image(int face = 0) const { return faces[face >= 0 && face < 6 ? face : 0]; }
    TexAddress addressMode[3] = {TEXADDRESS_WRAP, TEXADDRESS_WRAP, TEXADDRESS_WRAP};

private:
    Image faces[6];
};

// A texture file is read when the texture is made; one that cannot be read
// gives no texture. Other kinds start empty for the caller to fill.
class MemoryTextureManager : public ITextureManager {
public:
    ~MemoryTextureManager() override { deleteAllResources(); }

protected:
    ITexture* createFromParams(const TextureCreateParams& params) override;
};

template <class Base> class MemoryBuffer : public Base {
public:
    template <class... A> MemoryBuffer(int elemSize, A... args) : Base(args...) {
        this->elemSize = elemSize;
        this->size = elemSize * this->numElements;
        bytes.assign(static_cast<size_t>(this->size), 0);
    }
    const std::vector<char>& data() const { return bytes; }

protected:
    char* lockImpl(GDBufferAccess, int offset, int count) override {
        return this->inRange(offset, count) && !bytes.empty() ? bytes.data() + offset * this->elemSize
                                                              : nullptr;
    }
    void unlockImpl() override {}
    bool getDataImpl(void* out, int offset, int count) override {
        if (!out || !this->inRange(offset, count))
            return false;
        std::copy(bytes.begin() + offset * this->elemSize, bytes.begin() + (offset + count) * this->elemSize,
                  static_cast<char*>(out));
        return true;
    }
    bool setDataImpl(const void* in, int offset, int count) override {
        if (!in || !this->inRange(offset, count))
            return false;
        const char* p = static_cast<const char*>(in);
        std::copy(p, p + count * this->elemSize, bytes.begin() + offset * this->elemSize);
        return true;
    }

private:
    std::vector<char> bytes;
};

typedef MemoryBuffer<VertexBuffer> MemoryVertexBuffer;
typedef MemoryBuffer<IndexBuffer> MemoryIndexBuffer;

class MemoryGeomDataManager : public GeomDataManager {
public:
    ~MemoryGeomDataManager() override;
    void releaseMemory() override {}
    bool prepareGeometry(ResourceHandle<GeometryData> geometry) override;
    void releaseObject(GraphicsObject*) override {}
    VertexBuffer* createVertexBuffer(int pool, int usage, int numVertices, VertexBufferDecl* decl,
                                     const void* data) override;
    IndexBuffer* createIndexBuffer(int pool, int usage, int numTriangles, int format,
                                   const void* data) override;
    void freeIndexBuffer(IndexBuffer* buffer) override;
    void freeVertexBuffer(VertexBuffer* buffer) override;

    // Buffers made and not yet freed.
    int liveBuffers() const { return live; }

private:
    int live = 0;
};

// The shader manager's least form until shaders exist.
class MemoryShaderManager : public IShaderManager {};
