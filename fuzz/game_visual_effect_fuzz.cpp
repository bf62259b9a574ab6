// A visual entry's block read by the effect class the first byte picks: a
// particle burst (its birth event, shape line and fields) or a shader swap
// line. The closing brace is left to the entry, texts fit their fields,
// and a burst run for a few ticks stays within the particle mesh's budget.
#include "GameTablesFuzz.h"

#include "effects/ParticleBurst.h"
#include "effects/ReplaceShader.h"
#include "foundation/File.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    fuzzgame::setUp();
    fuzz::write("data/visual.eff", data + 1, size - 1);
    File file("../data/visual.eff", File::READ, File::TEXT);
    if (!file.isOpen())
        return 0;
    if (data[0] & 1) {
        std::unique_ptr<Effect> e(static_cast<Effect*>(ReplaceShader::create(&file)));
        const ReplaceShader* r = static_cast<const ReplaceShader*>(e.get());
        fuzz::check(std::strlen(r->shaderName) < sizeof r->shaderName, "the shader name fits");
        return 0;
    }
    std::unique_ptr<Effect> proto(static_cast<Effect*>(ParticleBurst::create(&file)));
    const ParticleBurst* p = static_cast<const ParticleBurst*>(proto.get());
    fuzz::check(std::strlen(p->name) < sizeof p->name && std::strlen(p->birthEvent) < sizeof p->birthEvent,
                "texts fit their fields");
    std::unique_ptr<Effect> running(proto->clone(nullptr, nullptr));
    ParticleBurst* b = static_cast<ParticleBurst*>(running.get());
    for (int t = 0; t < 3; ++t) {
        b->advance();
        b->move();
        fuzz::check(b->particles.size() == b->particleInfos.size(), "one record a particle");
        fuzz::check(b->particles.size() <= (size_t)(ParticleBurst::VERTEX_BUDGET / 4), "within the budget");
    }
    b->shutDown();
    return 0;
}
