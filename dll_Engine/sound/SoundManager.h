#pragma once

// The engine's side of sound.
//
// SoundManager keeps the sound prototypes (samples with a category), the
// slots of the sounds that are playing (named by Handle: slot index and a
// unique id that is never given twice), up to 16 categories, the listener,
// the mixer volumes and the sound record file "../soundrec.txt". It touches
// no audio output itself: a back-end derived from it (the class
// "FModSoundManager", registered by a plug-in) implements the pure virtual
// operations and, once a frame in advance(), turns the slot states into
// output and frees the slots of sounds that ended (deleteSound).
//
// In replay mode advance() reads one frame of record lines per call and
// replays them through the same operations, so slots and ids come out as
// recorded. Main thread only.

#include <vector>

#include "foundation/Handle.h"
#include "sound/ExtendedProtoSound.h"
#include "sound/PlayingSound.h"
#include "sound/ProtoSound.h"
#include "sound/SoundMixer.h"

class File;
class TextBuffer;

class SoundManager {
public:
    enum Mode { RECORD = 0, REPLAY = 1 };

    struct CategoryInfo {
        int id;   // one bit
        int flag; // for the back-end
    };

    static constexpr int MAX_CATEGORIES = 16;

    SoundManager();

    // ---- the back-end's operations, in this order ----
    // Loads a sample by name (below the sounds path); 0 on failure.
    virtual unsigned createBuffer(const char* name) = 0;
    // The duration in seconds of a loaded sample.
    virtual float getBufferDuration(unsigned buffer) = 0;
    // Frees the buffer of the sample of that name.
    virtual void releaseBuffer(const char* name) = 0;
    // Loads a sample described in full; the engine's version returns 0.
    virtual unsigned createBufferEx(const ExtendedProtoSound& proto);
    // Mutes (true) or unmutes all output.
    virtual void muteAllSounds(bool mute) = 0;
    // Mutes or unmutes the categories whose ids share a bit with the mask.
    virtual void muteCategories(int mask, bool mute) = 0;
    virtual ~SoundManager();
    // Starts the output; the engine asks with true first, then with false.
    virtual bool init(bool firstTry) = 0;
    // Never called by the engine.
    virtual void unused();
    // Once a frame. The engine's body runs the replay; a back-end's version
    // must call it. False when a sound replay has reached the end of its file.
    virtual bool advance();

    // ---- set-up ----
    // Stores the mode and opens "../soundrec.txt" for writing (record) or
    // reading (replay).
    void setMode(Mode m);
    Mode getMode() const { return mode; }
    void setSoundsPath(const char* path);
    const char* getSoundsPath() const { return soundsPath; }
    void setCategories(int count, const CategoryInfo* infos);
    int getCategoryCount() const { return categoryCount; }
    const CategoryInfo* getCategory(int index) const;

    // ---- prototypes ----
    // The prototype of that name (any case) and category id, made when new;
    // -2 when the sample cannot be loaded.
    int getPrototype(const char* name, int categoryId);
    ProtoSound* getPrototype(int index);
    int getPrototypeCount() const { return (int)prototypes.size(); }
    void disposePrototype(int index);

    // ---- playing ----
    Handle play(int prototype);
    void playUnitResponse(int prototype);
    void stop(const Handle& h);
    // State 2 for every sound whose category shares a bit with the mask (-1:
    // all sounds); then advance() runs once.
    void stopAllSounds(int mask);
    PlayingSound* getPlayingSound(const Handle& h);
    float getDuration(const Handle& h);
    void setPosition(const Handle& h, const float* v);
    void setVelocity(const Handle& h, const float* v);
    void setDirection(const Handle& h, const float* v);
    const float* getPosition(const Handle& h);
    const float* getVelocity(const Handle& h);
    const float* getDirection(const Handle& h);
    void setVolume(const Handle& h, float volume);
    float getVolume(const Handle& h);
    void resetIterator();
    PlayingSound* nextPlayingSound();

    // ---- listener ----
    void setListenerPos(const float* v);
    void setListenerVel(const float* v);
    void setListenerOrient(const float* forward, const float* up);
    const float* getListenerPos() const { return listenerPos; }
    const float* getListenerVel() const { return listenerVel; }
    const float* getListenerForward() const { return listenerForward; }
    const float* getListenerUp() const { return listenerUp; }

    // ---- volumes ----
    void setGlobalVolume(float volume);
    float getGlobalVolume() const { return mixer.getMasterVolume(); }
    void loadCfgSoundSettings();
    void saveCfgSoundSettings();
    SoundMixer& getMixer() { return mixer; }

protected:
    int findCategoryIndex(int id) const;
    // Frees a slot (for the back-end, once its sound has ended).
    void deleteSound(int slot);
    int getSlotCount() const { return (int)slotIds.size(); }
    // The slot's record, whether in use or not (null outside the slots).
    PlayingSound* getSlot(int slot);
    // The slot's current id, -1 for a free slot or outside the slots.
    int getSlotId(int slot) const { return slot >= 0 && slot < (int)slotIds.size() ? slotIds[slot] : -1; }

private:
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // The slot a handle names while its sound lives, else -1.
    int resolveSlot(const Handle& h) const;
    bool replayFrame();
    void replayLine(const char* command, const char* values);
    bool recording() const;
    void writeFrame();

    int nextUniqueId = 0;
    int iterator = -1; // -1 after a reset, -2 past the end
    File* recordFile = nullptr;
    char* textArea = nullptr; // 500 characters for the back-end
    TextBuffer* textBuffer = nullptr;
    Mode mode = RECORD;
    Handle unitResponse;      // the last unit response
    bool replaying = false;   // inside a replayed line
    bool stoppingAll = false; // inside stopAllSounds
    float listenerPos[3] = {};
    float listenerVel[3] = {};
    float listenerForward[3] = {};
    float listenerUp[3] = {};
    int categoryCount = 1;
    CategoryInfo categories[MAX_CATEGORIES] = {};
    std::vector<ProtoSound> prototypes;
    std::vector<PlayingSound> slots;
    std::vector<int> slotIds; // -1: a free slot
    char soundsPath[300] = {};
    SoundMixer mixer;
};
