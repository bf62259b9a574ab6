// A group read back from a saved file: a count line and that many ids. A
// short or malformed file leaves the group as it was.
#include "FuzzSupport.h"
#include "foundation/File.h"
#include "world/Group.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::write("data/group.txt", data, size);
    Group group;
    group.add(Handle(1, 2));
    File file;
    if (!file.open("../data/group.txt", File::READ, File::TEXT))
        return 0;
    if (!group.load(&file)) {
        fuzz::check(group.getSize() == 1 && group.isMember(Handle(1, 2)), "a refused file changes nothing");
        return 0;
    }
    File out;
    fuzz::check(out.open("../data/again.txt", File::WRITE, File::TEXT), "open for writing");
    group.save(&out, 1);
    out.close();
    Group again;
    File in;
    fuzz::check(in.open("../data/again.txt", File::READ, File::TEXT), "open again");
    fuzz::check(again.load(&in), "a saved group reads back");
    fuzz::check(again.getSize() == group.getSize(), "with every member");
    for (int i = 0; i < group.getSize(); ++i)
        fuzz::check(again.getMember(i).getId() == group.getMember(i).getId(), "in order");
    return 0;
}
