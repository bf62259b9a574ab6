#pragma once

#include "graphics/GeomDataManager.h"
#include "graphics/IShaderManager.h"
#include "shader/GLFxShaderManager.h"
#include "graphics/ITextureManager.h"
#include "graphics/IndexBuffer.h"
#include "graphics/VertexBuffer.h"

#include <vector>

class Image;

// A texture in GL storage: a 2D texture with the levels of its image, or a
// cube map of six faces. Formats the driver has no equivalent for are
// converted on upload: the signed two-channel height-difference formats
// become signed red-green textures.
class GLTexture : public ITexture {
public:
    // kind as in TextureCreateParams; mipmaps: make the levels an image lacks.
    GLTexture(int kind, bool mipmaps);
    ~GLTexture() override { dispose(); }
    void dispose() override;
    bool setImage(Image* image, int flags, int reserved) override;
    bool setCubeFace(int face, Image* image) override;
    bool update(Image* image) override;
    void setAddressMode(TexAddress u, TexAddress v, TexAddress w) override;

    unsigned getName() const { return name; }
    // GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP.
    unsigned getTarget() const;

private:
    bool upload(unsigned target, Image* image);
    unsigned name = 0;
    bool mipmaps;
};

// Texture files are read when the texture is made; one that cannot be read
// or uploaded gives no texture. Other kinds start empty for the caller.
class GLTextureManager : public ITextureManager {
public:
    ~GLTextureManager() override { deleteAllResources(); }

protected:
    ITexture* createFromParams(const TextureCreateParams& params) override;
};

// A vertex or index buffer in a GL buffer object, with a copy in memory that
// locks hand out; unlock sends the locked range to GL.
template <class Base> class GLBuffer : public Base {
public:
    template <class... A>
    GLBuffer(unsigned target, int elemSize, unsigned glUsage, const void* data, A... args);
    ~GLBuffer() override;
    unsigned getName() const { return name; }

protected:
    char* lockImpl(GDBufferAccess access, int offset, int count) override;
    void unlockImpl() override;
    bool getDataImpl(void* out, int offset, int count) override;
    bool setDataImpl(const void* in, int offset, int count) override;

private:
    void send(int offset, int count);
    unsigned target;
    unsigned name = 0;
    std::vector<char> copy;
    int lockedOffset = 0;
    int lockedCount = 0;
    bool lockWrites = false;
};

typedef GLBuffer<VertexBuffer> GLVertexBuffer;
typedef GLBuffer<IndexBuffer> GLIndexBuffer;

class GLGeomDataManager : public GeomDataManager {
public:
    ~GLGeomDataManager() override { deleteAllResources(); }
    void releaseMemory() override {}
    bool prepareGeometry(ResourceHandle<GeometryData> geometry) override;
    void releaseObject(GraphicsObject*) override {}
    VertexBuffer* createVertexBuffer(int pool, int usage, int numVertices, VertexBufferDecl* decl,
                                     const void* data) override;
    IndexBuffer* createIndexBuffer(int pool, int usage, int numTriangles, int format,
                                   const void* data) override;
    void freeIndexBuffer(IndexBuffer* buffer) override { delete buffer; }
    void freeVertexBuffer(VertexBuffer* buffer) override { delete buffer; }
};

// The least shader manager until the shader language is in.
// Shaders of the GL renderer: definitions parsed by the engine, techniques
// built in the renderer's context.
class GLShaderManager : public GLFxShaderManager {};
