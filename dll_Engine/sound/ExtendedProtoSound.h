#pragma once

// The full description of a sample handed to SoundManager::createBufferEx.
struct ExtendedProtoSound {
    char sampleName[260];
    float distance;
    float volume;
    int loops;
    int priority;
    bool is3D;
    bool isStream;

    ExtendedProtoSound();
};
