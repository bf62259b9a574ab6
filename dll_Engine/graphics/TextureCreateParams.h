#pragma once

#include <string>

// What a texture is created from: its name, its kind and two flags whose
// meaning is the renderer's (the video player asks for kind 3, both true).
struct TextureCreateParams {
    std::string name;
    int kind = 0;
    bool flag0 = false;
    bool flag1 = false;

    TextureCreateParams() = default;
    TextureCreateParams(const char* n, int k, bool f0, bool f1)
        : name(n ? n : ""), kind(k), flag0(f0), flag1(f1) {}
};
