// The answers to the mission scripts' 53 requests: objectives make goals and
// reply their serial, directives change goals, policies, areas and groups.
// The parameters are read where the script type system puts them in the
// function's parameter structure.
#include "strategist/Strategist.h"

#include "core/Solid.h"
#include "foundation/LineTokens.h"
#include "script/Func.h"
#include "script/Type.h"
#include "script/builtins/BuiltinSteps.h"
#include "script/VCollection.h"
#include "core/GameState.h"
#include "core/AIReply.h"
#include "core/AIRequest.h"
#include "core/Ship.h"
#include "strategist/Goals.h"
#include "strategist/StrategicArea.h"
#include "strategist/StrategistCommon.h"
#include "strategist/UnitInfo.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/Filter.h"
#include "world/World.h"

#include <cmath>
#include <cstring>

namespace {

enum { FIRST_FUNCTION = 245, NUM_CODES = 53 };

// A request's parameters by declaration index.
class Args {
public:
    Args(const AIRequest* r) {
        const int code = r ? r->code : -1;
        if (code < 0 || code >= NUM_CODES || !r->params)
            return;
        const Func* f = Func::getFunc(FIRST_FUNCTION + code);
        if (!f || f->paramCount <= 0 || f->paramCount > Func::MAX_PARAMS)
            return;
        if (r->paramsSize < Type::calcStructureSize(f->params, f->paramCount))
            return;
        for (int i = 0; i < f->paramCount; ++i) {
            offsets[i] = steps::paramOffset(FIRST_FUNCTION + code, i);
            kinds[i] = f->params[i].collection;
        }
        base = static_cast<const char*>(r->params);
        count = f->paramCount;
    }
    bool valid() const { return base != nullptr; }
    int32_t i(int k) const { return read<int32_t>(k, 0); }
    float f(int k) const { return read<float>(k, 0); }
    Handle h(int k) const { return Handle(read<int32_t>(k, 0), read<int32_t>(k, 4)); }
    void point(int k, float* out) const {
        for (int j = 0; j < 3; ++j)
            out[j] = read<float>(k, 4 * j);
    }
    // The handles of a collection parameter, validated.
    void group(int k, Group& out) const {
        out.clear();
        if (!base || k < 0 || k >= count || offsets[k] < 0 || kinds[k] <= 0)
            return;
        // A collection parameter is the collection object itself.
        const VCollection* c = reinterpret_cast<const VCollection*>(base + offsets[k]);
        if (c->getNesting() != 0)
            return;
        for (int j = 0; j < c->getSize(); ++j)
            if (const void* v = c->element(j))
                strategist::addOnce(out, *static_cast<const Handle*>(v));
        out.validate();
    }

private:
    template <class T> T read(int k, int extra) const {
        T v{};
        if (base && k >= 0 && k < count && offsets[k] >= 0 && kinds[k] == 0)
            std::memcpy(&v, base + offsets[k] + extra, sizeof v);
        return v;
    }
    const char* base = nullptr;
    int count = 0;
    int offsets[Func::MAX_PARAMS] = {};
    int kinds[Func::MAX_PARAMS] = {};
};

bool validParty(int p) {
    return p >= 0 && p < GameState::MAX_PARTIES;
}

// The goal type of a policy request code, -1 for another code.
int policyGoalType(int code) {
    switch (code) {
    case 20:
        return Goal::COLLECT_RESOURCES;
    case 21:
        return Goal::PRODUCE_UNITS;
    case 22:
        return Goal::UPGRADE_FLEET;
    case 23:
        return Goal::SALVAGE_REMAINS;
    case 24:
        return Goal::EXPAND;
    case 25:
        return Goal::HELP_ALLIES;
    case 26:
        return Goal::HELP_PARTY;
    case 30:
        return Goal::HEAL_FLEET;
    case 31:
        return Goal::GENETIC_ENGINEER;
    default:
        return -1;
    }
}

// The goal type whose record a VPolicy value selects; -1 for none.
int policyRecordType(int policy) {
    static const int TYPES[10] = {Goal::COLLECT_RESOURCES,
                                  Goal::PRODUCE_UNITS,
                                  Goal::UPGRADE_FLEET,
                                  Goal::SALVAGE_REMAINS,
                                  Goal::EXPAND,
                                  Goal::HELP_ALLIES,
                                  Goal::HELP_PARTY,
                                  -1,
                                  Goal::HEAL_FLEET,
                                  Goal::GENETIC_ENGINEER};
    return policy >= 0 && policy < 10 ? TYPES[policy] : -1;
}

void setStyle(Goal* g, int style) {
    if (auto* c = dynamic_cast<CollectResourcesGoal*>(g))
        c->style = style;
    else if (auto* p = dynamic_cast<ProduceUnitsGoal*>(g))
        p->style = style;
    else if (auto* s = dynamic_cast<StyleGoal*>(g))
        s->style = style;
    else if (auto* h = dynamic_cast<HelpPartyGoal*>(g))
        h->style = style;
}

Goal* newPolicyGoal(Strategist* s, int type, int style) {
    switch (type) {
    case Goal::COLLECT_RESOURCES:
        return new CollectResourcesGoal(s, style);
    case Goal::PRODUCE_UNITS:
        return new ProduceUnitsGoal(s, style);
    case Goal::GENETIC_ENGINEER:
        return new GeneticEngineerGoal(s, style);
    case Goal::HEAL_FLEET:
        return new HealFleetGoal(s, style);
    case Goal::UPGRADE_FLEET:
        return new UpgradeFleetGoal(s, style);
    case Goal::SALVAGE_REMAINS:
    case Goal::EXPAND:
        return new SalvageRemainsGoal(s, type, style);
    case Goal::HELP_ALLIES: {
        HelpPartyGoal* h = new HelpPartyGoal(s, style);
        h->type = Goal::HELP_ALLIES;
        h->helpAllies = true;
        return h;
    }
    case Goal::HELP_PARTY:
        return new HelpPartyGoal(s, style);
    default:
        return nullptr;
    }
}

class SolidFilter : public Filter {
public:
    bool test(Entity* e) override {
        if (!e || !(e->getType() & EntityType::SOLID))
            return false;
        Solid* s = Solid::of(e);
        return !s || !s->isPlanet;
    }
};

void regionAreas(std::vector<StrategicArea*>& list, std::vector<StrategicArea*>& spent,
                 const Group& regions) {
    spent.insert(spent.end(), list.begin(), list.end());
    list.clear();
    for (int i = 0; i < regions.getSize(); ++i)
        list.push_back(
            new StrategicArea(regions.getMember(i), nullptr, StrategicArea::REGION, 1000.0f, -1, 1));
}

} // namespace

