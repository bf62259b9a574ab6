// The instance lines of the world's scenery (the first byte chooses the
// kind: solid, jump gate, region, quaker, start position, effect carrier): a
// refused instance names one of its lines; an accepted one writes lines that
// read back to the same lines.
#include "FuzzScenery.h"

#include "entities/EffectEntity.h"
#include "entities/JumpGate.h"
#include "entities/Quaker.h"
#include "entities/Region.h"
#include "core/Solid.h"
#include "entities/StartPos.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Makes a fresh entity with no owner passed in. The round trip calls it twice with the same kind,
// so the second entity starts from the same defaults as the first and differs only by the lines it
// reads. Kind 5, the effect carrier, falls under default.
std::unique_ptr<SpecificEntity> make(int kind) {
    switch (kind) {
    case 0:
        return std::make_unique<Solid>(nullptr);
    case 1:
        return std::make_unique<JumpGate>(nullptr);
    case 2:
        return std::make_unique<Region>(nullptr);
    case 3:
        return std::make_unique<Quaker>(nullptr);
    case 4:
        return std::make_unique<StartPos>(nullptr);
    default:
        return std::make_unique<EffectEntity>(nullptr);
    }
}

// Gates the round trip: a quaker or region whose floats are not finite, or reach 1e7 in magnitude,
// is read but not written back. The other kinds pass without a look at their values.
bool finite(SpecificEntity* s) {
    if (Quaker* q = dynamic_cast<Quaker*>(s))
        return std::isfinite(q->strength) && std::isfinite(q->radius) && std::isfinite(q->scaling) &&
               std::fabs(q->strength) < 1e7f && std::fabs(q->radius) < 1e7f && std::fabs(q->scaling) < 1e7f;
    if (Region* r = dynamic_cast<Region*>(s))
        return std::isfinite(r->respawnTime) && std::fabs(r->respawnTime) < 1e7f;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::sceneryTables();
    if (size < 1)
        return 0;
    // Six kinds share the byte, so 7 gives 7 % 6 = 1, a jump gate.
    const int kind = data[0] % 6;
    TextBuffer in = fuzz::toLines(fuzz::text(data + 1, size - 1));
    std::unique_ptr<SpecificEntity> s = make(kind);
    const int result = s->initInstance(&in);
    // -1 means accepted; anything else is the line at which reading was refused. The bound lets
    // the result equal the number of lines, one past the last index.
    if (result != -1) {
        fuzz::check(result >= 0 && result <= in.getNumLines(), "a refused instance names one of its lines");
        return 0;
    }
    if (Region* r = dynamic_cast<Region*>(s.get()))
        fuzz::check(r->type >= Region::UNSPECIFIED && r->type <= Region::RALLY_POINT, "a region's type");
    // The search is limited to the field's size, so a missing terminator is found without reading
    // beyond the array.
    if (StartPos* p = dynamic_cast<StartPos*>(s.get()))
        fuzz::check(std::memchr(p->substituteSetName, 0, sizeof p->substituteSetName) != nullptr,
                    "the set name ends in its field");
    if (!finite(s.get()))
        return 0;
    // The round trip compares the first written text with the second, not with the input, which
    // may spell the same values differently.
    TextBuffer out;
    s->formInstanceParams(&out);
    std::unique_ptr<SpecificEntity> again = make(kind);
    const int back = again->initInstance(&out);
    // a carrier without an effect writes an empty line, which keeps its effect
    fuzz::check(back == -1 || (kind == 5 && out.getNumLines() == 1), "written lines read back");
    TextBuffer twice;
    again->formInstanceParams(&twice);
    fuzz::check(twice.getNumLines() == out.getNumLines(), "the same lines again");
    // Bounded by both counts, so the shorter buffer is not read past its end.
    for (int i = 0; i < out.getNumLines() && i < twice.getNumLines(); ++i)
        fuzz::check(std::strcmp(out.getLine(i), twice.getLine(i)) == 0, "line for line");
    std::vector<void*> needed;
    // Runs on the input lines for each kind that gets this far. One needed definition takes two
    // entries in the list, which is why the size is 0 or 2 and not 1.
    s->checkInstanceParams(&in, &needed);
    fuzz::check(needed.size() == 0 || needed.size() == 2, "a carrier needs one definition or none");
    return 0;
}
