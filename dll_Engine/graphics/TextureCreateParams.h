#pragma once

#include <cstring>

// What a texture is made from: its full path (cut to 255 characters), its
// kind (1 a texture file, 4 a cube map, 3 a texture the caller fills) and two
// flags the renderer reads: mip maps wanted, and a file texture that may be
// compressed on upload.
struct TextureCreateParams {
    enum { KIND_FILE = 1, KIND_FILLED = 3, KIND_CUBE_MAP = 4 };

    char name[256];
    int kind = 0;
    bool mipmaps = false;
    bool compress = false;

    TextureCreateParams() { name[0] = 0; }
    TextureCreateParams(const char* n, int k, bool m, bool c) : kind(k), mipmaps(m), compress(c) {
        std::strncpy(name, n ? n : "", sizeof(name) - 1);
        name[sizeof(name) - 1] = 0;
    }
};
