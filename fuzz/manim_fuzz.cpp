// The ".manim" reader: the input is the animation file; an animation that
// loads is walked key by key and played on a controller of a small mesh.
#include "FuzzFile.h"
#include "FuzzFolder.h"
#include "graphics/AnimationController.h"
#include "graphics/GeomDataBuffer.h"
#include "graphics/GraphicsObject.h"
#include "graphics/memory/MemoryRenderer.h"
#include "graphics/meshanim/AnimationLoader.h"
#include "graphics/meshanim/MeshAnim.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Each input becomes the animation file beside a fixed one-triangle mesh and object, and the
// object is then created from disk. If that gives it an animation controller, every animation has
// its keys read and is then played, updated and interpolated. Object and loader contents are
// dropped at the end, so the next input starts from its own file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The fixed files and the renderer are made once, before the first object is created, and stay
    // for all inputs.
    static MemoryRenderer* renderer = [] {
        const std::string geom = "GEOM 1\n\tbox\n1\n{\n3\n1\nstream\n1\n0 3 512\n0 0 0\n1 0 0\n0 1 0\n}\n"
                                 "indices\n{\n3\n0\n0 1 2\n}\n";
        writeFuzzFile("g.geom", geom);
        writeFuzzFile("o.gobj", "gobj 11\no\n0 0 0 1 1 1\n\t" + fuzzFolder() +
                                    "/g.geom\n0 0 0 1\n1 1 1 1\n0 0 0 1\n0 0 0 1\n34\nplain\n0\n");
        return new MemoryRenderer();
    }();
    (void)renderer;
    const std::string folder = fuzzFolder() + "/";
    // Creation is directly followed by the question whether there are animations, so the file must
    // be in place first.
    writeFuzzFile("o_walk.manim", data, size);
    std::unique_ptr<GraphicsObject> object(GraphicsObject::create((folder + "o.gobj").c_str()));
    if (object && object->hasAnimCtrl()) {
        AnimationController* c = object->getAnimCtrl();
        for (int id = 0; id < c->getNumAnimations(); ++id) {
            MeshAnim* a = c->getAnimation(id);
            // Runs one step past both ends: with 3 keys, k goes from -1 to 3 though only 0 to 2
            // exist. A null key frame is skipped.
            for (int k = -1; k <= a->getNumKeys(); ++k) {
                a->getKeyForTime(a->getKeyTime(k));
                if (const KeyFrame* f = a->getKeyFrame(k, 2)) {
                    // The buffer has exactly the reported size, so getData writing more would
                    // overrun it.
                    std::vector<char> bytes((size_t)f->data->getSize());
                    f->data->getData(bytes.data(), 0, 0);
                }
            }
            c->play(id, true);
            c->update();
            c->play(id, true);
            c->setCurrAnim(id);
            c->interpolate(0, a->getNumKeys() - 1, 0.5f);
            const KeyFrame *first, *second;
            float t;
            c->getKeyFrames(1, first, second, t);
        }
    }
    object.reset();
    AnimationController::loader.clear();
    return 0;
}
