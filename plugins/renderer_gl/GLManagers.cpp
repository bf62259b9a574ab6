/*
 * Holds the GL side of textures and of vertex and index buffers. A texture picks a GL layout from
 * the image's format, uploads as many levels as the image's bytes cover and records the image's
 * description, against which later in-place updates are compared. A buffer keeps a copy in memory:
 * writes go into the copy first, and send passes the touched range on to GL. Texture and buffer
 * bindings are put back after use, so these calls can come between someone else's GL calls. A GL
 * context must be current throughout.
 */
#define GL_GLEXT_PROTOTYPES
#include "GLManagers.h"

#include "graphics/Image.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

namespace {

// The three format arguments of glTexImage2D. glTexSubImage2D takes only the last two, since the
// storage's internal format is already fixed by then.
struct PixelLayout {
    GLint internal;
    GLenum format;
    GLenum type;
};

// The GL layout of an uncompressed image's format and bytes a pixel.
bool layoutOf(const Image& image, PixelLayout& out) {
    // out is filled before the bytes a pixel are compared, so it means something only when the
    // result is true: RGB data with 4 bytes a pixel leaves GL_RGB8 in out and still returns false.
    switch (image.getFormat()) {
    case Image::CODE_RGB:
        out = {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE};
        return image.getBpp() == 3;
    case Image::CODE_BGR:
        out = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE};
        return image.getBpp() == 3;
    case Image::CODE_RGBA:
        out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
        return image.getBpp() == 4;
    case Image::CODE_BGRA:
        out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
        return image.getBpp() == 4;
    case Image::CODE_LUMINANCE:
        out = {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE};
        return image.getBpp() == 1;
    case Image::CODE_LUMINANCE_ALPHA:
        out = {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE};
        return image.getBpp() == 2;
    case Image::CODE_ALPHA:
    // GL's own constant is accepted as a format code beside the engine's.
    case GL_ALPHA:
        // A 16-bit alpha file holds two channels.
        if (image.getBpp() == 2)
            out = {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE};
        else
            out = {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE};
        return image.getBpp() <= 2;
    // The signed normalised formats make GL deliver -1 to 1 to the sampler, so a byte of -127
    // reads as -1 without scaling by hand.
    case Image::CODE_HILO8:
        out = {GL_RG8_SNORM, GL_RG, GL_BYTE};
        return image.getBpp() == 2;
    case Image::CODE_HILO16:
        out = {GL_RG16_SNORM, GL_RG, GL_SHORT};
        return image.getBpp() == 2;
    default:
        return false;
    }
}

// Gives 0 for a format without a block-compressed equivalent, which upload takes as a refusal.
GLenum compressedFormat(int format) {
    switch (format) {
    // Format 7 goes to the DXT1 variant without alpha, IMAGEFORMAT_DXT1 to the one with alpha;
    // both take 8 bytes a block.
    case 7:
        return GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
    case IMAGEFORMAT_DXT1:
        return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    case IMAGEFORMAT_DXT3:
        return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    case IMAGEFORMAT_DXT5:
        return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    default:
        return 0;
    }
}

// A mode without a case of its own falls back to repeat, which is also GL's initial wrap mode.
GLint wrapMode(TexAddress a) {
    switch (a) {
    case TEXADDRESS_CLAMP:
        return GL_CLAMP;
    case TEXADDRESS_CLAMP_TO_EDGE:
        return GL_CLAMP_TO_EDGE;
    case TEXADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    default:
        return GL_REPEAT;
    }
}

// Keeps the caller's texture binding of a target.
class BindingGuard {
public:
    // The old binding has to be read before it is replaced. Bindings belong to the active texture
    // unit, so the same unit must be active again when the guard is destroyed.
    BindingGuard(GLenum target, GLuint name) : target(target) {
        glGetIntegerv(target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D,
                      &old);
        glBindTexture(target, name);
    }
    ~BindingGuard() { glBindTexture(target, static_cast<GLuint>(old)); }

private:
    GLenum target;
    GLint old = 0;
};

} // namespace

