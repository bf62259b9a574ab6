/*
 * Stands in for GPU resources with plain memory. A texture keeps copies of its images, with info
 * describing face 0, and the geometry manager hands out byte buffers and counts those not yet
 * freed. Input that cannot be used is refused with false or null before any stored state changes.
 */
#include "MemoryManagers.h"

MemoryTexture::MemoryTexture(int kind) {
    textureType = kind == TextureCreateParams::KIND_CUBE_MAP ? static_cast<int>(TYPE_CUBE_MAP)
                                                             : static_cast<int>(TYPE_2D);
}

// Also called by the destructor, so it can run twice on one texture. A later setImage brings the
// texture back into use.
void MemoryTexture::dispose() {
    for (Image& f : faces)
        f.release();
    info = TexImageInfo();
    disposed = true;
}

bool MemoryTexture::setImage(Image* image, int, int) {
    if (!image || !image->hasData())
        return false;
    faces[0] = *image;
    info = TexImageInfo(*image);
    disposed = false;
    return true;
}

bool MemoryTexture::setCubeFace(int face, Image* image) {
    if (textureType != TYPE_CUBE_MAP || face < 0 || face > 5 || !image || !image->hasData())
        return false;
    faces[face] = *image;
    // Only face 0 sets info; filling faces 1 to 5 leaves it as it was.
    if (face == 0)
        info = TexImageInfo(*image);
    return true;
}

bool MemoryTexture::update(Image* image) {
    // Replaces pixels only, never the layout. The byte sizes must agree too, because setData below
    // gets a pointer without a length.
    if (!image || !image->hasData() || image->getWidth() != info.width || image->getHeight() != info.height ||
        image->getFormat() != info.format || image->getSize() != faces[0].getSize())
        return false;
    faces[0].setData(image->getData());
    return true;
}

void MemoryTexture::setAddressMode(TexAddress u, TexAddress v, TexAddress w) {
    addressMode[0] = u;
    addressMode[1] = v;
    addressMode[2] = w;
}

ITexture* MemoryTextureManager::createFromParams(const TextureCreateParams& params) {
    MemoryTexture* t = new MemoryTexture(params.kind);
    if (params.kind == TextureCreateParams::KIND_FILE) {
        Image image;
        // On failure nobody else owns the new texture yet, so it is deleted here.
        if (!image.load(params.name) || !t->setImage(&image, 0, 0)) {
            delete t;
            return nullptr;
        }
    }
    return t;
}

MemoryGeomDataManager::~MemoryGeomDataManager() {
    // The geometries give their buffers back to this manager while it is whole.
    deleteAllResources();
}

// There is nothing to upload, so a handle that resolves counts as prepared.
bool MemoryGeomDataManager::prepareGeometry(ResourceHandle<GeometryData> geometry) {
    return getResource(geometry) != nullptr;
}

VertexBuffer* MemoryGeomDataManager::createVertexBuffer(int, int usage, int numVertices,
                                                        VertexBufferDecl* decl, const void* data) {
    // A null declaration gives size 0 and returns below, before decl is dereferenced. Zero
    // vertices are allowed.
    int vertexSize = decl ? VertexBuffer::vertexSize(*decl) : 0;
    if (vertexSize == 0 || numVertices < 0)
        return nullptr;
    auto* b = new MemoryVertexBuffer(vertexSize, static_cast<GDBufferUsage>(usage), numVertices, *decl);
    // Without data the buffer keeps the zeros from its constructor.
    if (data)
        b->setData(data, 0, 0);
    ++live;
    return b;
}

IndexBuffer* MemoryGeomDataManager::createIndexBuffer(int, int usage, int numTriangles, int,
                                                      const void* data) {
    if (numTriangles < 0)
        return nullptr;
    // An element is a whole triangle, so offsets and counts in this buffer are in triangles, not
    // indices.
    auto* b =
        new MemoryIndexBuffer(IndexBuffer::TRIANGLE_SIZE, static_cast<GDBufferUsage>(usage), numTriangles);
    if (data)
        b->setData(data, 0, 0);
    ++live;
    return b;
}

// Buffers must come back through here rather than a plain delete, or the live count stays too
// high. Null is ignored and not counted.
void MemoryGeomDataManager::freeIndexBuffer(IndexBuffer* buffer) {
    if (buffer) {
        delete buffer;
        --live;
    }
}

void MemoryGeomDataManager::freeVertexBuffer(VertexBuffer* buffer) {
    if (buffer) {
        delete buffer;
        --live;
    }
}
