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
#include "strategist/StrategistRequest.h"
#include "strategist/UnitInfo.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/Filter.h"
#include "world/World.h"

#include <cmath>
#include <cstring>

namespace strategist {

// A name's position is its request code, so the order must follow `Request` exactly: entry 10 is
// "RemoveAIObjective" for code 10, script function 255 (245 + 10). A name too many does not
// compile, but one too few only leaves a null pointer at the end, and two swapped names go
// unnoticed.
const char* const REQUEST_NAMES[REQUEST_COUNT] = {
    // objectives, codes 0 to 9
    "DestroyObject", "DefendObject", "DefendRegion", "DefendBase", "GetDefendBaseBasedOnRegion",
    "GetDefendBaseBasedOnStation", "PatrolRegions", "GroupPatrolRegions", "MoveGroupTo", "DestroyParty",
    // directives, codes 10 to 52
    "RemoveAIObjective", "ObjectiveMinResources", "ObjectivePriority", "ObjectiveUnitEndurance",
    "ObjectiveEngagement", "ObjectiveAlwaysEngaged", "ObjectiveFocus", "DestroyPartyActivity",
    "DestroyPartyAttackInWaves", "DestroyPartyLookForEnemiesNow", "CollectResources", "ProduceUnits",
    "UpgradeFleet", "SalvageRemains", "Expand", "HelpAllies", "HelpParty", "LimitAbsoluteStrength",
    "LimitRelativeStrength", "UnlimitStrength", "HealFleet", "GeneticEngineer", "PolicyMinResources",
    "PolicyPriority", "PolicyUnitEndurance", "PolicyEngagement", "PolicyFocus", "ForbidMovingAreas",
    "ForbidFiringAreas", "ForbidTargetingAreas", "HealingAreas", "RetreatAreas", "ResourceAreas",
    "StrategicAreas", "AssignGroup", "ExemptGroup", "DisposeGroup", "UseDefaultStrategicAreas", "Help",
    "DismissHelp", "UseResourcesOutsideResourceAreas", "StopProducingPrototype", "RespondToLongRangeAttacks"};

} // namespace strategist

