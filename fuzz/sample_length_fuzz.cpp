// The header of a sound sample, read for its length: a length read always
// has a rate, and the same bytes read from a file through the file system
// give the same length.
#include "FuzzFile.h"
#include "FuzzSupport.h"
#include "sound/SampleLength.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SampleLength length;
    const bool read = length.read(data, size);
    fuzz::check(!read || length.rate != 0, "a length read has a rate");
    FuzzFile file(".sfx", data, size);
    SampleLength again;
    const bool readAgain = again.readFile(file.path.c_str());
    fuzz::check(read == readAgain && again.frames == length.frames && again.rate == length.rate,
                "the file reads as its bytes");
    return 0;
}
