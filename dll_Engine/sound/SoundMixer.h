#pragma once

// The four mixer volumes of the sound output (0.0 to 1.0 each). The update
// flag tells the back-end that a volume changed; it clears the flag once it
// has applied them.
class SoundMixer {
public:
    SoundMixer();

    void setVolumes(float music, float speech, float sfx, float master);
    void setMusicVolume(float v);
    void setSpeechVolume(float v);
    void setSfxVolume(float v);
    void setMasterVolume(float v);

    float getMusicVolume() const { return music; }
    float getSpeechVolume() const { return speech; }
    float getSfxVolume() const { return sfx; }
    float getMasterVolume() const { return master; }
    // Writes music, speech, effects and master volume (any pointer may be null).
    void getVolumes(float* music, float* speech, float* sfx, float* master) const;

    bool getUpdateStatus() const { return update; }
    void setUpdateStatus(bool status) { update = status; }
    void resetUpdateStatus() { update = false; }

private:
    float music;
    float speech;
    float sfx;
    float master;
    bool update;
};
