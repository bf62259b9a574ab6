// The turn's distribution of ships: goals ranked, ships taken from goals
// below one that cannot be satisfied, then the free ships handed out by
// strength budgets, the strongest near the goal's target first.
#include "strategist/Strategist.h"

#include "core/Ship.h"
#include "strategist/Goals.h"
#include "strategist/StrategistCommon.h"
#include "world/Entity.h"
#include "world/Filter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace {

// A budget no fleet uses up. Near 1e11 neighbouring floats lie 8192 apart, so taking off an
// ordinary ship's strength does not even change it, and assignShips() ends when it runs out of
// ships.
const float ALL_SHIPS = 1e11f;

// Not a number ranks last in either direction.
float descending(float v) {
    // A sort needs a consistent order, and a NaN compares false with everything. Minus infinity
    // puts it at the end when the largest comes first.
    return std::isnan(v) ? -std::numeric_limits<float>::infinity() : v;
}

float ascending(float v) {
    return std::isnan(v) ? std::numeric_limits<float>::infinity() : v;
}

int threeWay(float a, float b) {
    // A NaN would come out equal to any value here, so callers pass their keys through
    // descending() or ascending() first.
    return a < b ? -1 : a > b ? 1 : 0;
}

// Equal in every key: the order, then the serial (unique) decides.
int lastKeys(const Goal* a, const Goal* b) {
    // The order field holds the rank from the last full sort, so quick sorts in between keep that
    // ranking among goals of equal priority.
    if (a->order != b->order)
        return a->order < b->order ? -1 : 1;
    return a->serial < b->serial ? -1 : a->serial > b->serial ? 1 : 0;
}

Goal* goalAt(const void* p) {
    // The comparers receive pointers to list elements, and an element is itself a Goal pointer.
    return *static_cast<Goal* const*>(p);
}

bool mustFight(const Goal* g) {
    // An engagement of exactly zero means the same as alwaysEngaged: the goal gets ships even when
    // its need cannot be met in full.
    return g->alwaysEngaged || g->engagement == 0.0f;
}

float groupStrength(Group& g, bool withStations) {
    float sum = 0.0f;
    for (int i = 0; i < g.getSize(); ++i)
        if (Ship* s = strategist::shipOf(g.getMember(i)))
            if (withStations || s->category != Ship::STATION)
                sum += s->getStrength();
    return sum;
}

// The members not taken.
class NotTakenFilter : public Filter {
public:
    // Both index and id have to agree for a handle to count as taken.
    std::set<std::pair<int, int>> taken;
    bool test(Entity* e) override {
        return !taken.count({e->getHandle().getIndex(), e->getHandle().getId()});
    }
};

float scoreOf(Ship* s, Entity* e, const float* target) {
    const float strength = s ? s->getStrength() : 0.0f;
    float at[3];
    e->getPosition(at, 1);
    const float d = strategist::distance(at, target);
    // Nearness is 1 up to 500 units, falls evenly to 0 at 5000 and stays there. A ship of strength
    // 100 scores 125 at 500, 75 at 2750 and 25 beyond 5000, so a distant ship needs five times the
    // strength to equal a near one.
    const float near = d < 500.0f ? 1.0f : d < 5000.0f ? 1.0f - (d - 500.0f) / 4500.0f : 0.0f;
    return near * strength + strength / 4.0f;
}

} // namespace

int Strategist::compareGoalsQuick(const void* pa, const void* pb) {
    const Goal* a = goalAt(pa);
    const Goal* b = goalAt(pb);
    if (const int c = -threeWay(descending(a->priority), descending(b->priority)))
        return c;
    return lastKeys(a, b);
}

int Strategist::compareGoalsFull(const void* pa, const void* pb) {
    Goal* a = goalAt(pa);
    Goal* b = goalAt(pb);
    if (const int c = -threeWay(descending(a->priority), descending(b->priority)))
        return c;
    // Among equal priorities the goal facing the weaker enemy comes first, then the one whose
    // getPriority() result is lower.
    if (const int c = threeWay(ascending(a->enemyStrength), ascending(b->enemyStrength)))
        return c;
    if (const int c = threeWay(ascending(a->getPriority()), ascending(b->getPriority())))
        return c;
    return lastKeys(a, b);
}

int Strategist::compareShipStrength(const void* pa, const void* pb) {
    Entity* a = strategist::resolve(*static_cast<const Handle*>(pa));
    Entity* b = strategist::resolve(*static_cast<const Handle*>(pb));
    // A handle that does not resolve compares equal to everything, which is no consistent order.
    // Groups are therefore validated before they are sorted with this.
    if (!a || !b)
        return 0;
    return -threeWay(descending(strategist::strengthOf(a)), descending(strategist::strengthOf(b)));
}

