#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "video/IAVIPlayer.h"
#include "graphics/Image.h"

namespace platform {
class AudioStream;
class VideoDecoder;
} // namespace platform

// The video player. A reader thread decodes the file (paced by the pictures'
// times), hands one picture at a time to the main thread through frameReady
// (pictures that come while one waits are dropped) and streams the sound.
// The main thread starts and stops the reader; it never waits on it longer
// than the reader takes to finish its current picture.
class WMVideoPlayer : public IAVIPlayer {
public:
    WMVideoPlayer();
    ~WMVideoPlayer() override;

    bool getTexture(ResourceHandle<ITexture>& texture) override;
    void getSize(int* width, int* height) override;
    bool open(const char* file) override;
    void close() override;
    void resume() override;
    bool update() override;
    void play(bool loop) override;
    void stop() override;
    void pause() override;
    bool isPlaying() override;

    // Pictures decoded since the last play (dropped ones included).
    int getFrameCount() const { return frameCount; }
    bool hasSound() const { return audioOutput != -1; }
    // False lets the reader run as fast as it decodes and hand over every
    // picture, waiting for update() to take each (tests drive it frame by frame).
    static void setRealTime(bool realTime);

private:
    WMVideoPlayer(const WMVideoPlayer&) = delete;
    WMVideoPlayer& operator=(const WMVideoPlayer&) = delete;

    void startReader();
    void stopReader();
    void readerLoop();
    // Waits until the play clock reaches time; false when asked to quit.
    bool waitFor(double time);
    // Waits until update() has taken the waiting picture; false when asked to quit.
    bool waitForHandOver();
    ITexture* getTextureObject();

    std::atomic<bool> frameReady{false};
    std::atomic<bool> endOfFile{false};
    bool loop = false;
    std::atomic<bool> stopped{true};
    platform::VideoDecoder* decoder;
    platform::AudioStream* sound;
    int videoOutput = -1;
    int audioOutput = -1;
    ResourceHandle<ITexture> texture;
    Image image;
    std::atomic<int> frameCount{0};

    std::thread reader;
    std::mutex lock;
    std::condition_variable wake;
    bool quit = false;
    bool paused = false;
    double clockStart = 0.0;
    double pausedAt = 0.0;
};
