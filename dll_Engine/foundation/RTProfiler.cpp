/*
 * Adds up the time spent in named code sections during a frame and prints it as a text table. A
 * frame runs as beginFrame, pairs of profileBegin and profileEnd, then endFrame, which closes the
 * root sample and walks the others recursively from it. The arrays samples and history share one
 * index: samples holds the sums that beginFrame clears, history the statistics that outlive the
 * frame. Slot 0 is never handed out, so timing calls ignore an index of 0 or below.
 */
#include "foundation/RTProfiler.h"

#include "foundation/EngineHooks.h"

#include <cstdio>
#include <cstring>

namespace {

// Indexed by the DisplayStats value, so the order must match the enum: entry 3 heads
// MS_WITH_CHILDREN.
const char* const HEADERS[] = {
    "         Count:", " Percent time, with children:", " Percent time without children:",
    " Miliseconds, with children:", " Miliseconds, without children:"};

// Running average over n frames, minimum and maximum.
template <class T> void follow(float& average, T& min, T& max, T value, int n) {
    // n counts the new value too and must be at least 1. An average of 10 after three frames and a
    // new value of 20 give (3 * 10 + 20) / 4 = 12.5.
    average = ((float)(n - 1) * average + (float)value) / (float)n;
    if (value < min)
        min = value;
    if (value > max)
        max = value;
}

// A hook that is not set counts as tick 0, which keeps profileBegin and profileEnd idle.
int tickCount() {
    return engineHooks().tickCount ? engineHooks().tickCount() : 0;
}

} // namespace

RTProfiler::RTProfiler()
    : sampleCount(1), report(300), frameStart(0), frameEnd(0), rootSample(-1), framesAveraged(0),
      resetRequested(false), displayStats(PERCENT_WITHOUT_CHILDREN) {
    std::memset(samples, 0, sizeof samples);
    for (int i = 0; i < MAX_SAMPLES; ++i) {
        // The zero left by memset would pass for a known parent, and profileEnd would then never
        // search for one.
        samples[i].parent = -1;
        resetHistoryEntry(i);
    }
    // Comes after the loop because memset would wipe the name; the root gets index 1.
    rootSample = registerSample("main loop");
}

bool RTProfiler::ticking() {
    return tickCount() > 0;
}

// Keeps the name across the clearing. The minima start very high so that the first value replaces
// them.
void RTProfiler::resetHistoryEntry(int i) {
    ProfileSampleHistory& h = history[i];
    char name[NAME_CHARS];
    std::memcpy(name, h.name, sizeof name);
    std::memset(&h, 0, sizeof h);
    std::memcpy(h.name, name, sizeof name);
    h.countMin = 999999999;
    h.msWithoutMin = h.msWithMin = h.percentWithoutMin = h.percentWithMin = 1e10f;
}

int RTProfiler::registerSample(const char* name) {
    if (!name)
        name = "";
    int index = -1;
    for (int i = 1; i < sampleCount && index < 0; ++i) {
        // Compares 63 characters, as many as the copies below keep, so longer names that differ
        // only after that share one sample.
        if (std::strncmp(samples[i].name, name, NAME_CHARS - 1) == 0)
            index = i;
    }
    if (index < 0) {
        if (sampleCount >= MAX_SAMPLES)
            return -1; // every sample is in use
        index = sampleCount++;
    }
    std::snprintf(samples[index].name, NAME_CHARS, "%s", name);
    std::snprintf(history[index].name, NAME_CHARS, "%s", name);
    // Registering a known name again restarts its statistics but leaves its index, parent and
    // depth alone.
    resetHistoryEntry(index);
    return index;
}

const RTProfiler::ProfileSample* RTProfiler::getSample(int index) const {
    return index > 0 && index < sampleCount ? &samples[index] : nullptr;
}

const RTProfiler::ProfileSampleHistory* RTProfiler::getHistory(int index) const {
    return index > 0 && index < sampleCount ? &history[index] : nullptr;
}

// openCount shows other samples that this one is open around them, and startTime tells which open
// sample is the innermost.
void RTProfiler::profileBegin(int sample) {
    if (sample <= 0 || sample >= sampleCount || !ticking())
        return;
    ProfileSample& s = samples[sample];
    ++s.instances;
    ++s.openCount;
    s.startTime = timer.getTime();
}

void RTProfiler::profileEnd(int sample) {
    if (sample <= 0 || sample >= sampleCount || !ticking())
        return;
    ProfileSample& s = samples[sample];
    --s.openCount;
    float t = (float)(timer.getTime() - s.startTime);
    // If "main loop" began at 0.0 and A at 1.0, and both are open when B first ends, B gets parent
    // A and depth 2. With nothing else open the parent stays -1 and the next end searches again.
    if (s.parent < 0) {
        // the open sample begun last is the one around it (never itself)
        int parent = -1, open = 0;
        for (int i = 1; i < sampleCount; ++i) {
            if (i == sample || samples[i].openCount <= 0)
                continue;
            ++open;
            if (parent < 0 || samples[i].startTime >= samples[parent].startTime)
                parent = i;
        }
        s.parent = parent;
        s.depth = open;
    }
    // Only the direct parent is charged; it passes its own full time, children included, one level
    // up when it ends.
    if (s.parent >= 0)
        samples[s.parent].childrenTime += t;
    s.accumulated += t;
}