// No GL texture is made yet: the first setImage or setCubeFace generates the name, and until then
// getName gives 0. Any kind other than the cube map is treated as 2D.
GLTexture::GLTexture(int kind, bool m) : mipmaps(m) {
    textureType = kind == TextureCreateParams::KIND_CUBE_MAP ? static_cast<int>(TYPE_CUBE_MAP)
                                                             : static_cast<int>(TYPE_2D);
}

unsigned GLTexture::getTarget() const {
    return textureType == TYPE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
}

// Zeroing the name makes a second call harmless, as when the destructor follows an explicit
// dispose, and lets a later setImage start over with a new texture.
void GLTexture::dispose() {
    if (name)
        glDeleteTextures(1, &name);
    name = 0;
    info = TexImageInfo();
    disposed = true;
}

// Fills the texture that the caller has already bound through a BindingGuard; target is
// GL_TEXTURE_2D or a single cube face. False can also come after levels were sent, because GL's
// errors are looked at only at the end.
bool GLTexture::upload(unsigned target, Image* image) {
    if (!image || !image->hasData() || image->getWidth() <= 0 || image->getHeight() <= 0)
        return false;
    // Errors left over from earlier calls would otherwise be blamed on this upload by the check at
    // the end.
    while (glGetError() != GL_NO_ERROR) {
    }
    // The image's rows are packed tightly. With GL's default alignment of 4, a 5-pixel RGB row of
    // 15 bytes would be read as 16 and the picture would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const uint8_t* data = image->getData();
    int64_t offset = 0, total = image->getSize();
    int w = image->getWidth(), h = image->getHeight(), levels = 0;
    if (image->isCompressed()) {
        GLenum f = compressedFormat(image->getFormat());
        if (!f)
            return false;
        int bs = f == GL_COMPRESSED_RGB_S3TC_DXT1_EXT || f == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT ? 8 : 16;
        for (int l = 0; l < image->getNumMipmaps() && w > 0 && h > 0; ++l) {
            // Sides round up to whole 4 x 4 blocks, and 64-bit arithmetic keeps big sizes from
            // overflowing. A 10 x 6 level of DXT1 takes 8 * 3 * 2 = 48 bytes.
            int64_t bytes = static_cast<int64_t>(bs) * ((w + 3) / 4) * ((h + 3) / 4);
            if (offset + bytes > total)
                break;
            glCompressedTexImage2D(target, l, f, w, h, 0, static_cast<GLsizei>(bytes), data + offset);
            offset += bytes;
            ++levels;
            // The shorter side is held at 1 while the longer one goes on shrinking: 8 x 2 is
            // followed by 4 x 1, 2 x 1 and 1 x 1.
            w = std::max(w >> 1, 1);
            h = std::max(h >> 1, 1);
        }
    } else {
        PixelLayout p;
        if (!layoutOf(*image, p))
            return false;
        // The levels the buffer holds: a level with a side of 0 ends them.
        for (int l = 0; l < image->getNumMipmaps() && w > 0 && h > 0; ++l) {
            int64_t bytes = image->levelBytes(w, h);
            if (offset + bytes > total)
                break;
            glTexImage2D(target, l, p.internal, w, h, 0, p.format, p.type, data + offset);
            offset += bytes;
            ++levels;
            w >>= 1;
            h >>= 1;
        }
    }
    if (levels == 0)
        return false;
    // Filter and level settings belong to the cube map as a whole, so a face target is turned back
    // into the target it is bound to.
    GLenum bindTarget = target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
    // A mipmapped texture that lacks expected levels is incomplete and does not sample, so GL is
    // told where the chain ends: three levels give a maximum of 2.
    glTexParameteri(bindTarget, GL_TEXTURE_MAX_LEVEL, levels - 1);
    bool generate = mipmaps && levels == 1 && bindTarget == GL_TEXTURE_2D && !image->isCompressed();
    if (generate) {
        // The maximum of 0 just set would leave glGenerateMipmap nothing to make; 1000 is GL's
        // initial value.
        glTexParameteri(bindTarget, GL_TEXTURE_MAX_LEVEL, 1000);
        glGenerateMipmap(bindTarget);
    }
    glTexParameteri(bindTarget, GL_TEXTURE_MIN_FILTER,
                    levels > 1 || generate ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(bindTarget, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return glGetError() == GL_NO_ERROR;
}

// info changes only after a successful upload, since update relies on it to describe the storage.
// When a first upload fails the name stays allocated until dispose frees it.
bool GLTexture::setImage(Image* image, int, int) {
    if (textureType != TYPE_2D || !image)
        return false;
    if (!name)
        glGenTextures(1, &name);
    BindingGuard bind(GL_TEXTURE_2D, name);
    if (!upload(GL_TEXTURE_2D, image))
        return false;
    info = TexImageInfo(*image);
    disposed = false;
    return true;
}

// face counts in GL's order +X, -X, +Y, -Y, +Z, -Z, because it is added to the constant of the
// first. One call fills one face, and info is taken from face 0 alone.
bool GLTexture::setCubeFace(int face, Image* image) {
    if (textureType != TYPE_CUBE_MAP || face < 0 || face > 5 || !image)
        return false;
    if (!name)
        glGenTextures(1, &name);
    BindingGuard bind(GL_TEXTURE_CUBE_MAP, name);
    if (!upload(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), image))
        return false;
    // Clamping keeps the filter from blending in texels of a face's opposite edge, which would
    // show as seams.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    if (face == 0)
        info = TexImageInfo(*image);
    return true;
}

bool GLTexture::update(Image* image) {
    // The storage must be made again for another size or pixel format.
    PixelLayout p;
    // layoutOf stands last because it dereferences the image and fills p for the call below.
    // Compressed images are refused since glTexSubImage2D takes plain pixels.
    if (!name || textureType != TYPE_2D || !image || !image->hasData() || image->isCompressed() ||
        image->getWidth() != info.width || image->getHeight() != info.height ||
        image->getFormat() != info.format || image->getBpp() != info.bpp || !layoutOf(*image, p))
        return false;
    BindingGuard bind(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, info.width, info.height, p.format, p.type, image->getData());
    return glGetError() == GL_NO_ERROR;
}

// Before the first upload there is no GL texture to hold the modes, and they are not remembered
// for later.
void GLTexture::setAddressMode(TexAddress u, TexAddress v, TexAddress w) {
    if (!name)
        return;
    GLenum target = getTarget();
    BindingGuard bind(target, name);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode(u));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode(v));
    glTexParameteri(target, GL_TEXTURE_WRAP_R, wrapMode(w));
}