void Strategist::sortGoals(int (*compare)(const void*, const void*)) {
    if (goals.empty())
        return;
    // The three-way result is turned into the strict less-than that the standard sort requires.
    std::stable_sort(goals.begin(), goals.end(),
                     [compare](Goal* const& a, Goal* const& b) { return compare(&a, &b) < 0; });
    // Ranks start at 1 and are renewed only by the full sort; lastKeys() reads them in later quick
    // sorts.
    if (compare == compareGoalsFull)
        for (std::size_t i = 0; i < goals.size(); ++i)
            goals[i]->order = int32_t(i + 1);
}

// Decides which goals lose their ships this turn. Free strength is spent on the goals in rank
// order until one cannot be covered; from the cut after it, lower goals may be emptied so that
// assignFreeShips() can deal their ships again from the top.
void Strategist::planGoals() {
    neededGoals.clear();
    stations.validate();
    freeShips = fighters;
    float stationBlood = 0.0f;
    for (int i = 0; i < stations.getSize(); ++i)
        if (Ship* s = strategist::shipOf(stations.getMember(i)))
            stationBlood += s->blood;
    bool producing = false;
    for (int i = 0; i < motherships.getSize() && !producing; ++i)
        producing = producingShips.contains(motherships.getMember(i));
    mothershipsDefendBase = true;
    // Motherships are freed when there is blood to spend and nothing is being produced or planned,
    // or when the stations together hold less than 1000. A party without stations has a sum of 0,
    // so its motherships are free.
    if ((resources > 1000.0f && !producing && !productionPlanned) || stationBlood < 1000.0f)
        mothershipsDefendBase = false;
    if (!mothershipsDefendBase)
        strategist::addOnce(freeShips, motherships);
    // Traders and passive parties get only the mothership decision above; their goals are neither
    // ranked nor emptied.
    if (mode != STRATEGIST)
        return;
    if (resortGoals) {
        resortGoals = false;
        sortGoals(compareGoalsFull);
    } else {
        sortGoals(compareGoalsQuick);
    }
    float free = groupStrength(freeShips, true);
    // cut is the first goal to lose ships, and pending makes the next unfinished goal the cut.
    // shortage is the strength lacking, releasable what the cut goals could give, and mustRelease
    // forces the release whatever the sums say.
    Goal* cut = nullptr;
    std::size_t cutAt = 0;
    float releasable = 0.0f, shortage = 0.0f;
    bool mustRelease = false, pending = false;
    for (std::size_t i = 0; i < goals.size(); ++i) {
        Goal* e = goals[i];
        if (!e || e->finished)
            continue;
        e->refresh();
        // The goal that fell short keeps its own ships; the cut starts with the one ranked below
        // it.
        if (pending && !cut) {
            cut = e;
            cutAt = i;
            pending = false;
        }
        const float deficit = e->requiredStrength - e->strength;
        if (cut) {
            // Past the cut, the first goal in need sets the shortage if none is known yet.
            // Otherwise a goal's strength is added to what can be released.
            if (deficit > 0.0f && shortage == 0.0f)
                shortage = deficit;
            else
                releasable += e->strength;
            if (deficit > 0.0f && mustFight(e))
                mustRelease = true;
            continue;
        }
        if (e->type != Goal::DEFEND_BASE && (e->squad.memberCategories & Ship::MOTHERSHIP) &&
            mothershipsDefendBase && deficit > 0.0f) {
            // A needy goal other than base defence whose squad includes motherships becomes the
            // cut itself, because the motherships are wanted at the base.
            mustRelease = true;
            cut = e;
            cutAt = i;
            pending = false;
            releasable = releasable + free + e->strength;
        } else if (e->requiredStrength == 0.0f && e->strength > 0.0f &&
                   e->squad.memberCategories != Ship::STATION) {
            // A goal that needs no strength but still holds some is also a cut, unless its squad
            // consists of stations alone.
            cut = e;
            cutAt = i;
            pending = false;
            releasable = releasable + free + e->strength;
        } else {
            if (!(deficit > 0.0f))
                continue;
            // With 300 free, a deficit of 200 leaves 100; a following deficit of 250 takes that to
            // -150, so the shortage is 150 and the next goal becomes the cut.
            if (free > 0.0f) {
                free -= deficit;
                if (free < 0.0f) {
                    shortage = -free;
                    pending = true;
                }
            } else {
                shortage = deficit;
                pending = true;
            }
        }
        // A goal that has to fight forces a release even if the free ships would have covered its
        // deficit.
        if (deficit > 0.0f && mustFight(e)) {
            mustRelease = true;
            if (!cut)
                pending = true;
        }
    }
    // Without force, ships are pulled back only if that covers the shortage: a lack of 150 with
    // 100 releasable leaves all goals as they are. If the last goal is the one falling short,
    // there is no cut and nothing to release.
    if (cut && ((releasable >= shortage && shortage > 0.0f) || mustRelease))
        for (std::size_t i = cutAt; i < goals.size(); ++i)
            if (goals[i] && goals[i]->strength != 0.0f)
                goals[i]->release(true);
    if (harvestTarget < 1000.0f)
        harvestTarget = 1000.0f;
}

