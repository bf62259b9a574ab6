#include "strategist/GoalSupport.h"

#include "foundation/File.h"
#include "foundation/FileServer.h"
#include "strategist/Goals.h"
#include "strategist/Strategist.h"
#include "strategist/UnitInfo.h"
#include "ships/Ship.h"
#include "world/Entity.h"

#include <cstring>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace strategist {

Quaternion facingRotation(const float v[3]) {
    Quaternion q;
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(len > 1e-6f))
        return q;
    const float c = std::max(-1.0f, std::min(1.0f, v[2] / len));
    const float angle = std::acos(c);
    // (0, 0, 1) x v
    float axis[3] = {-v[1], v[0], 0.0f};
    const float a = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1]);
    if (!(a > 1e-6f * len)) {
        if (c > 0.0f)
            return q;
        axis[0] = 0.0f;
        axis[1] = 1.0f;
    } else {
        axis[0] /= a;
        axis[1] /= a;
    }
    const float in[4] = {angle, axis[0], axis[1], axis[2]};
    q.fromAngleAndAxis(in);
    return q;
}

bool shipmentSetPath(const char* name, std::string& path) {
    if (!name || !*name || !FileServer::isSafeFileName(name)) {
        if (File* f = Strategist::log())
            f->printf("shipment \"%s\" skipped: not a set name of the world\n", name ? name : "");
        return false;
    }
    path = std::string("sets/") + name;
    return true;
}

std::string geneListText(const std::vector<GeneListEntry>& genes, std::size_t size) {
    std::string out;
    if (size == 0)
        return out;
    char entry[256];
    for (std::size_t i = 0; i < genes.size(); ++i) {
        std::snprintf(entry, sizeof entry, "%s %.0f%s", genes[i].name.c_str(), double(genes[i].level),
                      i + 1 < genes.size() ? ", " : "");
        if (out.size() + std::string(entry).size() + 1 > size)
            break;
        out += entry;
    }
    // A cut list does not end in a separator.
    if (out.size() >= 2 && out.compare(out.size() - 2, 2, ", ") == 0)
        out.erase(out.size() - 2);
    return out;
}

namespace {
// Whole ships per wanted ship; an entry wanted no more is fully supplied.
float supplyOf(const UnitInfo* u) {
    if (u->producible <= 0)
        return INFINITY;
    return float(u->ships.getSize() / u->producible);
}
} // namespace

int compareSupply(const UnitInfo* a, const UnitInfo* b) {
    const float x = supplyOf(a);
    const float y = supplyOf(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

void sortBySupply(std::vector<UnitInfo*>& types) {
    std::stable_sort(types.begin(), types.end(),
                     [](const UnitInfo* a, const UnitInfo* b) { return compareSupply(a, b) < 0; });
}

Handle harvestTargetOf(Entity* ship) {
    Ship* s = ship ? Ship::of(ship) : nullptr;
    if (!s || s->publishedOrder.code != 19)
        return Handle();
    int32_t w[2];
    std::memcpy(w, s->publishedOrder.arguments, sizeof w);
    return Handle(w[0], w[1]);
}

Goal* findGoalByObject(const Handle& h, const std::vector<Goal*>& goals) {
    for (Goal* g : goals) {
        if (auto* d = dynamic_cast<DefendObjectGoal*>(g)) {
            if (d->object == h)
                return g;
        } else if (auto* t = dynamic_cast<DestroyObjectGoal*>(g)) {
            if (t->target == h)
                return g;
        }
    }
    return nullptr;
}

} // namespace strategist
