#pragma once

#include "foundation/TextBuffer.h"
#include "foundation/Timer.h"

// Measures where the time of a frame goes. Code sections are named samples,
// registered once and then addressed by index; a section is timed between
// profileBegin and profileEnd of its sample, usually through the scope object
// ProfileInstance. Samples nest: the first time a sample ends, the sample
// that was open around it becomes its parent for good. endFrame writes a
// report, one line a sample in tree order from the root "main loop", with the
// current value and the running average, minimum and maximum of the chosen
// statistic; the in-game debug display shows it.
//
// The Framework builds the profiler when "rtProfiling" is set and owns it.
// Nothing is timed before the first simulation tick, and no report tree is
// written before the second. Main thread only.
class RTProfiler {
public:
    static constexpr int MAX_SAMPLES = 150;
    static constexpr int NAME_CHARS = 64;

    enum DisplayStats {
        COUNT = 0,
        PERCENT_WITH_CHILDREN = 1,
        PERCENT_WITHOUT_CHILDREN = 2,
        MS_WITH_CHILDREN = 3,
        MS_WITHOUT_CHILDREN = 4
    };

    struct ProfileSample {
        int instances; // this frame
        int openCount;
        char name[NAME_CHARS];
        double startTime;   // of the current opening, seconds
        float accumulated;  // this frame, seconds
        float childrenTime; // this frame, seconds
        int depth;          // samples open around it when it first ended
        int parent;         // -1 until known
    };

    // Running statistics of one sample since the last reset.
    struct ProfileSampleHistory {
        char name[NAME_CHARS];
        float countAverage;
        int countMin, countMax;
        float msWithoutAverage, msWithoutMin, msWithoutMax;
        float msWithAverage, msWithMin, msWithMax;
        float percentWithoutAverage, percentWithoutMin, percentWithoutMax;
        float percentWithAverage, percentWithMin, percentWithMax;
    };

    RTProfiler();

    // The index of the sample of exactly that name, else a new one; -1 when
    // all samples are in use. Its history starts again.
    int registerSample(const char* name);
    void profileBegin(int sample);
    void profileEnd(int sample);
    void beginFrame();
    void endFrame();
    // The history is reset at the end of the next endFrame.
    void resetHistory() { resetRequested = true; }
    void setDisplayStats(int mode) { displayStats = mode; }
    int getDisplayStats() const { return displayStats; }
    TextBuffer* getTextBuffer() { return &report; }

    int getSampleCount() const { return sampleCount; }
    int getRootSample() const { return rootSample; }
    const ProfileSample* getSample(int index) const;
    const ProfileSampleHistory* getHistory(int index) const;

private:
    static bool ticking();
    void resetHistoryEntry(int index);
    void writeSample(int index, bool* written);

    int sampleCount;
    ProfileSample samples[MAX_SAMPLES];
    ProfileSampleHistory history[MAX_SAMPLES];
    TextBuffer report;
    Timer timer;
    float frameStart;
    float frameEnd;
    int rootSample;
    int framesAveraged;
    bool resetRequested;
    int displayStats;
};

// Times its sample from its making to its end of scope; a null profiler times nothing.
class ProfileInstance {
public:
    ProfileInstance(RTProfiler* profiler, int sample) : profiler(profiler), sample(sample) {
        if (profiler)
            profiler->profileBegin(sample);
    }
    ~ProfileInstance() {
        if (profiler)
            profiler->profileEnd(sample);
    }
    ProfileInstance(const ProfileInstance&) = delete;
    ProfileInstance& operator=(const ProfileInstance&) = delete;

private:
    RTProfiler* profiler;
    int sample;
};