void RTProfiler::beginFrame() {
    for (int i = 0; i < sampleCount; ++i) {
        samples[i].instances = 0;
        samples[i].openCount = 0;
        samples[i].accumulated = 0;
        samples[i].childrenTime = 0;
    }
    frameStart = (float)timer.getTime();
    profileBegin(rootSample);
}

void RTProfiler::writeSample(int index, bool* written) {
    written[index] = true;
    ProfileSample& s = samples[index];
    ProfileSampleHistory& h = history[index];
    float frame = frameEnd - frameStart;
    float T = s.accumulated, C = s.childrenTime;
    // With a frame of 0.02 s, T = 0.005 and C = 0.002, this gives 25% and 15%, and below 5 ms and
    // 3 ms.
    float percentWith = frame > 0 ? T / frame * 100.0f : 0.0f;
    float percentWithout = frame > 0 ? (T - C) / frame * 100.0f : 0.0f;
    float msWith = T * 1000.0f, msWithout = (T - C) * 1000.0f;
    int n = framesAveraged > 0 ? framesAveraged : 1;

    // All five statistics advance whichever one is shown, so a change of mode finds its history
    // ready.
    follow(h.countAverage, h.countMin, h.countMax, s.instances, n);
    follow(h.msWithoutAverage, h.msWithoutMin, h.msWithoutMax, msWithout, n);
    follow(h.msWithAverage, h.msWithMin, h.msWithMax, msWith, n);
    follow(h.percentWithoutAverage, h.percentWithoutMin, h.percentWithoutMax, percentWithout, n);
    follow(h.percentWithAverage, h.percentWithMin, h.percentWithMax, percentWith, n);

    char cur[32], avg[32], min[32], max[32];
    auto four = [&](const char* f, float c, float a, float lo, float hi) {
        std::snprintf(cur, sizeof cur, f, (double)c);
        std::snprintf(avg, sizeof avg, f, (double)a);
        std::snprintf(min, sizeof min, f, (double)lo);
        std::snprintf(max, sizeof max, f, (double)hi);
    };
    switch (displayStats) {
    case COUNT:
        std::snprintf(cur, sizeof cur, "%2d", s.instances);
        std::snprintf(avg, sizeof avg, "%3.1f", (double)h.countAverage);
        std::snprintf(min, sizeof min, "%2d", h.countMin);
        std::snprintf(max, sizeof max, "%2d", h.countMax);
        break;
    case PERCENT_WITH_CHILDREN:
        four("%3.1f", percentWith, h.percentWithAverage, h.percentWithMin, h.percentWithMax);
        break;
    case MS_WITH_CHILDREN:
        four("%4.1f", msWith, h.msWithAverage, h.msWithMin, h.msWithMax);
        break;
    case MS_WITHOUT_CHILDREN:
        four("%4.1f", msWithout, h.msWithoutAverage, h.msWithoutMin, h.msWithoutMax);
        break;
    case PERCENT_WITHOUT_CHILDREN:
    default:
        four("%3.1f", percentWithout, h.percentWithoutAverage, h.percentWithoutMin, h.percentWithoutMax);
        break;
    }
    // The empty string padded to 3 * depth indents the name: depth 2 gives six spaces.
    std::snprintf(report.allocateLine(), TextBuffer::LINE_CHARS, "%5s  %5s  %5s  %5s    %*s%s", cur, avg, min,
                  max, 3 * s.depth, "", s.name);

    for (int i = 1; i < sampleCount; ++i) {
        if (samples[i].parent == index && !written[i])
            writeSample(i, written);
    }
}

void RTProfiler::endFrame() {
    // The root must end first, since its accumulated time is only added then and writeSample reads
    // it.
    profileEnd(rootSample);
    frameEnd = (float)timer.getTime();
    ++framesAveraged;

    report.init();
    report.allocateLine()[0] = 0;
    // Any mode out of range falls back to the same statistic as the default case in writeSample.
    int mode = displayStats >= 0 && displayStats <= 4 ? displayStats : PERCENT_WITHOUT_CHILDREN;
    std::snprintf(report.allocateLine(), TextBuffer::LINE_CHARS, "%s", HEADERS[mode]);
    std::snprintf(report.allocateLine(), TextBuffer::LINE_CHARS, "%s", " Curr   Avg   Min   Max");
    report.allocateLine()[0] = 0;

    if (tickCount() >= 2 && rootSample > 0) {
        // a sample is written once, even when its parents run in a circle
        bool written[MAX_SAMPLES] = {};
        writeSample(rootSample, written);
    }

    // Done after the report, which therefore still shows the old history; the next frame averages
    // from n = 1.
    if (resetRequested) {
        for (int i = 0; i < MAX_SAMPLES; ++i)
            resetHistoryEntry(i);
        framesAveraged = 0;
        resetRequested = false;
    }
}
