// Player profiles: whatever loads must save, and read back the same.
#include "FuzzSupport.h"
#include "flow/PlayerProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::write("users/1.profile", data, size);
    PlayerProfile profile;
    if (!profile.load(1, nullptr))
        return 0;
    profile.getInteger("level");
    profile.getString("image");
    fuzz::check(profile.save(), "a loaded profile saves");
    PlayerProfile again(1);
    fuzz::check(again.getData() == profile.getData(), "a saved profile reads back the same");
    return 0;
}
