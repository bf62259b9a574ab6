// The key-frame track reader: the first byte picks a vector or a rotation
// track; the track is evaluated, cloned and reset.
#include "foundation/File.h"
#include "graphics/anim/AnimTrack.h"

#include "FuzzFolder.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    writeFuzzFile("t.track", data + 1, size - 1);
    File f((fuzzFolder() + "/t.track").c_str(), File::READ, File::TEXT);
    std::unique_ptr<AnimTrack> track(data[0] & 1 ? AnimTrack::readRotationTrack(&f)
                                                 : AnimTrack::readVectorTrack(&f));
    if (!track)
        return 0;
    float out[4];
    for (float t : {-1.0f, 0.0f, 0.1f, 0.5f, 1.0f, 3.0f, 0.2f, 100.0f})
        track->evaluate(t, out);
    std::unique_ptr<AnimTrack> copy(track->clone());
    const float v[3] = {1, 2, 3};
    copy->setFirstValue(v);
    copy->setLastValue(nullptr);
    copy->setFirstValueFrom(track.get(), 0.5f);
    copy->resetFirstKey();
    copy->evaluate(0.7f, out);
    return 0;
}