ITexture* GLTextureManager::createFromParams(const TextureCreateParams& params) {
    GLTexture* t = new GLTexture(params.kind, params.mipmaps);
    if (params.kind == TextureCreateParams::KIND_FILE) {
        Image* image = new Image();
        bool ok = image->load(params.name) && t->setImage(image, 0, 0);
        // GL copies the pixels during the upload, so the image is no longer needed, whether or not
        // it worked.
        delete image;
        if (!ok) {
            delete t;
            return nullptr;
        }
    }
    return t;
}

// The base constructor must have set numElements from args, which is why the size is worked out in
// the body: 100 elements of 32 bytes make 3200. data, if given, must hold that many bytes; without
// it the buffer starts zeroed.
template <class Base>
template <class... A>
GLBuffer<Base>::GLBuffer(unsigned t, int elemSize, unsigned glUsage, const void* data, A... args)
    : Base(args...), target(t) {
    this->elemSize = elemSize;
    this->size = elemSize * this->numElements;
    copy.assign(static_cast<size_t>(this->size), 0);
    if (data)
        std::memcpy(copy.data(), data, copy.size());
    glGenBuffers(1, &name);
    GLint old = 0;
    glGetIntegerv(target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING,
                  &old);
    glBindBuffer(target, name);
    glBufferData(target, this->size, copy.data(), glUsage);
    glBindBuffer(target, static_cast<GLuint>(old));
}

template <class Base> GLBuffer<Base>::~GLBuffer() {
    if (name)
        glDeleteBuffers(1, &name);
}

