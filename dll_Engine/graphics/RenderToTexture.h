#pragma once

#include "graphics/ResourceHandle.h"

class ITexture;

// Cross-fades two textures into a third: the target becomes the colour
// buffer of an off-screen framebuffer object, the first texture is drawn
// over the whole of it and the second blended on top with alpha t, so the
// target shows first x (1 - t) + second x t for opaque textures. The
// framebuffer is made on first use in the current context and kept for the
// process; when the context has no framebuffer objects the operation stays
// unavailable and changes no texture.
class RenderToTexture {
public:
    static void blendTwoTextures(ResourceHandle<ITexture>& first, ResourceHandle<ITexture>& second, float t,
                                 ResourceHandle<ITexture>& target);
    // Whether the set-up has run and succeeded.
    static bool isAvailable();
};
