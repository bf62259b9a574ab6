// The body file readers: the input is split at 0x01 bytes into a body file,
// a skeleton, a physics configuration, a graphics configuration, a ".gobj"
// header and an animation, written as the files the body names.
#include "graphics/GraphicsObject.h"
#include "graphics/anim/SkeletalAnimation.h"
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"
#include "graphics/body/Tag.h"
#include "graphics/physics/TickPhysicsObject.h"

#include "FuzzFolder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const NAMES[] = {"f.body", "f.skel", "f.phys", "f.graph", "f.gobj", "f.anim"};
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 1 && parts.size() < 6)
            parts.emplace_back();
        else
            parts.back() += (char)data[i];
    }
    parts.resize(6);
    for (int i = 0; i < 6; ++i)
        writeFuzzFile(NAMES[i], parts[i]);
    const std::string& dir = fuzzFolder();
    // The graphics configuration may name the object file by its full path.
    writeFuzzFile("g.graph", "1\ngraphicsSector\n0\n\t" + dir + "/f.gobj\n1\n0\nend\n");

    for (bool graphics : {false, true}) {
        Body* body = Body::loadBody(dir.c_str(), "f.body", graphics);
        if (!body)
            continue;
        body->loadGraphicsConfig(dir.c_str(), "g.graph");
        body->loadGraphics();
        Body copy(*body);
        for (int i = 0; i < copy.getNumSkelAnims(); ++i)
            copy.getSkelAnim(i)->play(i % 2 == 1);
        for (int t = 0; t < 4; ++t) {
            copy.move();
            copy.advance();
        }
        for (Bone* b : copy.getBones())
            for (int k = 0; k < b->getNumTags(); ++k) {
                float p[3];
                Quaternion q;
                b->getTag(k)->transform(p, &q, 1);
                b->getTag(k)->interpTransform(p, &q);
            }
        copy.stopAllAnimations();
        delete body;
    }
    return 0;
}
