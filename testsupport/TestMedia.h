#pragma once

#include <string>

// Short media files for tests, encoded with FFmpeg's libraries.

// Pictures of a flat grey: picture n at luma n * greyStep (cut at 255), on
// the video's limited range.
struct TestPictures {
    int width = 64;
    int height = 48;
    int rate = 10; // pictures a second
    int count = 8;
    int greyStep = 30;
    const char* codec = "wmv2";
};

// A sine tone at an eighth of full scale.
struct TestTone {
    double seconds = 1.0;
    int sampleRate = 44100;
    int channels = 1;
    int frequency = 440;
    const char* codec = "pcm_s16le";
};

// Writes the pictures, the tone or both into path, the container chosen by
// its extension (".wmv", ".wav", ".ogg", ...); false with the reason in
// error when a library refuses.
bool writeTestMedia(const std::string& path, const TestPictures* pictures, const TestTone* tone,
                    std::string* error = nullptr);