// Deals in passes: motherships and carriers go home, free ships go to goals by missing strength,
// then again by full requirement, and the rest go to a base. Each pass draws on what the one
// before left over.
void Strategist::assignFreeShips() {
    if (mode != STRATEGIST)
        return;
    neededGoals.clear();
    // Copied afresh, because planGoals() took its copy before it released any goal.
    freeShips = fighters;
    float all = ALL_SHIPS;
    if (motherships.getSize() > 0) {
        // Motherships prefer the top base defence and fall back on a region defence; with neither
        // they join the free ships.
        Goal* home = mothershipsDefendBase ? findGoalOfType(Goal::DEFEND_BASE) : nullptr;
        if (mothershipsDefendBase && !home)
            home = findGoalOfType(Goal::DEFEND_REGION);
        if (home) {
            // assignShips() lowers the budget it is given, so the variable is set again before
            // each use.
            all = ALL_SHIPS;
            assignShips(home, all, &motherships);
        } else {
            strategist::addOnce(freeShips, motherships);
        }
    }
    if (carrierShips.getSize() > 0) {
        if (Goal* home = findGoalOfType(Goal::DEFEND_BASE)) {
            all = ALL_SHIPS;
            assignShips(home, all, &carrierShips);
        } else {
            strategist::addOnce(freeShips, carrierShips);
        }
    }
    // Lost handles have to go before the sort, as compareShipStrength() cannot place them.
    freeShips.validate();
    freeShips.sort(compareShipStrength);
    float total = groupStrength(freeShips, false);
    // The budget is this function's own copy. What assignShips() took off it is the strength
    // handed out, which can exceed the budget: 300 wanted and a ship of 350 lowers total by 350.
    auto give = [&](Goal* g, float budget) {
        const float before = budget;
        assignShips(g, budget, &freeShips);
        total -= before - budget;
        if (total < 0.0f)
            total = 0.0f;
    };
    auto wanted = [&](Goal* g, float budget) {
        // A goal is served only if the remaining strength meets its whole budget, so ships are not
        // spent on a force too weak for its task. Goals that must fight or need a minimum number
        // of units are exempt.
        return total >= budget || g->engagement == 0.0f || g->alwaysEngaged || g->minUnits != 0;
    };
    // The list may not change while it is walked: a copy.
    const std::vector<Goal*> order(goals);
    for (Goal* g : order) {
        if (g->finished)
            continue;
        float budget = g->requiredStrength - g->strength;
        // Noted before the test below, so goals that are already satisfied also take part in the
        // second pass.
        if (g->requiredStrength > 0.0f)
            neededGoals.push_back(g);
        if (g->strength >= g->requiredStrength && g->minUnits == 0)
            continue;
        // A goal strong enough but with a unit minimum gets here with a negative value; at zero,
        // assignShips() adds ships only by number.
        if (budget < 0.0f)
            budget = 0.0f;
        if (wanted(g, budget))
            give(g, budget);
        if (freeShips.getSize() == 0)
            break;
    }
    for (Goal* g : std::vector<Goal*>(neededGoals)) {
        if (freeShips.getSize() == 0)
            break;
        // The second pass offers the full requirement again as a reserve. A goal needing 400 and
        // holding 300 is offered 100 in the first pass and up to 400 more here.
        const float budget = g->requiredStrength;
        if (wanted(g, budget))
            give(g, budget);
    }
    if (!preferredStation.isDummy()) {
        Entity* e = strategist::resolve(preferredStation);
        // The preference holds only while the station exists and belongs to this party; otherwise
        // it is dropped for good.
        if (e && e->getPlayer() == party()) {
            for (Goal* g : goals)
                if (g->type == Goal::DEFEND_BASE && static_cast<DefendBaseGoal*>(g)->useStation &&
                    static_cast<DefendBaseGoal*>(g)->station == preferredStation) {
                    all = ALL_SHIPS;
                    assignShips(g, all, &laboratories);
                    assignShips(g, all, &freeShips);
                    break;
                }
        } else {
            preferredStation = Handle();
        }
    }
    // Without a base goal the remaining ships simply stay in their role sets until the next turn.
    if (freeShips.getSize() > 0)
        if (Goal* home = findGoalOfType(Goal::DEFEND_BASE)) {
            all = ALL_SHIPS;
            assignShips(home, all, &freeShips);
        }
    if (laboratories.getSize() > 0)
        if (Goal* home = findGoalOfType(Goal::DEFEND_BASE)) {
            all = ALL_SHIPS;
            assignShips(home, all, &laboratories);
        }
}

