#pragma once

// One shading parameter a graphics object file gives its shader: a vector
// value or a texture name, by parameter name.
struct ShadingParam {
    enum { NAME_SIZE = 32, TEXTURE_SIZE = 512 };
    char name[NAME_SIZE];
    float value[4];
    char texture[TEXTURE_SIZE];
};
static_assert(sizeof(ShadingParam) == 560, "shading parameters are 560-byte records");
