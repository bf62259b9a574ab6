#pragma once

#include "graphics/ITexture.h"
#include "graphics/ResourceHandle.h"

// A video played into a texture that the GUI shows; its sound plays on its
// own. update() runs once a frame on the main thread: it handles the end of
// the file (loop or stop) and uploads the newest decoded picture.
class IAVIPlayer {
public:
    virtual ~IAVIPlayer() = default;
    // Hands out the texture, first resized to the video when it differs; true.
    virtual bool getTexture(ResourceHandle<ITexture>& texture) = 0;
    virtual void getSize(int* width, int* height) = 0;
    // Prepares a file for playing; false when it cannot be read.
    virtual bool open(const char* file) = 0;
    virtual void close() = 0;
    virtual void resume() = 0;
    // True while stopped; else whether a new picture was uploaded.
    virtual bool update() = 0;
    virtual void play(bool loop) = 0;
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() = 0;
};

// A player for a ".wmv" file (extension in any case) opened at once; null for
// any other extension or a file that cannot be opened.
IAVIPlayer* createAVIPlayer(const char* file);