bool Strategist::handleRequest(AIRequest* request, AIReply* reply) {
    if (!request)
        return true;
    const Args a(request);
    // A request without its parameter structure changes nothing.
    const int code = a.valid() ? request->code : -1;
    int32_t answer = -1;
    Group ships, regions;
    auto objective = [&](Goal* g) {
        appendGoal(g);
        answer = g->serial;
    };
    switch (code) {
    case 0:
        objective(new DestroyObjectGoal(this, a.h(1), a.f(2), false, false));
        break;
    case 1:
        objective(new DefendObjectGoal(this, a.h(1), a.f(2), false, a.i(3)));
        break;
    case 2:
        objective(new DefendRegionGoal(this, a.h(1), a.i(2), false, false));
        break;
    case 3:
        objective(new DefendBaseGoal(this, a.i(2) != 0, a.h(1)));
        break;
    case 4:
        if (Entity* r = strategist::resolve(a.h(1))) {
            float at[3];
            r->getPosition(at, 1);
            for (Goal* g : goals)
                if (g->type == Goal::DEFEND_BASE && strategist::distance(g->squad.centre, at) <= 1e-6f) {
                    answer = g->serial;
                    break;
                }
        }
        break;
    case 5: {
        const Handle station = a.h(1);
        if (!station.isDummy())
            for (Goal* g : goals)
                if (g->type == Goal::DEFEND_BASE && static_cast<DefendBaseGoal*>(g)->station == station) {
                    answer = g->serial;
                    break;
                }
        break;
    }
    case 6:
        a.group(1, regions);
        objective(new PatrolRegionsGoal(this, regions, a.f(2)));
        break;
    case 7:
        a.group(1, ships);
        a.group(2, regions);
        objective(new GroupPatrolRegionsGoal(this, &ships, regions, a.f(3), a.f(4)));
        break;
    case 8: {
        a.group(1, ships);
        float to[3];
        a.point(2, to);
        Goal* g = new MoveGroupToWithAttackGoal(this, &ships, to, a.f(3), a.f(4));
        releaseShips(&ships);
        objective(g);
        break;
    }
    case 9: {
        const int target = a.i(1);
        if (!validParty(target))
            break;
        DestroyPartyGoal* g = new DestroyPartyGoal(this, target);
        DestroyPartyGoal* same = nullptr;
        for (Goal* e : goals)
            if (e->type == Goal::DESTROY_PARTY && static_cast<DestroyPartyGoal*>(e)->targetParty == target &&
                e->strategist == this) {
                same = static_cast<DestroyPartyGoal*>(e);
                break;
            }
        if (same) {
            if (same->priority < g->priority)
                same->priority = same->basePriority = g->priority;
            delete g;
            answer = same->serial;
        } else {
            objective(g);
            if (useDefaultStrategicAreas)
                addStationAreas(target, false);
        }
        break;
    }
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19: {
        Goal* g = findGoal(a.i(1));
        if (!g)
            break;
        DestroyPartyGoal* d = g->type == Goal::DESTROY_PARTY ? static_cast<DestroyPartyGoal*>(g) : nullptr;
        switch (code) {
        case 10:
            removeGoal(g->serial);
            break;
        case 11:
            g->minResources = a.f(2);
            break;
        case 12:
            g->priority = g->basePriority = a.f(2);
            break;
        case 13:
            g->unitEndurance = a.f(2) / 100.0f;
            break;
        case 14:
            g->engagement = a.f(2) / 100.0f;
            g->retreatRatio = a.f(3) / 100.0f;
            break;
        case 15:
            g->alwaysEngaged = a.i(2) != 0;
            break;
        case 16:
            g->focus = a.f(2) / 100.0f;
            break;
        case 17:
            if (d)
                d->activityPeriod = float(a.i(2));
            break;
        case 18:
            if (d) {
                d->wavesOn = a.i(6) != 0;
                d->minEngagement = a.f(2) / 100.0f;
                d->maxEngagement = a.f(3) / 100.0f;
                d->minWaves = a.i(4);
                d->wavesDone = 0;
                d->activityPeriod = float(a.i(5));
            }
            break;
        case 19:
            if (d)
                d->searchCountdown = steps::truncate(d->activityPeriod);
            break;
        default:
            break;
        }
        break;
    }
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 30:
    case 31: {
        const int type = policyGoalType(code);
        const int style = code == 26 ? a.i(2) : a.i(1);
        const int needHelp = code == 26 ? a.i(1) : -1;
        if (code == 26 && !validParty(needHelp))
            break;
        Goal* g = findGoalOfType(type);
        if (style == 0) {
            if (g)
                g->finished = true;
            break;
        }
        if (code == 21 && unitTypes.empty())
            buildUnitCatalogue();
        if (g) {
            setStyle(g, style);
        } else {
            g = newPolicyGoal(this, type, style);
            appendGoal(g);
        }
        applyPolicy(g, type);
        if (code == 26)
            if (HelpPartyGoal* h = dynamic_cast<HelpPartyGoal*>(g))
                h->partyInNeed = needHelp;
        break;
    }
    case 27:
        absoluteStrengthLimit = a.f(1);
        break;
    case 28:
        if (!validParty(a.i(2)))
            break;
        relativeLimit = a.f(3);
        relativeLimitStyle = a.i(1);
        limitingParty = a.i(2);
        break;
    case 29:
        absoluteStrengthLimit = -1.0f;
        limitingParty = -1;
        relativeStrengthBound = 0.0f;
        break;
    case 32:
    case 33:
    case 34:
    case 35:
    case 36: {
        const int type = policyRecordType(a.i(1));
        Policy* p = policyOf(type);
        bool* set = policyFlagsOf(type);
        if (!p || !set)
            break;
        auto put = [&](int value, float v) {
            p->values[value] = v;
            set[value] = true;
        };
        if (code == 32)
            put(MIN_RESOURCES, a.f(2));
        else if (code == 33)
            put(PRIORITY, a.f(2) / 100.0f);
        else if (code == 34)
            put(UNIT_ENDURANCE, a.f(2) / 100.0f);
        else if (code == 35) {
            put(ENGAGEMENT, a.f(2) / 100.0f);
            put(RETREAT, a.f(3) / 100.0f);
        } else {
            put(FOCUS, a.f(2) / 100.0f);
        }
        if (Goal* g = findGoalOfType(type))
            applyPolicy(g, type);
        break;
    }
    case 37:
        a.group(1, regions);
        if (Player* p = player(); p && p->forbiddenEntities) {
            p->forbiddenEntities->clear();
            p->forbiddenEntities->add(&regions);
            p->updateForbiddenMovingSpheres();
        }
        break;
    case 38:
    case 39:
    case 40: {
        Group* target = code == 38   ? &forbiddenFiringAreas
                        : code == 39 ? &forbiddenTargetingAreas
                                     : &healingAreas;
        a.group(1, regions);
        target->clear();
        target->add(&regions);
        break;
    }
    case 41:
        a.group(1, regions);
        regionAreas(retreatAreas, spentAreas, regions);
        break;
    case 43:
        a.group(1, regions);
        regionAreas(strategicAreas, spentAreas, regions);
        break;
    case 42: {
        a.group(1, regions);
        for (ResourceArea* r : resourceAreas)
            delete r;
        resourceAreas.clear();
        Group solids;
        SolidFilter filter;
        if (World* w = World::current())
            w->fillGroup(&solids, &filter);
        for (int i = 0; i < regions.getSize(); ++i) {
            Entity* r = regions.getEntity(i);
            if (!r)
                continue;
            float at[3];
            r->getPosition(at, 1);
            ResourceArea* area = new ResourceArea;
            area->region = r->getHandle();
            for (int k = 0; k < solids.getSize(); ++k)
                if (Entity* s = solids.getEntity(k)) {
                    float p[3];
                    s->getPosition(p, 1);
                    if (strategist::distance(p, at) <= r->getRadius())
                        area->solids.add(s->getHandle());
                }
            resourceAreas.push_back(area);
        }
        break;
    }
    case 44: {
        Goal* g = findGoal(a.i(1));
        a.group(2, ships);
        if (!g)
            break;
        goalsRelease(&ships);
        g->assignGroup(&ships);
        removeFromRoleSets(&ships);
        break;
    }
    case 45:
        a.group(1, ships);
        goalsRelease(&ships);
        strategist::addOnce(awayShips, ships);
        removeFromRoleSets(&ships);
        break;
    case 46:
        a.group(1, ships);
        goalsRelease(&ships);
        registerShips(&ships);
        break;
    case 47:
    case 50: {
        bool& flag = code == 47 ? useDefaultStrategicAreas : useResourcesOutsideResourceAreas;
        if (a.i(1) == 0)
            flag = false;
        else if (a.i(1) == 1)
            flag = true;
        break;
    }
    case 51: {
        Type* t = Type::getType(Type::PROTOTYPE);
        const EnumElement* e = t ? t->elements.findByValue(a.i(1)) : nullptr;
        if (!e)
            break;
        const char* name = Type::withoutPath(e->name);
        for (UnitInfo* u : unitTypes)
            if (LineTokens::sameNoCase(Type::withoutPath(u->prototype.c_str()), name)) {
                u->producible = 0;
                break;
            }
        break;
    }
    case 52:
        respondToLongRangeAttacks = a.i(1) != 0;
        break;
    default:
        break;
    }
    if (reply && request->code >= 0 && request->code <= 9)
        reply->result1 = answer;
    return true;
}
