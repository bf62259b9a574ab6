#pragma once

class File;
class Key;
class KeyList;
class KeyTrack;

// One animated channel of a bone animation: a key list and its key track
// together, read from an ".anim" file. Vector tracks (translation, scale)
// give three numbers; Euler tracks give a rotation, written to out as
// w, x, y, z.
//
// After reading, a first key later than 0.2 s gets a copy of itself in
// front at time 0, so a track starts at time 0 with its first value; that
// first key is saved for resetFirstKey, which a bone animation runs when it
// starts.
class AnimTrack {
public:
    AnimTrack(const AnimTrack&) = delete;
    AnimTrack& operator=(const AnimTrack&) = delete;
    virtual ~AnimTrack();

    // out[3] for vector tracks, out[4] (w, x, y, z) for Euler tracks; false
    // (out unchanged) when the key track gives nothing at that time.
    virtual bool evaluate(float time, float* out);
    virtual AnimTrack* clone() const = 0;
    // First key's value := v (null: zeros); rebuild.
    virtual void setFirstValue(const float* v);
    // First key's value := the other track's key-track value at time; rebuild.
    virtual void setFirstValueFrom(AnimTrack* other, float time);
    // Last key's value := v (null: zeros); rebuild.
    virtual void setLastValue(const float* v);
    // First key's time and value := the saved first key's; rebuild.
    virtual void resetFirstKey();

    // A "LINEAR" or "CUBIC" track (header word in any case) from the file,
    // or null (nothing more read after a wrong header).
    static AnimTrack* readVectorTrack(File* file);
    // An "EULER_LINEAR" or "EULER_CUBIC" track, or null.
    static AnimTrack* readRotationTrack(File* file);

    KeyList* getKeyList() const { return keyList; }

protected:
    AnimTrack() = default;
    // Takes the keys (read and finished): inserts the key at 0, saves the
    // first key and builds the key track.
    void init(KeyList* keys);
    // Copies of the other track's keys, saved key and key track.
    void copyFrom(const AnimTrack& other);
    virtual KeyTrack* makeKeyTrack(const KeyList& keys) const = 0;
    // setKeys on the key list (a cubic vector track recomputes its tangents first).
    virtual void rebuild();

    KeyList* keyList = nullptr;
    KeyTrack* keyTrack = nullptr;
    Key* savedFirstKey = nullptr;

private:
    static AnimTrack* read(File* file, bool rotation);
};