// offset and count are in elements and become bytes here: offset 10 and count 4 with 32-byte
// elements send 128 bytes from byte 320. The range must already have been checked by the caller.
template <class Base> void GLBuffer<Base>::send(int offset, int count) {
    if (count <= 0)
        return;
    GLint old = 0;
    glGetIntegerv(target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING,
                  &old);
    glBindBuffer(target, name);
    glBufferSubData(target, static_cast<GLintptr>(offset) * this->elemSize,
                    static_cast<GLsizeiptr>(count) * this->elemSize, copy.data() + offset * this->elemSize);
    glBindBuffer(target, static_cast<GLuint>(old));
}

// Hands out a pointer straight into the copy, so GL sees nothing until unlock. A range outside the
// buffer or an empty buffer gives null, and only one locked range is remembered at a time.
template <class Base> char* GLBuffer<Base>::lockImpl(GDBufferAccess access, int offset, int count) {
    if (!this->inRange(offset, count) || copy.empty())
        return nullptr;
    lockedOffset = offset;
    lockedCount = count;
    lockWrites = access != GDACCESS_READ;
    return copy.data() + offset * this->elemSize;
}

template <class Base> void GLBuffer<Base>::unlockImpl() {
    if (lockWrites)
        send(lockedOffset, lockedCount);
    // With the count at 0 a repeated unlock sends nothing.
    lockedCount = 0;
}

template <class Base> bool GLBuffer<Base>::getDataImpl(void* out, int offset, int count) {
    if (!out || !this->inRange(offset, count))
        return false;
    // Read back from GL: what the driver holds is what gets drawn.
    GLint old = 0;
    glGetIntegerv(target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING,
                  &old);
    glBindBuffer(target, name);
    glGetBufferSubData(target, static_cast<GLintptr>(offset) * this->elemSize,
                       static_cast<GLsizeiptr>(count) * this->elemSize, out);
    glBindBuffer(target, static_cast<GLuint>(old));
    return glGetError() == GL_NO_ERROR;
}

template <class Base> bool GLBuffer<Base>::setDataImpl(const void* in, int offset, int count) {
    if (!in || !this->inRange(offset, count))
        return false;
    // The copy is written first because send reads from it, and later locks hand it out as the
    // current contents.
    std::memcpy(copy.data() + offset * this->elemSize, in, static_cast<size_t>(count) * this->elemSize);
    send(offset, count);
    return true;
}

// The member bodies are visible only here, so both kinds are instantiated for the other files. The
// constructor, a template itself, is instantiated by the two create methods below.
template class GLBuffer<VertexBuffer>;
template class GLBuffer<IndexBuffer>;

// Buffers reach GL when they are made, so being ready only means that the handle resolves and no
// vertex buffer is null.
bool GLGeomDataManager::prepareGeometry(ResourceHandle<GeometryData> geometry) {
    GeometryData* g = getResource(geometry);
    if (!g)
        return false;
    for (int i = 0; i < g->numVertexBuffers(); ++i)
        if (!g->getVertexBuffer(i))
            return false;
    return true;
}

VertexBuffer* GLGeomDataManager::createVertexBuffer(int, int usage, int numVertices, VertexBufferDecl* decl,
                                                    const void* data) {
    // A missing declaration counts as size 0, so the check below also guards the dereference of
    // decl.
    int vertexSize = decl ? VertexBuffer::vertexSize(*decl) : 0;
    if (vertexSize == 0 || numVertices < 0)
        return nullptr;
    return new GLVertexBuffer(GL_ARRAY_BUFFER, vertexSize,
                              usage == GDUSAGE_DYNAMIC ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW, data,
                              static_cast<GDBufferUsage>(usage), numVertices, *decl);
}

// An element here is a whole triangle, not one index, which is why the draw calls multiply the
// element count by 3.
IndexBuffer* GLGeomDataManager::createIndexBuffer(int, int usage, int numTriangles, int, const void* data) {
    if (numTriangles < 0)
        return nullptr;
    return new GLIndexBuffer(GL_ELEMENT_ARRAY_BUFFER, IndexBuffer::TRIANGLE_SIZE,
                             usage == GDUSAGE_DYNAMIC ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW, data,
                             static_cast<GDBufferUsage>(usage), numTriangles);
}
