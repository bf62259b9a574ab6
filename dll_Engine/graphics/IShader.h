#pragma once

// A shader program of the renderer.
class IShader {
public:
    virtual ~IShader() = default;
};
