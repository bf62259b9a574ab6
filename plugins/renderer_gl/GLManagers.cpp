#include "GLManagers.h"

#include "graphics/Image.h"

#include <GL/gl.h>

namespace {

GLenum formatFor(int bytesPerPixel) {
    switch (bytesPerPixel) {
    case 1:
        return GL_LUMINANCE;
    case 2:
        return GL_LUMINANCE_ALPHA;
    case 3:
        return GL_RGB;
    case 4:
        return GL_RGBA;
    default:
        return 0;
    }
}

} // namespace

GLTexture::~GLTexture() {
    if (name)
        glDeleteTextures(1, &name);
}

bool GLTexture::create(const Image& image, int, int) {
    GLenum format = formatFor(image.getBytesPerPixel());
    if (!format || image.getWidth() <= 0 || image.getHeight() <= 0)
        return false;
    if (!name)
        glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), image.getWidth(), image.getHeight(), 0, format,
                 GL_UNSIGNED_BYTE, image.getData());
    width = image.getWidth();
    height = image.getHeight();
    bytesPerPixel = image.getBytesPerPixel();
    return glGetError() == GL_NO_ERROR;
}

bool GLTexture::upload(const Image& image) {
    // The storage must be made again for another size or pixel format.
    if (!name || image.getWidth() != width || image.getHeight() != height ||
        image.getBytesPerPixel() != bytesPerPixel || !image.getData())
        return false;
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, formatFor(bytesPerPixel), GL_UNSIGNED_BYTE,
                    image.getData());
    return glGetError() == GL_NO_ERROR;
}

ITexture* GLTextureManager::createResource(const TextureCreateParams&) { return new GLTexture; }
