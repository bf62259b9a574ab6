/*
 * The main thread calls the public methods while a reader thread decodes, from play until stop,
 * close or the end of the file. open prepares decoder, image and sound without starting anything;
 * play rewinds and starts the reader. The reader fills image while frameReady is false, and update
 * uploads it and clears the flag. quit, paused and clockStart are guarded by lock, and wake rouses
 * the reader when they change its wait. The decoder has no lock here, so the reader is joined
 * before the decoder is rewound, closed or deleted.
 */
#include "video/WMVideoPlayer.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "graphics/ITextureManager.h"
#include "graphics/TextureCreateParams.h"
#include "platform/AudioStream.h"
#include "platform/FileSystem.h"
#include "platform/Time.h"
#include "platform/VideoDecoder.h"

namespace {

std::atomic<int> textureCounter{0};
std::atomic<bool> realTime{true};
// Sound is queued this far ahead of the play clock.
const double SOUND_LEAD = 0.5;
} // namespace

// The caller owns the returned player and has to delete it; it is open but not yet playing.
IAVIPlayer* createAVIPlayer(const char* file) {
    const char* ext = file ? File::getFileExt(file) : nullptr;
    if (!ext || !LineTokens::sameNoCase(ext, "wmv"))
        return nullptr;
    WMVideoPlayer* p = new WMVideoPlayer();
    if (!p->open(file)) {
        delete p;
        return nullptr;
    }
    return p;
}

void WMVideoPlayer::setRealTime(bool on) {
    realTime = on;
}

WMVideoPlayer::WMVideoPlayer() : decoder(new platform::VideoDecoder()), sound(new platform::AudioStream()) {
    char name[64];
    std::snprintf(name, sizeof(name), "__aviplayer_tex_%d", textureCounter++);
    if (ITextureManager::manager)
        texture = ITextureManager::manager->create(TextureCreateParams(name, 3, true, true));
}

WMVideoPlayer::~WMVideoPlayer() {
    stop();
    close();
    if (ITextureManager::manager && !texture.isNull())
        ITextureManager::manager->remove(texture);
    image.release();
    texture = ResourceHandle<ITexture>();
    delete sound;
    delete decoder;
}

ITexture* WMVideoPlayer::getTextureObject() {
    return ITextureManager::manager ? ITextureManager::manager->getResource(texture) : nullptr;
}

bool WMVideoPlayer::open(const char* file) {
    stop();
    close();
    if (!file)
        return false;
    std::string path = platform::resolvePath(file);
    if (!decoder->open(path.c_str()))
        return false;
    if (decoder->hasVideo()) {
        videoOutput = 0;
        // The decoder delivers RGB bytes.
        image.create(decoder->getWidth(), decoder->getHeight(), 3, 1, IMAGEFORMAT_RGB);
        if (ITexture* t = getTextureObject())
            t->setImage(&image, 0, 0);
    }
    if (decoder->hasAudio()) {
        // The index is 1 beside a video stream and 0 for sound alone. hasSound only tests for -1,
        // so it is true even when the device fails to open.
        audioOutput = decoder->hasVideo() ? 1 : 0;
        // Without a sound device the video plays silently.
        sound->open(decoder->getSampleRate(), decoder->getChannels());
    }
    return true;
}

void WMVideoPlayer::close() {
    sound->reset();
    sound->close();
    stopReader();
    decoder->close();
    videoOutput = audioOutput = -1;
    stopped = true;
    frameReady = false;
    endOfFile = false;
}

void WMVideoPlayer::play(bool doLoop) {
    loop = doLoop;
    frameReady = false;
    sound->reset();
    stopReader();
    if (!decoder->isOpen() || !decoder->rewind())
        return;
    endOfFile = false;
    frameCount = 0;
    startReader();
}

void WMVideoPlayer::stop() {
    frameReady = false;
    endOfFile = false;
    sound->reset();
    stopReader();
    stopped = true;
}

void WMVideoPlayer::pause() {
    sound->pause();
    std::lock_guard<std::mutex> g(lock);
    // A second pause must not move pausedAt, or the pause up to then would count as played time.
    if (!paused) {
        paused = true;
        pausedAt = platform::monotonicSeconds();
    }
}