namespace {

// A request's parameters by declaration index.
class Args {
public:
    // Looks up the declaration of the request's script function, for example 253 for
    // `MOVE_GROUP_TO` (245 + 8), and notes where each parameter lies. A failed check returns with
    // `base` still null; the object then stays invalid, every plain read gives zero and every
    // group comes out empty.
    Args(const AIRequest* r) {
        const int code = r ? r->code : -1;
        if (code < 0 || code >= strategist::REQUEST_COUNT || !r->params)
            return;
        const Func* f = Func::getFunc(strategist::FIRST_FUNCTION_ID + code);
        // The upper bound keeps the loop below within `offsets` and `kinds`, which have
        // `MAX_PARAMS` entries each.
        if (!f || f->paramCount <= 0 || f->paramCount > Func::MAX_PARAMS)
            return;
        // The declared parameters must fit in the block the request carries, or the reads at their
        // offsets would run past its end.
        if (r->paramsSize < Type::calcStructureSize(f->params, f->paramCount))
            return;
        for (int i = 0; i < f->paramCount; ++i) {
            offsets[i] = steps::paramOffset(strategist::FIRST_FUNCTION_ID + code, i);
            kinds[i] = f->params[i].collection;
        }
        // Set only after every check has passed, because `valid()` tests nothing but this pointer.
        base = static_cast<const char*>(r->params);
        count = f->paramCount;
    }
    bool valid() const { return base != nullptr; }
    int32_t i(int k) const { return read<int32_t>(k, 0); }
    float f(int k) const { return read<float>(k, 0); }
    // A handle parameter is two 32-bit words side by side, the second one four bytes after the
    // first.
    Handle h(int k) const { return Handle(read<int32_t>(k, 0), read<int32_t>(k, 4)); }
    void point(int k, float* out) const {
        for (int j = 0; j < 3; ++j)
            out[j] = read<float>(k, 4 * j);
    }
    // The handles of a collection parameter, validated.
    void group(int k, Group& out) const {
        out.clear();
        // Takes collection parameters only, just as `read` takes only plain ones, so asking for
        // the wrong kind gives an empty group and not misread bytes.
        if (!base || k < 0 || k >= count || offsets[k] < 0 || kinds[k] <= 0)
            return;
        // A collection parameter is the collection object itself.
        const VCollection* c = reinterpret_cast<const VCollection*>(base + offsets[k]);
        // The elements below are cast straight to `Handle`, which holds only for a flat
        // collection; a collection of collections gives an empty group.
        if (c->getNesting() != 0)
            return;
        for (int j = 0; j < c->getSize(); ++j)
            if (const void* v = c->element(j))
                strategist::addOnce(out, *static_cast<const Handle*>(v));
        out.validate();
    }

private:
    // Copies the bytes with memcpy, so the block need not be aligned for `T`. `extra` reaches the
    // later words of a parameter: the third coordinate of a point is read at its offset plus 8. A
    // bad index, a negative offset or a collection parameter gives the zero value.
    template <class T> T read(int k, int extra) const {
        T v{};
        if (base && k >= 0 && k < count && offsets[k] >= 0 && kinds[k] == 0)
            std::memcpy(&v, base + offsets[k] + extra, sizeof v);
        return v;
    }
    const char* base = nullptr;
    int count = 0;
    int offsets[Func::MAX_PARAMS] = {};
    // Zero marks a plain parameter, a positive value a collection.
    int kinds[Func::MAX_PARAMS] = {};
};

bool validParty(int p) {
    return p >= 0 && p < GameState::MAX_PARTIES;
}

// The goal type of a policy request code, -1 for another code.
int policyGoalType(int code) {
    // The codes do not run on without a gap: 20 to 26 are policies, 27 to 29 are the strength
    // limits, and 30 and 31 are policies again. That is why each one is named here.
    switch (code) {
    case strategist::COLLECT_RESOURCES:
        return Goal::COLLECT_RESOURCES;
    case strategist::PRODUCE_UNITS:
        return Goal::PRODUCE_UNITS;
    case strategist::UPGRADE_FLEET:
        return Goal::UPGRADE_FLEET;
    case strategist::SALVAGE_REMAINS:
        return Goal::SALVAGE_REMAINS;
    case strategist::EXPAND:
        return Goal::EXPAND;
    case strategist::HELP_ALLIES:
        return Goal::HELP_ALLIES;
    case strategist::HELP_PARTY:
        return Goal::HELP_PARTY;
    case strategist::HEAL_FLEET:
        return Goal::HEAL_FLEET;
    case strategist::GENETIC_ENGINEER:
        return Goal::GENETIC_ENGINEER;
    default:
        return -1;
    }
}

// The goal type whose record a VPolicy value selects; -1 for none.
int policyRecordType(int policy) {
    // The scripts number the policies differently from the requests, so this table cannot be
    // replaced by `policyGoalType`: value 8 selects the fleet healing record, while its request
    // code is 30. Value 7 has no record.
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

// The goal classes each declare a `style` of their own, so the casts find out which one to write.
// A goal of none of these classes is left unchanged; a new policy goal class with its own `style`
// needs a branch here.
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

// Makes the goal without adding it to the strategist; the caller has to append it. Every type that
// `policyGoalType` returns for the handler's policy codes has a case here, so the handler gets no
// null from it.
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
        // One class serves both salvaging and expanding, so the type goes along to tell the two
        // apart.
        return new SalvageRemainsGoal(s, type, style);
    case Goal::HELP_ALLIES: {
        HelpPartyGoal* h = new HelpPartyGoal(s, style);
        // The type is overwritten so that a lookup by type keeps this goal apart from a
        // `HELP_PARTY` goal of the same class.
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

// Lets through entities with the `SOLID` bit except planets. The resource areas use it to gather
// their candidates from the world.
class SolidFilter : public Filter {
public:
    bool test(Entity* e) override {
        if (!e || !(e->getType() & EntityType::SOLID))
            return false;
        Solid* s = Solid::of(e);
        // An entity with the bit but no `Solid` behind it passes too.
        return !s || !s->isPlanet;
    }
};

void regionAreas(std::vector<StrategicArea*>& list, std::vector<StrategicArea*>& spent,
                 const Group& regions) {
    // The old areas move to `spent` undeleted, so pointers to them held elsewhere stay good after
    // the list is replaced. An empty region group therefore just empties the list.
    spent.insert(spent.end(), list.begin(), list.end());
    list.clear();
    for (int i = 0; i < regions.getSize(); ++i)
        list.push_back(
            new StrategicArea(regions.getMember(i), nullptr, StrategicArea::REGION, 1000.0f, -1, 1));
}

} // namespace

// Carries out one script request and returns true in every case, even for a null or unusable one;
// an objective's outcome shows only in the reply. Every case reads its parameters from index 1 on.
bool Strategist::handleRequest(AIRequest* request, AIReply* reply) {
    if (!request)
        return true;
    const Args a(request);
    // A request without its parameter structure changes nothing.
    const int code = a.valid() ? request->code : -1;
    // What an objective replies when no goal was made or found.
    int32_t answer = -1;
    Group ships, regions;
    // Shared ending of the cases that make a goal: the goal joins the list and its serial is kept
    // for the reply at the bottom.
    auto objective = [&](Goal* g) {
        appendGoal(g);
        answer = g->serial;
    };
    switch (code) {
    case strategist::DESTROY_OBJECT:
        objective(new DestroyObjectGoal(this, a.h(1), a.f(2), false, false));
        break;
    case strategist::DEFEND_OBJECT:
        objective(new DefendObjectGoal(this, a.h(1), a.f(2), false, a.i(3)));
        break;
    case strategist::DEFEND_REGION:
        objective(new DefendRegionGoal(this, a.h(1), a.i(2), false, false));
        break;
    case strategist::DEFEND_BASE:
        // The constructor takes the flag ahead of the handle, so parameter 2 comes before
        // parameter 1.
        objective(new DefendBaseGoal(this, a.i(2) != 0, a.h(1)));
        break;
    case strategist::GET_DEFEND_BASE_BASED_ON_REGION:
        // Finds the base goal by place: the region's position must agree with the squad's centre
        // to within 1e-6, in effect the same point. The first such goal answers; a region that no
        // longer resolves leaves the answer at -1.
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
    case strategist::GET_DEFEND_BASE_BASED_ON_STATION: {
        const Handle station = a.h(1);
        // Without this test a dummy handle would match a base goal whose own station is dummy.
        if (!station.isDummy())
            for (Goal* g : goals)
                if (g->type == Goal::DEFEND_BASE && static_cast<DefendBaseGoal*>(g)->station == station) {
                    answer = g->serial;
                    break;
                }
        break;
    }
    case strategist::PATROL_REGIONS:
        a.group(1, regions);
        objective(new PatrolRegionsGoal(this, regions, a.f(2)));
        break;
    case strategist::GROUP_PATROL_REGIONS:
        a.group(1, ships);
        a.group(2, regions);
        objective(new GroupPatrolRegionsGoal(this, &ships, regions, a.f(3), a.f(4)));
        break;
    case strategist::MOVE_GROUP_TO: {
        a.group(1, ships);
        float to[3];
        a.point(2, to);
        Goal* g = new MoveGroupToWithAttackGoal(this, &ships, to, a.f(3), a.f(4));
        // The new goal is not yet in `goals` here, so whatever the release does to the goals
        // listed there passes it by. Appending it first would expose it to the release of its own
        // ships.
        releaseShips(&ships);
        objective(g);
        break;
    }
    case strategist::DESTROY_PARTY: {
        const int target = a.i(1);
        if (!validParty(target))
            break;
        // Built even when such a goal already exists, because its starting priority is needed for
        // the comparison below.
        DestroyPartyGoal* g = new DestroyPartyGoal(this, target);
        DestroyPartyGoal* same = nullptr;
        for (Goal* e : goals)
            if (e->type == Goal::DESTROY_PARTY && static_cast<DestroyPartyGoal*>(e)->targetParty == target &&
                e->strategist == this) {
                same = static_cast<DestroyPartyGoal*>(e);
                break;
            }
        if (same) {
            // A repeated request can raise the priority but not lower it: with 5 in place and 3 on
            // the new goal, 5 stays; with 2 in place it becomes 3.
            if (same->priority < g->priority)
                same->priority = same->basePriority = g->priority;
            delete g;
            answer = same->serial;
        } else {
            objective(g);
            // Done only for a new goal, so asking again for the same party does not add its
            // station areas a second time.
            if (useDefaultStrategicAreas)
                addStationAreas(target, false);
        }
        break;
    }
    case strategist::REMOVE_AI_OBJECTIVE:
    case strategist::OBJECTIVE_MIN_RESOURCES:
    case strategist::OBJECTIVE_PRIORITY:
    case strategist::OBJECTIVE_UNIT_ENDURANCE:
    case strategist::OBJECTIVE_ENGAGEMENT:
    case strategist::OBJECTIVE_ALWAYS_ENGAGED:
    case strategist::OBJECTIVE_FOCUS:
    case strategist::DESTROY_PARTY_ACTIVITY:
    case strategist::DESTROY_PARTY_ATTACK_IN_WAVES:
    case strategist::DESTROY_PARTY_LOOK_FOR_ENEMIES_NOW: {
        // Parameter 1 of all ten directives is the serial an objective replied. A serial without a
        // goal makes the directive do nothing.
        Goal* g = findGoal(a.i(1));
        if (!g)
            break;
        // Null for a goal of another type, which makes the three `DESTROY_PARTY_` directives pass
        // over it.
        DestroyPartyGoal* d = g->type == Goal::DESTROY_PARTY ? static_cast<DestroyPartyGoal*>(g) : nullptr;
        switch (code) {
        case strategist::REMOVE_AI_OBJECTIVE:
            removeGoal(g->serial);
            break;
        case strategist::OBJECTIVE_MIN_RESOURCES:
            g->minResources = a.f(2);
            break;
        case strategist::OBJECTIVE_PRIORITY:
            // Both fields change together, so the base value does not bring the old priority back.
            g->priority = g->basePriority = a.f(2);
            break;
        case strategist::OBJECTIVE_UNIT_ENDURANCE:
            // The scripts give percent and the goal keeps a fraction: 35 is stored as 0.35.
            g->unitEndurance = a.f(2) / 100.0f;
            break;
        case strategist::OBJECTIVE_ENGAGEMENT:
            g->engagement = a.f(2) / 100.0f;
            g->retreatRatio = a.f(3) / 100.0f;
            break;
        case strategist::OBJECTIVE_ALWAYS_ENGAGED:
            g->alwaysEngaged = a.i(2) != 0;
            break;
        case strategist::OBJECTIVE_FOCUS:
            g->focus = a.f(2) / 100.0f;
            break;
        case strategist::DESTROY_PARTY_ACTIVITY:
            if (d)
                d->activityPeriod = float(a.i(2));
            break;
        case strategist::DESTROY_PARTY_ATTACK_IN_WAVES:
            if (d) {
                // The parameters are not in the order of the fields: the switch comes last, as
                // parameter 6, and the period just before it. The count of waves done starts again
                // from zero with each such request.
                d->wavesOn = a.i(6) != 0;
                d->minEngagement = a.f(2) / 100.0f;
                d->maxEngagement = a.f(3) / 100.0f;
                d->minWaves = a.i(4);
                d->wavesDone = 0;
                d->activityPeriod = float(a.i(5));
            }
            break;
        case strategist::DESTROY_PARTY_LOOK_FOR_ENEMIES_NOW:
            if (d)
                d->searchCountdown = steps::truncate(d->activityPeriod);
            break;
        default:
            break;
        }
        break;
    }
    case strategist::COLLECT_RESOURCES:
    case strategist::PRODUCE_UNITS:
    case strategist::UPGRADE_FLEET:
    case strategist::SALVAGE_REMAINS:
    case strategist::EXPAND:
    case strategist::HELP_ALLIES:
    case strategist::HELP_PARTY:
    case strategist::HEAL_FLEET:
    case strategist::GENETIC_ENGINEER: {
        const int type = policyGoalType(code);
        // `HelpParty` has the party ahead of the style, so its style is parameter 2 and not 1.
        const int style = code == strategist::HELP_PARTY ? a.i(2) : a.i(1);
        const int needHelp = code == strategist::HELP_PARTY ? a.i(1) : -1;
        // Tested ahead of the style, so a request with a bad party number changes nothing, not
        // even with style 0.
        if (code == strategist::HELP_PARTY && !validParty(needHelp))
            break;
        Goal* g = findGoalOfType(type);
        // Style 0 switches the policy off. The goal is only marked finished, not deleted here, so
        // the lists and pointers that hold it stay valid for now.
        if (style == 0) {
            if (g)
                g->finished = true;
            break;
        }
        // The catalogue is built at the first need, before the production goal exists; one that
        // already has entries is kept as it is.
        if (code == strategist::PRODUCE_UNITS && unitTypes.empty())
            buildUnitCatalogue();
        if (g) {
            // A running goal keeps its serial, ships and progress; only the style changes.
            setStyle(g, style);
        } else {
            g = newPolicyGoal(this, type, style);
            appendGoal(g);
        }
        // Runs for new and old goals alike, so values that the policy directives stored before the
        // goal existed reach it now.
        applyPolicy(g, type);
        if (code == strategist::HELP_PARTY)
            if (HelpPartyGoal* h = dynamic_cast<HelpPartyGoal*>(g))
                h->partyInNeed = needHelp;
        break;
    }
    case strategist::LIMIT_ABSOLUTE_STRENGTH:
        absoluteStrengthLimit = a.f(1);
        break;
    case strategist::LIMIT_RELATIVE_STRENGTH:
        // Checked before the three fields are written, so a bad party leaves the earlier limit
        // whole.
        if (!validParty(a.i(2)))
            break;
        relativeLimit = a.f(3);
        relativeLimitStyle = a.i(1);
        limitingParty = a.i(2);
        break;
    case strategist::UNLIMIT_STRENGTH:
        // Both limits are lifted by -1, which is neither a strength nor a party. The relative
        // limit's number and style keep their last values.
        absoluteStrengthLimit = -1.0f;
        limitingParty = -1;
        relativeStrengthBound = 0.0f;
        break;
    case strategist::POLICY_MIN_RESOURCES:
    case strategist::POLICY_PRIORITY:
    case strategist::POLICY_UNIT_ENDURANCE:
    case strategist::POLICY_ENGAGEMENT:
    case strategist::POLICY_FOCUS: {
        const int type = policyRecordType(a.i(1));
        Policy* p = policyOf(type);
        bool* set = policyFlagsOf(type);
        // A policy value without a record ends here, before anything is stored.
        if (!p || !set)
            break;
        // The value and its flag must be written together: the flag is what records that a script
        // has set this value.
        auto put = [&](int value, float v) {
            p->values[value] = v;
            set[value] = true;
        };
        if (code == strategist::POLICY_MIN_RESOURCES)
            put(MIN_RESOURCES, a.f(2));
        else if (code == strategist::POLICY_PRIORITY)
            put(PRIORITY, a.f(2) / 100.0f);
        else if (code == strategist::POLICY_UNIT_ENDURANCE)
            put(UNIT_ENDURANCE, a.f(2) / 100.0f);
        else if (code == strategist::POLICY_ENGAGEMENT) {
            put(ENGAGEMENT, a.f(2) / 100.0f);
            put(RETREAT, a.f(3) / 100.0f);
        } else {
            put(FOCUS, a.f(2) / 100.0f);
        }
        // A goal already at work takes the change at once. Without one the record waits until the
        // policy's goal is made, where the case above applies it.
        if (Goal* g = findGoalOfType(type))
            applyPolicy(g, type);
        break;
    }
    case strategist::FORBID_MOVING_AREAS:
        a.group(1, regions);
        if (Player* p = player(); p && p->forbiddenEntities) {
            // The given regions replace the old ones; the spheres are updated last, when the group
            // holds its new members.
            p->forbiddenEntities->clear();
            p->forbiddenEntities->add(&regions);
            p->updateForbiddenMovingSpheres();
        }
        break;
    case strategist::FORBID_FIRING_AREAS:
    case strategist::FORBID_TARGETING_AREAS:
    case strategist::HEALING_AREAS: {
        Group* target = code == strategist::FORBID_FIRING_AREAS      ? &forbiddenFiringAreas
                        : code == strategist::FORBID_TARGETING_AREAS ? &forbiddenTargetingAreas
                                                                     : &healingAreas;
        a.group(1, regions);
        // Replaces and does not add, so a script lifts the areas by passing an empty collection.
        target->clear();
        target->add(&regions);
        break;
    }
    case strategist::RETREAT_AREAS:
        a.group(1, regions);
        regionAreas(retreatAreas, spentAreas, regions);
        break;
    case strategist::STRATEGIC_AREAS:
        a.group(1, regions);
        regionAreas(strategicAreas, spentAreas, regions);
        break;
    case strategist::RESOURCE_AREAS: {
        a.group(1, regions);
        // These areas are deleted on the spot, unlike the retreat and strategic areas, which move
        // to `spentAreas`.
        for (ResourceArea* r : resourceAreas)
            delete r;
        resourceAreas.clear();
        Group solids;
        SolidFilter filter;
        // Gathered once for all the regions. Without a world the group stays empty, and the areas
        // are made without solids.
        if (World* w = World::current())
            w->fillGroup(&solids, &filter);
        for (int i = 0; i < regions.getSize(); ++i) {
            Entity* r = regions.getEntity(i);
            // A region whose entity is gone gets no area, so there may be fewer areas than
            // regions.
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
                    // Measured from centre to centre, with the edge counted in: for a radius of
                    // 500 a solid at 500 belongs and one at 501 does not. A solid inside two
                    // overlapping regions is listed in both areas.
                    if (strategist::distance(p, at) <= r->getRadius())
                        area->solids.add(s->getHandle());
                }
            resourceAreas.push_back(area);
        }
        break;
    }
    case strategist::ASSIGN_GROUP: {
        Goal* g = findGoal(a.i(1));
        a.group(2, ships);
        if (!g)
            break;
        // The release has to come before the assignment; afterwards it would run over the goal
        // that has just received the ships.
        goalsRelease(&ships);
        g->assignGroup(&ships);
        removeFromRoleSets(&ships);
        break;
    }
    case strategist::EXEMPT_GROUP:
        a.group(1, ships);
        goalsRelease(&ships);
        strategist::addOnce(awayShips, ships);
        removeFromRoleSets(&ships);
        break;
    case strategist::DISPOSE_GROUP:
        a.group(1, ships);
        goalsRelease(&ships);
        registerShips(&ships);
        break;
    case strategist::USE_DEFAULT_STRATEGIC_AREAS:
    case strategist::USE_RESOURCES_OUTSIDE_RESOURCE_AREAS: {
        bool& flag = code == strategist::USE_DEFAULT_STRATEGIC_AREAS ? useDefaultStrategicAreas
                                                                     : useResourcesOutsideResourceAreas;
        // Only 0 and 1 count. Another value, such as 2, leaves the flag as it was.
        if (a.i(1) == 0)
            flag = false;
        else if (a.i(1) == 1)
            flag = true;
        break;
    }
    case strategist::STOP_PRODUCING_PROTOTYPE: {
        Type* t = Type::getType(Type::PROTOTYPE);
        // The script passes a value of the prototype enumeration, which is turned back into a name
        // here. A value without an element ends the request.
        const EnumElement* e = t ? t->elements.findByValue(a.i(1)) : nullptr;
        if (!e)
            break;
        const char* name = Type::withoutPath(e->name);
        // Paths are cut from both names and case is ignored, since the two sides may spell the
        // same prototype differently. Only the first match is switched off.
        for (UnitInfo* u : unitTypes)
            if (LineTokens::sameNoCase(Type::withoutPath(u->prototype.c_str()), name)) {
                u->producible = 0;
                break;
            }
        break;
    }
    case strategist::RESPOND_TO_LONG_RANGE_ATTACKS:
        respondToLongRangeAttacks = a.i(1) != 0;
        break;
    default:
        break;
    }
    // Tests the request's own code and not `code`, which is -1 for refused parameters: such an
    // objective still gets its -1 as a reply. For directives `result1` is left untouched.
    if (reply && request->code >= 0 && request->code < strategist::FIRST_DIRECTIVE)
        reply->result1 = answer;
    return true;
}