Handle Strategist::pickBestShip(Group* group, const float* target, const Handle& excluded) {
    Handle best;
    // Only a score above zero can win, and a later ship must beat the best rather than equal it.
    // If none qualifies, the result is a dummy handle.
    float bestScore = 0.0f;
    if (!group || !target)
        return best;
    // Motherships are passed over while the group still holds more ships than there are
    // motherships in the role set.
    const bool mothersLast = group->getSize() > motherships.getSize();
    for (int i = 0; i < group->getSize(); ++i) {
        const Handle h = group->getMember(i);
        if (!excluded.isDummy() && h == excluded)
            continue;
        Entity* e = strategist::resolve(h);
        if (!e)
            continue;
        Ship* s = Ship::of(e);
        if (s && s->category == Ship::MOTHERSHIP && mothersLast)
            continue;
        const float score = scoreOf(s, e, target);
        if (score > bestScore) {
            bestScore = score;
            best = e->getHandle();
        }
    }
    return best;
}

// The budget is reduced in place and may end below zero, since the last ship is given whole: a
// budget of 100 met by ships of 60 and 70 ends at -30.
void Strategist::assignShips(Goal* goal, float& budget, Group* group) {
    if (!goal || !group || group->getSize() == 0)
        return;
    // An object under defence is not assigned to its own defence.
    const Handle excluded =
        goal->type == Goal::DEFEND_OBJECT ? static_cast<DefendObjectGoal*>(goal)->object : Handle();
    float target[3];
    goal->getTargetPosition(target);
    // The scores do not change within one call: each ship is scored once and
    // the picks follow pickBestShip's choice (highest score, the first in
    // group order on equal scores, motherships only while the group holds no
    // more ships than the mothership role set).
    struct Candidate {
        float score;
        int position;
        Handle handle;
        float strength;
    };
    std::vector<Candidate> others, mothers;
    // A copy, because the group may be a role set that shrinks as the goal takes ships.
    const Group members(*group);
    for (int i = 0; i < members.getSize(); ++i) {
        const Handle h = members.getMember(i);
        if (!excluded.isDummy() && h == excluded)
            continue;
        Entity* e = strategist::resolve(h);
        if (!e)
            continue;
        Ship* s = Ship::of(e);
        const float score = scoreOf(s, e, target);
        // Written this way round so that a NaN score is dropped too; it would upset the sorts
        // below.
        if (!(score > 0.0f))
            continue;
        Candidate c{score, i, e->getHandle(), s ? s->getStrength() : 0.0f};
        (s && s->category == Ship::MOTHERSHIP ? mothers : others).push_back(c);
    }
    auto byScore = [](const Candidate& a, const Candidate& b) {
        // No two candidates share a position, so ties are always settled and an unstable sort
        // gives the same result everywhere.
        return a.score > b.score || (a.score == b.score && a.position < b.position);
    };
    std::sort(others.begin(), others.end(), byScore);
    std::sort(mothers.begin(), mothers.end(), byScore);
    std::size_t nextOther = 0, nextMother = 0;
    int left = members.getSize();
    int moved = 0;
    NotTakenFilter rest;
    // Ships keep coming until the strength is met and the minimum number has moved in this call,
    // or until the candidates run out.
    while ((budget > 0.0f || moved < goal->minUnits) && left > 0) {
        const Candidate* pick = nextOther < others.size() ? &others[nextOther] : nullptr;
        // With five ships in the group and two in the mothership set, three have to be taken
        // before a mothership may be picked. If the group is the mothership set itself, they are
        // allowed from the start.
        const bool mothersAllowed = left <= motherships.getSize();
        const Candidate* mother =
            mothersAllowed && nextMother < mothers.size() ? &mothers[nextMother] : nullptr;
        // Even when allowed, a mothership goes first only if it outranks the best other ship left.
        if (mother && (!pick || byScore(*mother, *pick))) {
            pick = mother;
            ++nextMother;
        } else if (pick) {
            ++nextOther;
        } else {
            break;
        }
        rest.taken.insert({pick->handle.getIndex(), pick->handle.getId()});
        // The goal takes the ship out of its role set, which may be the
        // group itself; it leaves the group either way.
        goal->addShipByHandle(pick->handle);
        // Members that were excluded or scored nothing still count here, as they do in the group
        // size pickBestShip() looks at.
        left = members.getSize() - int(rest.taken.size());
        budget -= pick->strength;
        ++moved;
    }
    // The caller's group now holds only what was not taken, which is what the next goal in
    // assignFreeShips() is offered.
    group->applyFilter(&rest);
}