void WMVideoPlayer::resume() {
    sound->resume();
    std::lock_guard<std::mutex> g(lock);
    if (paused) {
        paused = false;
        // The start moves by the length of the pause, so the play clock goes on where it stopped:
        // started at 10, paused at 12 and resumed at 17, clockStart becomes 15 and the clock reads
        // 2 again.
        clockStart += platform::monotonicSeconds() - pausedAt;
    }
    wake.notify_all();
}

bool WMVideoPlayer::update() {
    // The reader only sets this flag; restarting or stopping is left to this thread, since a
    // thread cannot join itself.
    if (endOfFile) {
        endOfFile = false;
        if (loop)
            play(true);
        else
            stop();
    }
    if (stopped)
        return true;
    if (!frameReady.load(std::memory_order_acquire))
        return false;
    ITexture* t = getTextureObject();
    // frameReady is still true here, which keeps the reader from overwriting image during the
    // upload.
    bool result = t && t->update(&image);
    {
        // The picture is released even when the upload failed, so the reader can go on. Clearing
        // the flag under the lock keeps waitForHandOver from missing the notification between its
        // test and its wait.
        std::lock_guard<std::mutex> g(lock);
        frameReady.store(false, std::memory_order_release);
    }
    wake.notify_all();
    return result;
}

bool WMVideoPlayer::getTexture(ResourceHandle<ITexture>& out) {
    ITexture* t = getTextureObject();
    if (t && (t->getInfo().width != image.getWidth() || t->getInfo().height != image.getHeight()))
        t->setImage(&image, 0, 0);
    out = texture;
    return true;
}

void WMVideoPlayer::getSize(int* width, int* height) {
    if (width)
        *width = image.getWidth();
    if (height)
        *height = image.getHeight();
}

bool WMVideoPlayer::isPlaying() {
    return !stopped;
}

// ---- the reader thread ----------------------------------------------------------

void WMVideoPlayer::startReader() {
    {
        std::lock_guard<std::mutex> g(lock);
        quit = false;
        paused = false;
        clockStart = platform::monotonicSeconds();
    }
    stopped = false;
    // stopReader must have joined the old thread: assigning to a joinable std::thread ends the
    // program.
    reader = std::thread(&WMVideoPlayer::readerLoop, this);
}

void WMVideoPlayer::stopReader() {
    // A reader that returned at the end of the file is still joinable and is joined here too.
    if (!reader.joinable())
        return;
    {
        std::lock_guard<std::mutex> g(lock);
        quit = true;
    }
    wake.notify_all();
    reader.join();
}

bool WMVideoPlayer::waitFor(double time) {
    std::unique_lock<std::mutex> g(lock);
    for (;;) {
        // quit is tested before paused so that a paused player can be stopped.
        if (quit)
            return false;
        if (paused) {
            wake.wait(g);
            continue;
        }
        if (!realTime)
            return true;
        // The time left is worked out afresh after each wake, since resume may have moved
        // clockStart or the wait may have ended early.
        double left = time - (platform::monotonicSeconds() - clockStart);
        if (left <= 0.0)
            return true;
        wake.wait_for(g, std::chrono::duration<double>(left));
    }
}

bool WMVideoPlayer::waitForHandOver() {
    std::unique_lock<std::mutex> g(lock);
    wake.wait(g, [this] { return quit || !frameReady.load(std::memory_order_acquire); });
    return !quit;
}

void WMVideoPlayer::readerLoop() {
    for (;;) {
        double time = 0.0;
        platform::VideoDecoder::Kind kind = decoder->next(&time);
        if (kind == platform::VideoDecoder::END) {
            // At full speed the last picture has to be taken first, because update handles
            // endOfFile before frameReady and would discard it.
            if (!realTime && !waitForHandOver())
                return;
            endOfFile = true;
            return;
        }
        if (kind == platform::VideoDecoder::VIDEO) {
            if (!waitFor(time))
                return;
            if (!realTime && !waitForHandOver())
                return;
            if (!frameReady.load(std::memory_order_acquire)) {
                image.setData(decoder->getPicture());
                frameReady.store(true, std::memory_order_release);
            }
            ++frameCount;
        } else {
            // A block timed at 3.0 is queued when the clock reaches 2.5; blocks timed up to 0.5
            // need no wait for the clock.
            if (!waitFor(time - SOUND_LEAD))
                return;
            sound->queue(decoder->getSound(), decoder->getSoundFrames()); // a refused block is dropped
        }
    }
}
