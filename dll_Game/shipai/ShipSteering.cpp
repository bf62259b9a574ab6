// The steering of ShipScript: a destination or a stop request becomes
// facing, thrust, turn factor and top speed on the ship's flight model;
// obstacles found in the collision tree are passed on the nearest free
// heading of a shared table of 360 one-degree sectors.
#include "shipai/ShipScript.h"
#include "shipai/BehaviourLines.h"
#include "foundation/IntConvert.h"

#include "foundation/File.h"
#include "foundation/collision/MBox.h"
#include "foundation/collision/MCollisionSkin.h"
#include "foundation/collision/MEllipsoid.h"
#include "foundation/collision/MOcTree.h"
#include "foundation/collision/MRay.h"
#include "foundation/collision/MSphere.h"
#include "graphics/physics/SimClock.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "foundation/math/GeomRoutines.h"
#include "core/GameState.h"
#include "core/MovingSphere.h"
#include "core/Player.h"
#include "shipai/FlightModels.h"
#include "shipai/ObstacleGrid.h"
#include "core/Ship.h"
#include "core/VectorHelpers.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/World.h"
#include "foundation/math/Transcendental.h"
#include "foundation/FloatBits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <typeinfo>
#include <vector>

using MCore::MSmartPtr;
using MCore::MCollision::MBox;
using MCore::MCollision::MCollisionSkin;
using MCore::MCollision::MOcTree;
using MCore::MCollision::MRay;
using MCore::MCollision::MSphere;
using MMath::MQuat;
using MMath::MVector3;

namespace {

// PI_F and DEG turn the radian angles of the math routines into the whole degrees that index
// headingSectors. 90 degrees is PI_F / 2, and dividing that by DEG gives sector 90.
constexpr float PI_F = 3.14159265f;
constexpr float DEG = PI_F / 180.0f;
constexpr int SHIP_KIND_SKIPPED = 64;

// Rebuilt by every avoidObstacles call; valid during one call only.
uint8_t headingSectors[360];

float tickLength() {
    return SimClock::tickLength();
}

MOcTree* collisionTree() {
    World* w = World::current();
    return w ? w->GetCollisionTree() : nullptr;
}

// The ship's flight model when it flies free.
PhysicsScript* steeredModel(Entity* e) {
    // Null stands for "do not steer": no entity, no flight model, or a model whose attached is not
    // 0. Callers test the result before they touch thrust or facing.
    PhysicsScript* m = e ? e->getPhysicsScript() : nullptr;
    return m && m->attached == 0 ? m : nullptr;
}

float clampTo(float x, float low, float high) {
    return x < low ? low : (x > high ? high : x);
}

MVector3 flat(const MVector3& v) {
    return MVector3(v.x, 0.0f, v.z);
}

// v turned by angle (radians) about +Y.
MVector3 yawed(const MVector3& v, float angle) {
    // A positive angle turns +Z toward +X: (0, 0, 1) by 90 degrees gives (1, 0, 0). signedYawAngle
    // uses the same sign, so an angle measured there can be fed back here. The vertical part
    // passes through unchanged.
    const float c = MMath::cos(angle), s = MMath::sin(angle);
    return MVector3(v.x * c + v.z * s, v.y, -v.x * s + v.z * c);
}

// Sets the sector entries from to to (0..359), both included.
void blockRun(int from, int to) {
    if (to >= from)
        std::memset(headingSectors + from, 1, std::size_t(to - from + 1));
}

// Takes two signed angles in radians, in either order, and marks the degrees between them.
// Negative degrees sit 360 higher in the table, so a range across 0 becomes two runs: -10.5 to
// 20.2 degrees rounds outward to -11 and 21, which marks 0..21 and 349..359.
void blockHeadingRange(float a, float b) {
    if (a > b) {
        const float t = a;
        a = b;
        b = t;
    }
    // Every degree strictly between the tangents is blocked, the boundary
    // degrees too.
    int lo = int(std::floor(a / DEG)), hi = int(std::ceil(b / DEG));
    // Rounding outward can step past a half turn, and the clamp keeps lo + 360 at 180 or more and
    // hi at 180 or less, inside the table.
    lo = lo < -180 ? -180 : lo;
    hi = hi > 180 ? 180 : hi;
    if (lo >= 0) {
        blockRun(lo, hi > 359 ? 359 : hi);
    } else if (hi < 0) {
        // Both ends are negative here, so the run moves up as one piece: -31 to -10 becomes
        // 329..350. A range that ends exactly at 0 takes the last branch instead and marks sector
        // 0 as well.
        blockRun(lo + 360, hi + 360 > 359 ? 359 : hi + 360);
    } else {
        blockRun(0, hi > 359 ? 359 : hi);
        blockRun(lo + 360, 359);
    }
}

// The cheap part of the filter: the ship itself, kinds that are not ships
// or solids, owners that do not collide.
bool plainlySkipped(Entity* owner, Entity* self) {
    // A null owner has to be refused first, since the later tests call methods on it. The callers
    // count on this too: after a false answer they use owner without another check.
    if (!owner || owner == self)
        return true;
    if (!(owner->getType() & (EntityType::SHIP | EntityType::SOLID)))
        return true;
    return owner->getCollisionType() == 0 || !owner->isCollidable();
}

// Ship::of and ShipScript::of for the octree callbacks, which ask them of
// hundreds of skins a query: neither class has subclasses, so the exact
// type answers as the casts would, without their search.
Ship* shipOf(Entity* e) {
    if (!e || !(e->getType() & (1u | 4u)))
        return nullptr;
    SpecificEntity* specific = e->getSpecific();
    // typeid on a dereferenced null pointer to a polymorphic type throws, hence the null test
    // before it. The static_cast is valid because the exact type has just been compared.
    return specific && typeid(*specific) == typeid(Ship) ? static_cast<Ship*>(specific) : nullptr;
}

ShipScript* behaviourOf(Entity* e) {
    AIScript* script = e ? e->getAIScript() : nullptr;
    return script && typeid(*script) == typeid(ShipScript) ? static_cast<ShipScript*>(script) : nullptr;
}

// The id of the carrier a ship sits in, -1 none; read once a query.
int32_t carrierOf(Entity* self) {
    const Ship* own = Ship::of(self);
    return own ? own->docking.dockedIn : -1;
}

// The rest: ships of the skipped kind, ships being made, the ship's carrier.
bool shipSkipped(Entity* owner, int32_t carrier) {
    // Needs a non-null owner, so it runs after plainlySkipped. Solids pass at once. The carrier is
    // compared by id, and the test for 0 or more keeps the -1 of an undocked ship from matching an
    // owner's id.
    if (!(owner->getType() & EntityType::SHIP))
        return false;
    const Ship* s = shipOf(owner);
    if (s && (s->category == SHIP_KIND_SKIPPED || s->lifeState == Ship::BEING_CREATED ||
              s->lifeState == Ship::GROWING))
        return true;
    return carrier >= 0 && owner->getHandle().getId() == carrier;
}

// The record the octree callback works on; lives on the stack of one
// avoidObstacles call.
struct AvoidanceQuery {
    // Borrowed: the box is a static scratch object of avoidObstacles, already stretched and placed
    // when the query is built. The fields are filled by position there, so a new field must be
    // added in the same place in both lists.
    MBox* lookAhead;
    Entity* self;
    int32_t carrier;
    // What the ship's own filter says to look through (null: nothing).
    const ExclusionFilter* excluded;
    MCollisionSkin* ownSkin;
    MVector3 position; // vertical 0
    MVector3 velocity; // vertical 0
    MVector3 target;
    // Horizontal distance. An obstacle whose widened near edge lies farther away than this is not
    // entered into the sectors.
    float targetDistance;
    // The mean of the ship's two horizontal half extents. Obstacles are widened by it, so that the
    // ship can then be treated as a point.
    float halfWidth;
    MVector3 direction; // to the target, unit, vertical 0
    float ownRadius;
    // The look-ahead box's middle and the radius of a sphere round it.
    MVector3 boxCentre;
    float boxRadius;
    // Set when a moving ship is about to cross the path. From then on the callback returns at
    // once, and avoidObstacles brakes instead of choosing a heading.
    bool emergency;
    // Set by blockTangents. While it stays false no sector has been entered, and avoidObstacles
    // leaves the course alone.
    bool found;
};

// Enters the arc between the tangent directions t1 and t2 on the side of
// the obstacle (direction c) into the sectors.
void blockTangents(AvoidanceQuery& q, const MVector3& c, const MVector3& t1, const MVector3& t2) {
    // The three angles are measured from the direction to the target, so sector 0 means straight
    // at the target and not north or the ship's nose. isHeadingFree reads the table in the same
    // frame.
    float a = ShipScript::signedYawAngle(q.direction.Ptr(), t1.Ptr());
    float b = ShipScript::signedYawAngle(q.direction.Ptr(), t2.Ptr());
    const float mid = ShipScript::signedYawAngle(q.direction.Ptr(), c.Ptr());
    // On the obstacle's side: an arc crossing the back is entered as two runs.
    if ((a - mid) * (b - mid) > 0.0f || std::fabs(a - b) > PI_F) {
        // The arc holds the obstacle's centre but runs through the half turn, where the signed
        // angle jumps. With tangents at 150 and -170 degrees and the centre at 170, the runs are
        // 150..180 and -180..-170. The swap makes a the larger angle, which the two calls rely on.
        if (a < b) {
            const float t = a;
            a = b;
            b = t;
        }
        blockHeadingRange(a, PI_F);
        blockHeadingRange(-PI_F, b);
    } else {
        blockHeadingRange(a, b);
    }
    q.found = true;
}

// The unit directions across c (horizontal, unit): the tangents from inside.
void across(const MVector3& c, MVector3& t1, MVector3& t2) {
    // Inside an obstacle no tangent exists. The two directions at right angles to its centre are
    // used instead, so the half circle facing the centre is blocked and the ship can still leave
    // by the other half.
    float side[3];
    const float up[3] = {0.0f, 1.0f, 0.0f};
    vectorCross(side, c.Ptr(), up);
    t1 = MVector3(side);
    t2 = -t1;
}

// The two tangent directions from p past a circle of radius r at c (all
// horizontal), as signed angles from dir, into the sectors.
void blockCircle(AvoidanceQuery& q, const MVector3& centre, float r) {
    MVector3 c = flat(centre - q.position);
    const float d = c.Length();
    // At the centre itself there is no direction to turn away from, and dividing by d would fail.
    // Such an obstacle marks nothing.
    if (d <= VECTOR_TOLERANCE)
        return;
    c /= d;
    MVector3 t1, t2;
    if (d <= r) {
        across(c, t1, t2);
    } else {
        // The angle between the line to the centre and the tangent has the sine r / d: a circle of
        // radius 30 at distance 60 gives 30 degrees on either side. The d <= r case above keeps
        // the argument below 1.
        const float half = MMath::asin(r / d);
        t1 = yawed(c, half);
        t2 = yawed(c, -half);
    }
    blockTangents(q, c, t1, t2);
}

// An ellipse of horizontal semi-axes rx, rz in the frame turn at centre:
// scaled to the unit circle, the tangents from the ship's position are
// found there and brought back to world space.
void blockEllipse(AvoidanceQuery& q, const MVector3& centre, const MQuat& turn, float rx, float rz) {
    MVector3 c = flat(centre - q.position);
    if (!c.Normalize())
        return;
    // Dividing by the semi-axes in the ellipse's own frame turns the ellipse into a unit circle.
    // Straight lines stay straight under that scaling, so a tangent to the circle is a tangent to
    // the ellipse once it is scaled back.
    const MVector3 local = turn.InvXform(q.position - flat(centre));
    const float x = local.x / rx, z = local.z / rz;
    const float d = std::sqrt(x * x + z * z);
    MVector3 t1, t2;
    if (d <= 1.0f) {
        across(c, t1, t2);
    } else {
        // The tangent points on the unit circle, at acos(1/d) either side.
        const float half = MMath::acos(1.0f / d), base = MMath::atan2(z, x);
        // From (2, 0) in the scaled frame d is 2 and half is 60 degrees, so one tangent point is
        // (0.5, 0.866) and its direction (-1.5, 0.866). Multiplying by rx and rz undoes the
        // scaling before the turn to world space. A direction that cannot be normalised drops the
        // obstacle.
        MVector3 dirs[2];
        for (int i = 0; i < 2; ++i) {
            const float angle = base + (i ? -half : half);
            const float dx = MMath::cos(angle) - x, dz = MMath::sin(angle) - z;
            dirs[i] = flat(turn.Xform(MVector3(dx * rx, 0.0f, dz * rz)));
            if (!dirs[i].Normalize())
                return;
        }
        t1 = dirs[0];
        t2 = dirs[1];
    }
    blockTangents(q, c, t1, t2);
}

// Callback for both the obstacle grid and the tree, with user pointing at the AvoidanceQuery. A
// ship moving faster than 1 can only raise the emergency; a standing, slow or braking ship, or a
// solid, is entered as blocked sectors.
void blockObstacleSectors(MCollisionSkin* skin, Entity* owner, void* user) {
    AvoidanceQuery& q = *static_cast<AvoidanceQuery*>(user);
    if (q.emergency || !skin || skin == q.ownSkin)
        return;
    if (plainlySkipped(owner, q.self) || (q.excluded && q.excluded->contains(owner->getHandle())))
        return;
    // Only a ship's motion counts: solids are not asked for theirs.
    MVector3 otherV;
    if (owner->getType() & EntityType::SHIP)
        owner->getVelocity(otherV.Ptr(), TickPhysicsObject::NEXT);
    const float otherSpeed = flat(otherV).Length();
    if (otherSpeed > 1.0f) {
        ShipScript* other = behaviourOf(owner);
        // A ship whose script is braking is treated as standing despite its speed and falls
        // through to the sector part below.
        if (!(other && other->braking())) {
            MVector3 otherAt;
            owner->getPosition(otherAt.Ptr(), TickPhysicsObject::NEXT);
            // Too far to reach the box within two seconds, and too far for
            // the boxes to overlap: the ray and the overlap would both miss.
            const float reach = 2.0f * otherSpeed + q.boxRadius + 2.0f * owner->getRadius();
            if ((otherAt - q.boxCentre).LengthSqr() > reach * reach)
                return;
            if (shipSkipped(owner, q.carrier))
                return;
            MVector3 hit;
            float dist = 100000.0f;
            const MRay ray(otherAt, otherV);
            bool counts;
            if (q.lookAhead->Intersect(ray, hit, dist)) {
                // Time for the other ship to reach the look-ahead box. With dist 60 and speed 40
                // that is 1.5, within the limit of 2. The ship's own position is then moved on by
                // the same time, and the two must come within the sum of their radii at the hit
                // point.
                const float t = dist / otherSpeed;
                const MVector3 ownLater = q.position + q.velocity * t;
                counts = t <= 2.0f && (ownLater - hit).Length() <= q.ownRadius + owner->getRadius();
            } else {
                // The ray can miss although the boxes already touch, for example when the other
                // ship is flying away, so a plain overlap counts as well.
                counts = skin->BBox() && q.lookAhead->Overlap(skin->BBox());
            }
            if (counts) {
                // A dot product above 0.25 means within about 75 degrees of the direction to the
                // target. Traffic beside or behind that cone does not stop the ship.
                MVector3 to = flat(otherAt - q.position);
                if (to.Normalize() && to.Dot(q.direction) > 0.25f)
                    q.emergency = true;
            }
            // Left even when nothing was raised: a moving ship's present place says little about
            // where it will be, so it blocks no sectors.
            return;
        }
    }
    // The ellipsoid gives the better outline. Without one the obstacle is a sphere of the owner's
    // radius at the skin's position.
    const MCore::MCollision::MEllipsoid* e = skin->Ellipsoid();
    MVector3 centre = skin->GetPosition();
    MVector3 radii(owner->getRadius(), owner->getRadius(), owner->getRadius());
    if (e) {
        centre = e->GetPosition();
        radii = e->GetRadius();
    }
    const float horizontal = radii.x > radii.z ? radii.x : radii.z;
    // Steering is planned in the plane of height 0. gap is how far the obstacle's nearest height
    // stays from that plane, and it reduces the blocked radius: at height 50 with vertical radius
    // 30 the gap is 20, so horizontal 40 plus halfWidth 10 leaves r = 30. A body that cuts the
    // plane is not reduced.
    const float gap = std::fabs(centre.y) - radii.y;
    const float r = horizontal + q.halfWidth - (gap > 0.0f ? gap : 0.0f);
    if (r < 1.0f)
        return;
    const float d = flat(centre - q.position).Length();
    // shipSkipped comes last because it looks into the ship's own record, while the distance tests
    // before it are plain arithmetic. d == 0 has no direction to block.
    if (d - r > q.targetDistance || d == 0.0f || shipSkipped(owner, q.carrier))
        return;
    const float mean = (radii.x + radii.z) / 2.0f;
    // A circle will do until the axes differ by more than a quarter of their mean. Radii 60 and 40
    // differ by 20 against a limit of 12.5 and take the ellipse; 50 and 45 take the circle of the
    // larger radius.
    if (e && std::fabs(radii.x - radii.z) > 0.25f * mean) {
        // halfWidth less the vertical gap, the same change that r received. It is positive, and so
        // widens the axes, whenever the gap is smaller than halfWidth. If an axis falls below 1
        // the circle is used.
        const float shrink = r - horizontal;
        const float rx = radii.x + shrink, rz = radii.z + shrink;
        if (rx >= 1.0f && rz >= 1.0f) {
            blockEllipse(q, centre, e->GetOrientation(), rx, rz);
            return;
        }
    }
    blockCircle(q, centre, r);
}

// The body skins of the ships and solids, shared by every ship's obstacle
// look-ups while they stand.
ObstacleGrid& obstacleGrid() {
    static ObstacleGrid grid;
    return grid;
}

// The spot search's view of a neighbour skin, read once a search.
struct Neighbour {
    MCollisionSkin* skin;
    MVector3 at;
    float radius; // the owner's reservation radius
};

// Filled by collectArrivalNeighbours; grows to the largest crowd once.
std::vector<Neighbour>& neighbours() {
    static std::vector<Neighbour> list;
    return list;
}

bool standing(Entity* e) {
    float v[3] = {0.0f, 0.0f, 0.0f};
    e->getVelocity(v, TickPhysicsObject::NEXT);
    // Squared speed, so the limit corresponds to a speed of 0.001.
    return vectorLengthSquared(v) <= 1e-6f;
}

float flatGap(const MVector3& a, const MVector3& b) {
    return flat(a - b).Length();
}

struct ArrivalCheck {
    Entity* self;
    int32_t carrier;
    // The ship's own reserved spot: the place that is tested, and also the skin to pass over,
    // since the probe sphere lies right on it.
    MCollisionSkin* reservation;
    bool blocked;
};

void checkArrivalBlocked(MCollisionSkin* skin, Entity* owner, void* user) {
    ArrivalCheck& c = *static_cast<ArrivalCheck*>(user);
    if (c.blocked || !skin || skin == c.reservation)
        return;
    if (plainlySkipped(owner, c.self) || shipSkipped(owner, c.carrier))
        return;
    // The probe has the size of the reservation, so a coarse skin that meets it is a conflict by
    // the overlap alone. Other skins must also belong to a standing owner and lie closer than the
    // two avoidance radii together.
    if (skin->GetCSType() == MCore::MCollision::CS_COARSE) {
        c.blocked = true;
        return;
    }
    if (standing(owner) && flatGap(skin->GetPosition(), c.reservation->GetPosition()) <
                               owner->getAvoidanceRadius() + c.self->getAvoidanceRadius())
        c.blocked = true;
}

struct ArrivalCollect {
    Entity* self;
    int32_t carrier;
    int32_t party;
    bool blocked;
};

void collectArrivalNeighbours(MCollisionSkin* skin, Entity* owner, void* user) {
    ArrivalCollect& c = *static_cast<ArrivalCollect*>(user);
    if (!skin)
        return;
    if (plainlySkipped(owner, c.self))
        return;
    // Kept only when it can conflict with a spot: another party's spots
    // while the ship is not blocked, and moving ships, never do.
    const bool coarse = skin->GetCSType() == MCore::MCollision::CS_COARSE;
    // Cheap refusal before shipSkipped and standing, which need more look-ups. Once the ship's
    // spot has been found blocked, coarse skins of other parties are collected too.
    if (coarse && owner->getPlayer() != c.party && !c.blocked)
        return;
    if (shipSkipped(owner, c.carrier) || (!coarse && !standing(owner)))
        return;
    const MVector3& at = skin->GetPosition();
    // The position is copied, so the search works on one fixed picture of the crowd. The skin
    // pointer is borrowed and is only compared with the ship's own reservation.
    neighbours().push_back({skin, at, owner->getAvoidanceRadius()});
}

// The skins of both kinds a sphere meets, for the arrival's look-ups (whose
// answers do not hang on the order): the bodies from the shared grid, the
// rest from the tree; the tree alone when the grid cannot answer.
void forArrivalSkins(MOcTree* tree, const MSphere& probe, ObstacleGrid::Visit visit, void* user) {
    struct Call {
        ObstacleGrid::Visit visit;
        void* user;
    } call = {visit, user};
    // The lambda captures nothing; the visitor and its argument travel through the Call record on
    // this stack frame, so the record has to outlive both tree queries below.
    const MOcTree::OverlapCallback fromTree = [](MSmartPtr<MCollisionSkin> skin, void* u) {
        const Call& c = *static_cast<const Call*>(u);
        c.visit(skin.get(), skin ? skin->GetOwner() : nullptr, c.user);
    };
    // When the grid has answered for the bodies, the tree is asked for the coarse skins alone.
    // Asking it for both kinds as well would visit the bodies twice.
    if (obstacleGrid().forOverlapping(tree, probe, visit, user))
        tree->ForAllSkinsOverlap(&probe, fromTree, &call, MCore::MCollision::CS_COARSE);
    else
        tree->ForAllSkinsOverlap(&probe, fromTree, &call,
                                 MCore::MCollision::CS_DETAIL | MCore::MCollision::CS_COARSE);
}

// (0, 0, 1) yawed by a whole number of degrees: the ring's spots lie five
// degrees apart, so their directions come from a table made by yawed itself.
MVector3 ringDirection(int degrees) {
    enum { STEP = 5, SPAN = 360 };
    static const std::vector<MVector3> table = [] {
        std::vector<MVector3> t;
        for (int d = -SPAN; d <= SPAN; d += STEP)
            t.push_back(yawed(MVector3(0.0f, 0.0f, 1.0f), float(d) * DEG));
        return t;
    }();
    // searchSpot adds an offset within 180 degrees to a base within 180, so its sums stay inside
    // the table's -360..360 and are multiples of five. Other values are computed directly. The
    // index shifts by 360: -355 degrees is entry 1.
    if (degrees % STEP != 0 || degrees < -SPAN || degrees > SPAN)
        return yawed(MVector3(0.0f, 0.0f, 1.0f), float(degrees) * DEG);
    return table[std::size_t((degrees + SPAN) / STEP)];
}

// The neighbours by square of the x-z plane, a square wider than the
// largest reach (a neighbour's radius and the ship's own): a candidate can
// conflict only with those in its own square and the eight about it, so
// the answer is the walk over all of them, at the cost of a crowd's few.
// A crowd too small, or a place that is not a number, asks them all.
class NeighbourSquares {
public:
    // Sorts the neighbours into squares once, so that conflict can be asked many times. Each early
    // return leaves squared false, and conflict then walks the whole list with the same test. The
    // list is kept by reference and must neither change nor go away while this object is used.
    NeighbourSquares(const std::vector<Neighbour>& near, float own) : near(near), own(own) {
        if (near.size() < 32)
            return;
        float reach = 0.0f;
        for (const Neighbour& n : near) {
            if (!std::isfinite(n.at.x) || !std::isfinite(n.at.z) || !std::isfinite(n.radius))
                return;
            reach = std::max(reach, n.radius + own);
        }
        if (!std::isfinite(reach))
            return;
        minX = maxX = near[0].at.x;
        minZ = maxZ = near[0].at.z;
        for (const Neighbour& n : near) {
            minX = std::min(minX, n.at.x);
            maxX = std::max(maxX, n.at.x);
            minZ = std::min(minZ, n.at.z);
            maxZ = std::max(maxZ, n.at.z);
        }
        // at most a square a neighbour or so, each side's count kept small
        const float span = std::max(maxX - minX, maxZ - minZ);
        // A square wider than the largest reach guarantees that a conflicting neighbour is at most
        // one square away. The second term limits the count to about 65 squares a side. With reach
        // 40 and span 1000 the square is 61 wide and a side has 17.
        cell = std::max(reach * 1.5f + 1.0f, span / 64.0f);
        if (!std::isfinite(span) || !std::isfinite(cell))
            return;
        nx = int((maxX - minX) / cell) + 1;
        nz = int((maxZ - minZ) / cell) + 1;
        // Counts are stored one place to the right so that the running sum below turns them into
        // start positions: squares with 2, 0 and 3 neighbours give 0, 2, 2, 5. Square c then owns
        // order[start[c]] up to, but not including, order[start[c + 1]].
        start.assign(std::size_t(nx * nz + 1), 0);
        std::vector<int32_t> cellOf(near.size());
        for (std::size_t i = 0; i < near.size(); ++i) {
            // Rounding at the far edge could give an index one past the last square, so it is
            // clamped before use.
            const int x = std::clamp(int((near[i].at.x - minX) / cell), 0, nx - 1);
            const int z = std::clamp(int((near[i].at.z - minZ) / cell), 0, nz - 1);
            cellOf[i] = z * nx + x;
            ++start[std::size_t(cellOf[i]) + 1];
        }
        for (std::size_t c = 1; c < start.size(); ++c)
            start[c] += start[c - 1];
        order.assign(near.size(), 0);
        // A moving copy of the starts: each neighbour placed advances its square's entry, while
        // start itself must stay intact for conflict.
        std::vector<int32_t> fill(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < near.size(); ++i)
            order[std::size_t(fill[std::size_t(cellOf[i])]++)] = int32_t(i);
        // Set last, when start and order are complete, because it is what makes conflict use them.
        squared = true;
    }

    // Whether a neighbour other than mine lies closer to candidate than its
    // reach.
    bool conflict(const MVector3& candidate, const MCollisionSkin* mine) const {
        if (!squared || !std::isfinite(candidate.x) || !std::isfinite(candidate.z)) {
            for (const Neighbour& n : near)
                if (n.skin != mine && flatGap(candidate, n.at) < n.radius + own)
                    return true;
            return false;
        }
        // Position in squares from the crowd's corner. The range test comes before the conversion
        // to int, since a far candidate could overflow it. Between -1 and 0 a candidate lies just
        // outside the crowd but may still touch the first row, which is why floor is used: -0.5
        // has to become -1, not 0.
        const float fx = (candidate.x - minX) / cell, fz = (candidate.z - minZ) / cell;
        // farther than a square outside the crowd's: none is near
        if (fx < -1.0f || fz < -1.0f || fx >= float(nx + 1) || fz >= float(nz + 1))
            return false;
        const int cx = int(std::floor(fx)), cz = int(std::floor(fz));
        for (int z = std::max(cz - 1, 0); z <= std::min(cz + 1, nz - 1); ++z)
            for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, nx - 1); ++x) {
                const int c = z * nx + x;
                for (int32_t k = start[std::size_t(c)]; k < start[std::size_t(c) + 1]; ++k) {
                    const Neighbour& n = near[std::size_t(order[std::size_t(k)])];
                    // Strictly less, so a candidate exactly at the reach is free.
                    if (n.skin != mine && flatGap(candidate, n.at) < n.radius + own)
                        return true;
                }
            }
        return false;
    }

private:
    // order holds indices into this list, so changing the list would make them point at the wrong
    // neighbours.
    const std::vector<Neighbour>& near;
    const float own;
    bool squared = false;
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0, cell = 1.0f;
    int nx = 1, nz = 1;
    std::vector<int32_t> start, order;
};

// The first free spot on the ring round the goal, nearest the side the
// ship comes from.
MVector3 searchSpot(Reservation& reservation, Entity* self, const MVector3& goal, const MVector3& towardGoal,
                    float ring, bool blocked) {
    MOcTree* tree = collisionTree();
    // Static scratch sphere, set anew for each search; like the neighbour list, it makes this
    // function unfit for nested or parallel calls.
    static MSphere* arrival = MOcTree::NewScratch<MSphere>(0.1f);
    const float own = self->getAvoidanceRadius();
    // The spot at ring distance on the line between goal and ship. The crowd is collected within
    // 500 of it. Without a tree the list stays empty and the first candidate is taken.
    MVector3 aim = goal - towardGoal * ring;
    std::vector<Neighbour>& near = neighbours();
    near.clear();
    if (tree) {
        arrival->SetRadius(500.0f);
        arrival->SetTransform(MQuat(), aim);
        ArrivalCollect c = {self, carrierOf(self), self->getPlayer(), blocked};
        forArrivalSkins(tree, *arrival, collectArrivalNeighbours, &c);
    }
    const MVector3 z(0.0f, 0.0f, 1.0f), fromGoal = -towardGoal;
    // Bearing of the ship as seen from the goal, measured from +Z and cut to a multiple of five:
    // 47.8 degrees gives 45. This keeps every candidate on the table of ringDirection.
    const int base = IntConvert::toInt(ShipScript::signedYawAngle(z.Ptr(), fromGoal.Ptr()) / DEG) / 5 * 5;
    const MCollisionSkin* mine = reservation.skin(self);
    // The candidates of one ring lie at its radius from the goal: only the
    // neighbours that reach that far (with room for rounding) are asked.
    static std::vector<Neighbour> onRing;
    std::optional<NeighbourSquares> squares;
    float squaredRing = 0.0f;
    int offset = 0, step = 0;
    // Bounded: a crowd that fills every ring up to this gives the last one.
    for (int tries = 0; tries < 4000; ++tries) {
        const float radius = ring > 0.0f ? ring : 0.0f;
        // Rebuilt when the ring has grown, because both the selection and the squares hold for one
        // radius. Written as a negated equality so that a radius that is not a number also
        // rebuilds.
        if (!squares || !(radius == squaredRing)) {
            onRing.clear();
            const float far = std::fabs(goal.x) + std::fabs(goal.z) + radius;
            for (const Neighbour& n : near) {
                if (n.skin == mine)
                    continue;
                const float g = flatGap(n.at, goal);
                // A point on the ring is at least |g - radius| away from the neighbour. With ring
                // 100, a neighbour at 160 from the goal and a joint reach of 40, the 60 between
                // them exceeds the reach and its margin, so it is left out. The margin grows with
                // the coordinates, as rounding does. A value that is not a number keeps the
                // neighbour in.
                if (!(std::fabs(g - radius) >= n.radius + own + 0.01f + 1e-3f * (far + g)))
                    onRing.push_back(n);
            }
            squares.emplace(onRing, own);
            squaredRing = radius;
        }
        const MVector3 candidate = ring > 0.0f ? goal + ringDirection(base + offset) * ring : goal;
        if (!squares->conflict(candidate, mine))
            return candidate;
        ++step;
        // Alternates between the sides: steps 1 to 4 give 5, -5, 10 and -10 degrees. After 180 and
        // -180 the next step gives 185, which ends the ring; the search starts again at the ship's
        // side on a ring wider by a quarter of its avoidance radius.
        offset = (step % 2 ? 1 : -1) * ((step + 1) / 2) * 5;
        if (offset > 180 || offset < -180 || ring <= 0.0f) {
            offset = 0;
            step = 0;
            ring += own / 4.0f;
        }
    }
    // After 4000 refused candidates the answer is the spot computed before the loop on the first
    // ring, whether it is occupied or not.
    return aim;
}

} // namespace

// The size comes from the dot product, which is a cosine only for unit vectors; the clamp keeps
// rounding from pushing it outside the range of acos. The sign comes from the horizontal cross
// product: from +Z to +X is +90 degrees, the reverse -90. Opposite vectors give a positive half
// turn.
float ShipScript::signedYawAngle(const float* a, const float* b) {
    float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    dot = clampTo(dot, -1.0f, 1.0f);
    const float angle = MMath::acos(dot);
    return a[2] * b[0] - b[2] * a[0] < 0.0f ? -angle : angle;
}

// angle is in radians from the direction to the target, as in blockTangents; -30 degrees reads
// sector 330. The answer belongs to the ship of the latest avoidObstacles call, since the table is
// shared.
bool ShipScript::isHeadingFree(float angle) {
    if (angle < 0.0f)
        angle += 2.0f * PI_F;
    int d = int(angle / DEG);
    d = d >= 360 ? 359 : (d < 0 ? 0 : d);
    return headingSectors[d] == 0;
}

// Speed level 5 gives 5 * 8 + 20 = 60, with 1 as the floor. A missing ship record counts as level
// 0.
float ShipScript::getCruiseSpeed() const {
    const Ship* s = Ship::of(entity);
    const float base = flight.slowMove ? flight.slowMoveSpeed : (s ? s->steering.speed : 0.0f);
    float cruise = base * 8.0f + 20.0f;
    if (cruise <= 1.0f)
        cruise = 1.0f;
    const float own = vectorLength(flight.ownVelocity);
    // Limits the push while the ship is slow. With cruise 60 and a tick length of 0.05 the limit
    // is 6; a ship moving at 2 is below it and gets 2 * 5 + 1 = 11 instead. At rest the result is
    // 1.
    if (cruise * tickLength() * 2.0f > own) {
        const float slow = own * 5.0f + 1.0f;
        cruise = cruise < slow ? cruise : slow;
        cruise = cruise < 1.0f ? 1.0f : cruise;
    }
    return cruise;
}

void ShipScript::brakingVector(float size, float* out) const {
    const float own = vectorLength(flight.ownVelocity);
    // At a standstill there is no direction to brake against, and the division below would fail,
    // so the result is zero. Otherwise it has length size and points against ownVelocity.
    if (own <= VECTOR_TOLERANCE) {
        vectorCopyOrZero(out, nullptr);
        return;
    }
    vectorScale(out, flight.ownVelocity, -(size / own));
}

// Both results are cleared first, so a null avoid gives no correction. Sideways fills across with
// the part of avoid that does not lie along the velocity, at length size; otherwise the flattened
// avoid goes into along. One of the two stays zero.
void ShipScript::lateralCorrection(const float* avoid, bool sideways, float size, float* along,
                                   float* across) const {
    vectorCopyOrZero(along, nullptr);
    vectorCopyOrZero(across, nullptr);
    if (!avoid)
        return;
    if (sideways) {
        float rest[3];
        vectorProject(avoid, flight.ownVelocity, nullptr, rest);
        rest[1] = 0.0f;
        vectorNormalize(across, rest);
        if (vectorLength(across) > VECTOR_TOLERANCE)
            vectorScale(across, across, size);
        return;
    }
    vectorCopyOrZero(along, avoid);
    along[1] = 0.0f;
}

// Last stage of the plain regime: combines a main direction of size amount with an added offset
// and hands thrust and facing to the flight model. It reads ownVelocity and ownPosition, so the
// caller must have refreshed them. Without a free model nothing is changed.
void ShipScript::applySteering(const float* direction, const float* offset, float amount, bool face,
                               float* facePoint, const float* approach, bool evading) {
    PhysicsScript* model = steeredModel(entity);
    Ship* s = Ship::of(entity);
    if (!model)
        return;
    const MVector3 v(flight.ownVelocity);
    const MVector3 dir = direction ? MVector3(direction) : MVector3();
    const float own = v.Length();
    const float along = v.Dot(dir);
    // The ship is flying both against the wanted push and away from an approach point at least 20
    // off, so the push is tripled to turn it round sooner. An evading ship keeps the plain amount.
    if (!evading && along < 0.0f && approach && v.Dot(MVector3(approach)) < 0.0f &&
        MVector3(approach).Length() >= 20.0f)
        amount *= 3.0f;
    MVector3 q = dir.Normalized() * amount;
    if (offset)
        q += MVector3(offset);
    if (!evading && along >= 0.0f) {
        MVector3 heading;
        model->getHeading(&heading);
        // The push shrinks as the nose points away from it: 90 degrees off leaves half, and the
        // floor of 0.1 keeps a ship facing the wrong way from getting nothing. Evasion skips this
        // because the dodge needs its full size.
        const float share = 1.0f - vectorAngle(heading.Ptr(), q.Ptr()) / PI_F;
        q *= share > 0.1f ? share : 0.1f;
    }
    float pushed = 0.0f;
    if (q.Length() <= VECTOR_TOLERANCE) {
        model->thrust(0.0f, nullptr);
        if (s)
            vectorCopyOrZero(s->steering.lastThrust, nullptr);
    } else {
        model->thrust(q.Length(), &q);
        if (s)
            vectorCopyOrZero(s->steering.lastThrust, q.Ptr());
        // The engines show nothing below a speed of 3, even though the thrust itself is applied.
        pushed = own < 3.0f ? 0.0f : q.Length();
    }
    setEngineEffects(pushed);
    if (face && facePoint) {
        model->setAgility(s ? int(s->steering.agility) : 1);
        // Writes into the caller's array. The point is brought to the ship's own height so that
        // the ship turns level, except during docking with verticalFacing 0, where the target's
        // height is kept.
        if (!(flight.dockingFacing && s && s->steering.verticalFacing == 0))
            facePoint[1] = flight.ownPosition[1];
        const MVector3 point(facePoint);
        model->setTargetPoint(&point);
    } else {
        model->setTargetPoint(nullptr);
    }
}

// On entry target is the goal. On true, target is a point one unit along the way to go, and speed
// and direction are filled. On false, target and direction are unchanged, though speed may already
// have been written. A ship at rest or on its target gets false.
bool ShipScript::avoidObstacles(float* target, float* speed, float* direction) {
    MOcTree* tree = collisionTree();
    if (!tree || !entity)
        return false;
    std::memset(headingSectors, 0, sizeof headingSectors);
    MVector3 p, v;
    entity->getPosition(p.Ptr(), TickPhysicsObject::NEXT);
    entity->getVelocity(v.Ptr(), TickPhysicsObject::NEXT);
    p.y = 0.0f;
    v.y = 0.0f;
    const float s = v.Length();
    if (s <= VECTOR_TOLERANCE)
        return false;
    MVector3 dir = flat(MVector3(target) - p);
    const float targetDistance = dir.Length();
    if (!dir.Normalize())
        return false;

    // The look-ahead box: the ship's box stretched along 1.5 x its velocity.
    static MBox* lookAhead = MOcTree::NewScratch<MBox>();
    static MSphere* around = MOcTree::NewScratch<MSphere>(0.1f);
    const float r = entity->getRadius();
    MCollisionSkin* own = entity->getDetailSkin();
    MVector3 at;
    entity->getPosition(at.Ptr(), TickPhysicsObject::NEXT);
    MVector3 extents(r, r, r), low = -extents, high = extents, place = at;
    MQuat turn;
    // Without a detail box the ship is taken as an upright cube of its radius.
    if (own && own->BBox()) {
        const MBox* body = own->BBox();
        extents = body->GetExtents();
        low = body->GetMin();
        high = body->GetMax();
        turn = body->GetOrientation();
        place = body->GetPosition();
    }
    // Stretched in the box's own frame, toward where the velocity points.
    const MVector3 reach = turn.InvXform(v * 1.5f);
    (reach.x < 0.0f ? low.x : high.x) += reach.x;
    (reach.z < 0.0f ? low.z : high.z) += reach.z;
    lookAhead->Set(low, high);
    lookAhead->SetTransform(turn, place);
    const float ownSphere = own && own->Sphere() ? own->Sphere()->GetRadius() : r;
    // Faster ships look farther: a sphere of 30 at speed 120 gives 4 * 150 = 600, while at speed
    // 60 the 360 is raised to the minimum of 500.
    const float reachRadius = 4.0f * (ownSphere + s);
    around->SetRadius(reachRadius > 500.0f ? reachRadius : 500.0f);
    around->SetTransform(MQuat(), p);

    // After stretching, the box is no longer centred on place, so its middle is taken in the box's
    // frame and turned into the world. The callback uses it for its distance test.
    const MVector3 boxCentre = place + turn.Xform((low + high) / 2.0f);
    const float boxRadius = ((high - low) / 2.0f).Length();
    AvoidanceQuery q = {lookAhead,
                        entity,
                        carrierOf(entity),
                        Ship::of(entity) ? &Ship::of(entity)->exclusionFilter : nullptr,
                        own,
                        p,
                        v,
                        MVector3(target),
                        targetDistance,
                        (extents.x + extents.z) / 2.0f,
                        dir,
                        r,
                        boxCentre,
                        boxRadius,
                        false,
                        false};
    // The tick's shared grid of body skins answers as the tree would.
    if (!obstacleGrid().forOverlapping(tree, *around, blockObstacleSectors, &q))
        tree->ForAllSkinsOverlap(
            around,
            [](MSmartPtr<MCollisionSkin> skin, void* user) {
                blockObstacleSectors(skin.get(), skin ? skin->GetOwner() : nullptr, user);
            },
            &q, 1);

    // Tested before found: sectors entered before the emergency are incomplete, because the
    // callback stopped working once it was raised. The ship keeps facing forward while the
    // direction given points against its motion.
    if (q.emergency) {
        MVector3 heading;
        if (PhysicsScript* m = steeredModel(entity))
            m->getHeading(&heading);
        vectorAdd(target, at.Ptr(), heading.Ptr());
        *speed = s;
        vectorCopyOrZero(direction, (-v.Normalized()).Ptr());
        flight.braking = 1;
        return true;
    }
    if (!q.found)
        return false;
    flight.braking = 0;
    const Ship* ship = Ship::of(entity);
    const float cruise = (ship ? ship->steering.speed : 0.0f) * 8.0f + 20.0f;
    *speed = cruise > 1.0f ? cruise : 1.0f;
    // Looks outward degree by degree for the nearest free heading. The sign of avoidTurn holds the
    // side: after +20 only 0..179 are tried, after -20 only 0..-179, and with 0 both, positive
    // first. This keeps the ship from switching sides between ticks while it passes an obstacle.
    for (int i = 0; i < 180; ++i) {
        int chosen = 1000;
        if (flight.avoidTurn >= 0 && isHeadingFree(float(i) * DEG))
            chosen = i;
        else if (flight.avoidTurn <= 0 && isHeadingFree(-float(i) * DEG))
            chosen = -i;
        if (chosen == 1000)
            continue;
        flight.avoidTurn = chosen;
        // The straight way is free again. avoidTurn has just become 0, so the next obstacle may be
        // passed on either side.
        if (chosen == 0)
            return false;
        const MVector3 d = yawed(dir, float(chosen) * DEG);
        vectorCopyOrZero(direction, d.Ptr());
        vectorAdd(target, p.Ptr(), d.Ptr());
        return true;
    }
    // No free degree on the permitted side. The caller then steers as if nothing had been found,
    // and avoidTurn keeps its side.
    return false;
}

// Refreshes the stored position and velocity, picks a horizontal aim on the ring round the target,
// perhaps bent by avoidObstacles, then thrusts along or against the motion. Height is handled
// apart at the end by its own controller.
void ShipScript::steerTo(const float* target, const float* arrivalVelocity, const float* escortThrust,
                         bool faceTarget) {
    PhysicsScript* model = steeredModel(entity);
    Ship* s = Ship::of(entity);
    if (!model || !target || flight.steeringDisabled || (s && s->steering.immobile))
        return;
    if (!collisionTree()) {
        steerToPlain(target, arrivalVelocity, escortThrust, faceTarget);
        return;
    }
    const float dt = tickLength();
    const float speedLevel = s ? s->steering.speed : 0.0f;
    // Level 5 gives a turn factor of 1.5; negative levels count as 0 here.
    model->setTurnFactor(1.0f + 0.1f * (speedLevel > 0.0f ? speedLevel : 0.0f));
    if (Thrust_Heading* th = Thrust_Heading::of(model)) {
        const float level = flight.slowMove ? flight.slowMoveSpeed : speedLevel;
        // Level 5 gives 130. The floor of -8 brings the top speed down to 0 and no lower.
        th->topSpeed = 80.0f + 10.0f * (level > -8.0f ? level : -8.0f);
    }
    float cruise = speedLevel * 8.0f + 20.0f;
    cruise = cruise > 1.0f ? cruise : 1.0f;

    MVector3 p, v;
    entity->getPosition(p.Ptr(), TickPhysicsObject::NEXT);
    entity->getVelocity(v.Ptr(), TickPhysicsObject::NEXT);
    vectorCopyOrZero(flight.ownPosition, p.Ptr());
    vectorCopyOrZero(flight.ownVelocity, v.Ptr());
    MVector3 heading;
    model->getHeading(&heading);
    MVector3 t(target);
    const MVector3 arrival = arrivalVelocity ? MVector3(arrivalVelocity) : MVector3();
    const float a = flat(arrival).Length();
    float closing = 0.0f;
    // A moving target with a live escort is followed at the escort's current position instead of
    // the point handed in. closing is the change of distance over the last tick, and positive
    // means the ship is falling behind.
    if (a > 0.0f && s) {
        World* w = World::current();
        if (Entity* escort = w ? w->getEntity(s->escort) : nullptr) {
            MVector3 now, before;
            escort->getPosition(now.Ptr(), TickPhysicsObject::NEXT);
            escort->getPosition(before.Ptr(), TickPhysicsObject::PREVIOUS);
            t = now;
            closing = (p - now).Length() - (p - before).Length();
        }
    }
    const MVector3 motion = v.Normalized();
    const MVector3 h = flat(v);
    const float speed = h.Length();
    const MVector3 th = flat(t), ph = flat(p);
    const float distH = (th - ph).Length();
    flight.targetDistance = (t - p).Length();
    const MVector3 d = (th - ph).Normalized();
    // Middle of the allowed band. The first aim is the point at this distance from the target on
    // the ship's side.
    const float r = (flight.nearDistance + flight.farDistance) / 2.0f;
    MVector3 aim = th - d * r;

    bool avoiding = false;
    bool arrivalPath = false;
    float avoidSpeed = 0.0f;
    MVector3 avoidDirection;
    if (s && s->steering.obstacleAvoidance && flight.avoidanceEnabled && distH != 0.0f && collisionTree()) {
        arrivalPath = true;
        auto band = [this](float x) {
            return flight.nearDistance - 2.0f < x && x < flight.farDistance + 2.0f;
        };
        flight.inRange = band(distH);
        // Wider than the band by 200 on the far side, so that a reserved spot is checked for
        // conflicts before the ship gets there.
        const bool approaching = flight.nearDistance - 2.0f < distH && distH < flight.farDistance + 202.0f;
        MCollisionSkin* spot = flight.reservation.skin(entity);
        MVector3 held = ph;
        flight.reservation.position(held.Ptr());
        // The held spot still suits this target when its distance from the target lies in the
        // band; a spot kept from an earlier target usually fails this.
        const bool reserved = band(flatGap(held, th));
        bool blocked = false;
        if (approaching && reserved && speed > VECTOR_TOLERANCE && spot) {
            // Inside the band the reservation travels with the ship, to where it will be after one
            // tick, so the check below tests the place it is really taking.
            if (flight.inRange) {
                const MVector3 follow = ph + h * dt;
                flight.reservation.moveTo(entity, follow.Ptr());
            }
            static MSphere* probe = MOcTree::NewScratch<MSphere>(0.1f);
            probe->SetRadius(spot->Sphere() ? spot->Sphere()->GetRadius() : entity->getAvoidanceRadius());
            probe->SetTransform(MQuat(), spot->GetPosition());
            ArrivalCheck check = {entity, carrierOf(entity), spot, false};
            forArrivalSkins(collisionTree(), *probe, checkArrivalBlocked, &check);
            blocked = check.blocked;
        }
        // The target is compared with its height set to 0, as it is stored below. steerHalt
        // overwrites the stored point, so a target given after a halt normally counts as new.
        const bool newPoint = th.x != flight.lastSteerPoint[0] || th.y != flight.lastSteerPoint[1] ||
                              th.z != flight.lastSteerPoint[2];
        // A search is costly, so it runs only for a new target without a usable spot while the
        // ship is out of the band, or when the spot is blocked. The result is reserved at once, so
        // that later ships can see it.
        if ((newPoint && !reserved && !flight.inRange) || blocked) {
            vectorCopyOrZero(flight.lastSteerPoint, th.Ptr());
            // From inside the band the ship backs off just to the near edge, not to the middle.
            const float ring = distH < flight.nearDistance - 2.0f ? flight.nearDistance : r;
            aim = searchSpot(flight.reservation, entity, th, d, ring, blocked);
            flight.reservation.moveTo(entity, aim.Ptr());
        } else {
            flight.reservation.position(aim.Ptr());
            aim.y = 0.0f;
        }
        // From here on inRange means close to the spot, not in the band: an avoidance radius of 30
        // gives 17. Obstacles are looked for only before that point.
        flight.inRange = flatGap(aim, ph) < entity->getAvoidanceRadius() / 2.0f + 2.0f;
        if (!flight.inRange) {
            MVector3 point = aim;
            if (avoidObstacles(point.Ptr(), &avoidSpeed, avoidDirection.Ptr())) {
                aim = point;
                avoiding = true;
            }
        }
    } else {
        // Widens the far edge by the approach speed so that braking begins early: at speed 40 by
        // 40 when flying straight in, 20 when crossing and 0 when flying away.
        const float k = speed * (d.Dot(h.Normalized()) + 1.0f) / 2.0f;
        flight.inRange = flight.nearDistance - 2.0f < distH && distH < k + flight.farDistance + 2.0f;
    }

    PidController& pid = flight.steerPidA;
    // Backward thrust is limited to the present speed and forward thrust to cruise.
    auto clamped = [&](float amount) { return clampTo(amount, -speed, cruise); };
    flight.braking = 0;
    if (flight.inRange && !avoiding && !flight.noRangeBraking) {
        if (speed <= VECTOR_TOLERANCE) {
            if (faceTarget) {
                pid.addSample(0.0f, dt);
                model->setTargetPoint(&th);
            }
        } else {
            const float dAim = (aim - ph).Length();
            // The escort is pulling away and the ship is beyond the middle of the band, so it
            // matches the escort's speed instead of braking.
            if (a > 0.0f && closing > 0.0f && distH > r) {
                pid.addSample((a - speed) / dt, dt);
                model->thrust(clamped(pid.output()), &heading);
            } else {
                flight.braking = 1;
                if (arrivalPath) {
                    // Settle onto the spot: brake an eighth, pull toward it.
                    const float brake = -(speed / dt) / 8.0f, pull = dAim / dt / 4.0f;
                    const MVector3 toAim = (aim - ph).Normalized();
                    pid.addSample(brake, dt);
                    pid.addSample(pull, dt);
                    model->thrust(brake, &motion);
                    model->thrust(pull, &toAim);
                } else {
                    // Constant braking that ends at the aim: speed 20 at distance 40 needs 400 /
                    // 80 = 5. At no distance the formula would divide by zero, so the whole speed
                    // is taken off over one tick instead.
                    const float brake =
                        dAim > VECTOR_TOLERANCE ? -speed * speed / (2.0f * dAim) : -speed / dt;
                    pid.addSample(brake, dt);
                    model->thrust(brake, &motion);
                }
            }
            // Closer than 1 to the aim the facing is left alone.
            if (faceTarget && dAim >= 1.0f)
                model->setTargetPoint(&th);
        }
    } else {
        const float dAim = (aim - ph).Length();
        if (faceTarget)
            model->setTargetPoint(&aim);
        if (!avoiding) {
            float wanted;
            // Less than one unit of time from the aim at the present excess speed, so the ship
            // brakes early: at speed 50 toward a resting target this starts below a distance of
            // 50.
            if (dAim < speed - a && !flight.noRangeBraking) {
                wanted = (a - speed) * (a > 0.0f ? 1.0f / dt : 1.0f);
                if (model->getHeadingErrorDegrees() < 90.0f)
                    flight.inRange = true;
            } else {
                wanted = model->getThrustFactor() * cruise;
            }
            pid.addSample(wanted, dt);
            model->thrust(clamped(pid.output()), &heading);
        } else {
            const float c = heading.Dot(avoidDirection);
            // Takes off speed the ship would carry past the bend: nothing when the nose is in line
            // with the free heading, an eighth of the speed per tick when it is at right angles.
            const float brake = (1.0f - std::fabs(c)) * speed / dt / 8.0f;
            const MVector3 back = -motion;
            model->thrust(brake, &back);
            float wanted = model->getThrustFactor() * avoidSpeed;
            if (std::fabs(c + 1.0f) > VECTOR_TOLERANCE) {
                // The push along the free heading may not exceed what is left after braking,
                // unless the nose points exactly the other way, where this limit would leave too
                // little to turn back with.
                const float limit = (speed - brake) / dt;
                wanted = wanted < limit ? wanted : limit;
            }
            pid.addSample(wanted, dt);
            model->thrust(clamped(wanted), &avoidDirection);
        }
    }

    // The height error goes to the second controller, so climbing does not disturb the horizontal
    // one. With stayAtHeightZero the goal is height 0 whatever the target's height.
    const float dy = (s && s->steering.stayAtHeightZero) ? -p.y : t.y - p.y;
    flight.steerPidB.addSample(dy, dt);
    float lift = flight.steerPidB.output();
    if (std::fabs(lift) <= VECTOR_TOLERANCE)
        lift = 0.0f;
    const MVector3 up(0.0f, 1.0f, 0.0f);
    model->thrust(lift, &up);

    // the engines glow while the ship moves faster than a drift
    const float moving = std::fabs(v.y) + speed;
    setEngineEffects(moving < 3.0f ? 0.0f : moving);
}

// ---- the plain regime ----

namespace {

// The obstacle records a ship meets: the list of all parties, then its own
// party's.
struct ObstacleLists {
    // Borrowed from the game state and its player. An entry stays null without a state or with a
    // party out of range, and forEach passes over it.
    const std::vector<MovingSphere>* lists[2] = {nullptr, nullptr};

    explicit ObstacleLists(Entity* self) {
        GameState* state = GameState::current();
        if (!state)
            return;
        lists[0] = &state->movingSpheres;
        const int party = self->getPlayer();
        if (party >= 0 && party < GameState::MAX_PARTIES)
            if (Player* p = state->GetPlayer(party))
                lists[1] = &p->forbiddenSpheres;
    }
    // The callback returns true to end the walk over both lists. The ship's own record is skipped
    // by id, otherwise it would collide with itself.
    template <class F> void forEach(int32_t selfId, F f) const {
        for (const std::vector<MovingSphere>* list : lists)
            if (list)
                for (const MovingSphere& m : *list)
                    if (m.id != selfId && f(m))
                        return;
    }
};

// The record the ship is deepest inside, by 1.25 of its radius; null when
// it is inside none.
const MovingSphere* findClosestOverlap(const ObstacleLists& lists, int32_t selfId, const MVector3& p,
                                       float own) {
    const MovingSphere* closest = nullptr;
    float deepest = 0.0f;
    lists.forEach(selfId, [&](const MovingSphere& m) {
        const float reach = 1.25f * m.radius + own;
        // Negative inside the reach. Radius 40 and own 10 give a reach of 60; at distance 50 that
        // is 2500 - 3600 = -1100. It is a difference of squares, good for ranking but not a
        // length, and it spares a root per record.
        const float depth = (MVector3(m.position) - p).LengthSqr() - reach * reach;
        if (depth < deepest) {
            deepest = depth;
            closest = &m;
        }
        return false;
    });
    return closest;
}

// The way out of an obstacle the ship is close to: straight away inside
// it, sliding along it in the two bands round it.
bool evadeNearObstacle(const MovingSphere& m, const MVector3& p, const MVector3& v, const MVector3& point,
                       float own, MVector3& avoid) {
    const MVector3 to = MVector3(m.position) - p;
    const float d = to.Length();
    // With radius 80 and own 10, up to 90 the ship goes straight away from the centre and up to
    // 100 it slides; from there to 110, the reach of findClosestOverlap, it slides only while
    // still moving inward. At the very centre it backs out against its motion.
    if (d <= m.radius + own) {
        avoid = d > VECTOR_TOLERANCE ? -to / d : -v.Normalized();
        return true;
    }
    const MVector3 wanted = point - p;
    const float targetDistance = wanted.Length();
    const bool awayFromTarget = v.Dot(wanted) < 0.0f;
    const bool behind = to.Dot(wanted) < 0.0f;
    // No slide is needed when the obstacle is not between ship and target or the ship is already
    // leaving. The caller then falls back to the path prediction.
    if (awayFromTarget || targetDistance < d || d > 2.0f * targetDistance || behind)
        return false;
    if (d > 1.125f * m.radius + own && v.Dot(to) <= 0.0f)
        return false;
    const MVector3 unitTo = to / d;
    // Removes from the way to the target the part that points at the obstacle, which leaves the
    // direction along its surface. With the target exactly behind the obstacle nothing is left,
    // and the answer is false.
    MVector3 slide = wanted - unitTo * wanted.Dot(unitTo);
    if (!slide.Normalize())
        return false;
    avoid = slide;
    return true;
}

// The first record the motion runs into while both approach, and, when
// the ship cannot stop before it, whether a sideways push of the cruise
// size still brings it within twice the sum of radii.
const MovingSphere* predictPathCollision(const ObstacleLists& lists, int32_t selfId, const MVector3& p,
                                         const MVector3& v, float own, float cruise, MVector3& avoid) {
    const MovingSphere* threat = nullptr;
    lists.forEach(selfId, [&](const MovingSphere& m) {
        const MVector3 at(m.position);
        const MVector3 rel = v - MVector3(m.velocity);
        const MVector3 gap = at - p;
        const float closing = rel.LengthSqr();
        // Works in the obstacle's frame: rel is the ship's motion as seen from it. A growing gap,
        // or almost no relative motion, cannot lead to contact.
        if (gap.Dot(rel) <= 0.0f || closing <= VECTOR_TOLERANCE)
            return false;
        const float sum = m.radius + own;
        float nearest[3];
        if (!pointToLineProjection(at.Ptr(), p.Ptr(), rel.Ptr(), nearest))
            return false;
        const MVector3 miss = MVector3(nearest) - at;
        if (miss.Length() >= sum)
            return false;
        // When it first touches on the straight path.
        float t1 = 0.0f, t2 = 0.0f;
        // Solves |gap - rel * t| = sum for t. With gap 100 straight ahead, relative speed 20 and
        // sum 40 the roots are 3 and 7: first touch and last touch. One root is copied to both so
        // the smaller can be taken.
        const int roots =
            solveQuadraticEquation(closing, -2.0f * gap.Dot(rel), gap.LengthSqr() - sum * sum, &t1, &t2);
        if (roots == 0)
            return false;
        if (roots == 1)
            t2 = t1;
        const float contact = t1 < t2 ? t1 : t2;
        const float speed = std::sqrt(closing);
        // Ignored when braking at cruise size stops the ship before the contact: 20 * 20 / 120 is
        // about 3.3, far less than the 60 it covers until then.
        if (cruise > VECTOR_TOLERANCE &&
            speed * speed / (2.0f * cruise) < speed * (contact > 0.0f ? contact : 0.0f))
            return false;
        // Push toward the side on which the path already passes the centre. A dead-centre course
        // has no such side, so a horizontal direction at right angles to the motion is used.
        MVector3 side = flat(miss);
        if (!side.Normalize()) {
            side = MVector3(rel.z, 0.0f, -rel.x);
            if (!side.Normalize())
                return false;
        }
        const float passing = gap.Dot(rel) / closing;
        const float apart = miss.Length() + 0.5f * cruise * passing * passing;
        if (apart >= 2.0f * sum)
            return false;
        avoid = side * cruise;
        threat = &m;
        return true;
    });
    return threat;
}

} // namespace

// Splits the velocity relative to the target into a part along off and a sideways part. along
// receives a unit vector toward or away from the aim, which holds because distance is the length
// of off; across receives a push against the drift.
void ShipScript::arrivalThrust(const float* off, const float* arrivalVelocity, float distance,
                               const float* escortThrust, float cruise, float* along, float* across) const {
    vectorCopyOrZero(along, nullptr);
    vectorCopyOrZero(across, nullptr);
    const MVector3 o(off);
    MVector3 v;
    entity->getVelocity(v.Ptr(), TickPhysicsObject::NEXT);
    const MVector3 rel = v - (arrivalVelocity ? MVector3(arrivalVelocity) : MVector3());
    const MVector3 u = o.Normalized();
    float g = 0.0f;
    if (escortThrust) {
        const float push = MVector3(escortThrust).Dot(u);
        g = push < 0.0f ? -push : 0.0f;
    }
    const float w = rel.Dot(u);
    const MVector3 lateral = rel - u * w;
    const float i = lateral.Length();
    // The braking available, as a negative number of at least size 1, so that the root below stays
    // real. An escort thrusting against the approach direction lessens it.
    const float m = g - cruise < -1.0f ? g - cruise : -1.0f;
    // The speed from which that braking just stops the ship in distance: with distance 100 and m =
    // -50 it is 100. A ship at exactly this speed without drift needs no push.
    const float o2 = std::sqrt(-2.0f * distance * m);
    if (i + std::fabs(w - o2) <= VECTOR_TOLERANCE)
        return;
    if (std::fabs(distance) > VECTOR_TOLERANCE && std::fabs(cruise) > VECTOR_TOLERANCE) {
        // The factor 1.1 makes braking start a little early. With distance 100 and m = -50, w = 90
        // gives 8910 - 10000, below 0, so the ship goes on; w = 100 gives 1000 and both times come
        // out positive, so it brakes. Moving away makes them negative, and it thrusts toward the
        // aim.
        const float z = 1.1f * w * w + 2.0f * distance * m;
        bool brake = false;
        if (z >= 0.0f) {
            const float root = std::sqrt(z);
            brake = (root - w) / m >= 0.0f && (-w - root) / m >= 0.0f;
        }
        vectorScale(along, off, (brake ? -1.0f : 1.0f) / distance);
    }
    if (i > VECTOR_TOLERANCE) {
        const float b = 1.5f * cruise;
        MVector3 push = -lateral * (b / i);
        // Fades the push out with the last of the drift, so that it does not swing the ship from
        // side to side.
        if (i < 1.0f)
            push *= i;
        vectorCopyOrZero(across, push.Ptr());
    }
}

// Fills avoid and returns true when an obstacle record calls for a dodge. Nearness is handled
// before the path, since a ship already close cannot wait for a prediction. It may also raise
// stopDistance, which steerToPlain then keeps. facePoint may be null.
bool ShipScript::predictCollision(const float* point, float* avoid, float* facePoint) {
    if (!entity || !point)
        return false;
    const float own = entity->getRadius() * 1.1f;
    MVector3 p, v;
    entity->getPosition(p.Ptr(), TickPhysicsObject::NEXT);
    entity->getVelocity(v.Ptr(), TickPhysicsObject::NEXT);
    if (v.LengthSqr() <= VECTOR_TOLERANCE)
        return false;
    const ObstacleLists lists(entity);
    const int32_t self = entity->getHandle().getId();
    const MVector3 goal(point);
    MVector3 out;
    const MovingSphere* threat = findClosestOverlap(lists, self, p, own);
    if (threat && evadeNearObstacle(*threat, p, v, goal, own, out)) {
        // Look where the ship slides while it is this close.
        if (facePoint) {
            const MVector3 look = p + out * 100.0f;
            vectorCopyOrZero(facePoint, look.Ptr());
        }
    } else {
        threat = predictPathCollision(lists, self, p, v, own, getCruiseSpeed(), out);
        if (!threat)
            return false;
    }
    vectorCopyOrZero(avoid, out.Ptr());
    // The threat sits on the target: hold short of it.
    const float reach = 1.05f * (threat->radius + own);
    const float onTarget = (MVector3(threat->position) - goal).Length();
    if (onTarget < reach && reach - onTarget > flight.stopDistance) {
        flight.stopDistance = reach - onTarget;
        flight.stopRaisedByPrediction = true;
    }
    return true;
}

void ShipScript::steerToPlain(const float* target, const float* arrivalVelocity, const float* escortThrust,
                              bool faceTarget) {
    Ship* s = Ship::of(entity);
    const bool avoidance = s && s->steering.obstacleAvoidance && flight.avoidanceEnabled;
    MVector3 arrival = arrivalVelocity ? MVector3(arrivalVelocity) : MVector3();
    // An escort slower than 10 is treated as standing, and its thrust is ignored.
    const float* escort = arrival.Length() < 10.0f ? nullptr : escortThrust;

    MVector3 p;
    entity->getPosition(p.Ptr(), TickPhysicsObject::NEXT);
    entity->getVelocity(flight.ownVelocity, TickPhysicsObject::NEXT);
    vectorCopyOrZero(flight.ownPosition, p.Ptr());
    const MVector3 t(target);
    // A new target point starts without the prediction's hold.
    if (t.x != flight.lastSteerPoint[0] || t.y != flight.lastSteerPoint[1] ||
        t.z != flight.lastSteerPoint[2]) {
        vectorCopyOrZero(flight.lastSteerPoint, t.Ptr());
        flight.stopRaisedByPrediction = false;
    }
    const float cruise = getCruiseSpeed();
    const MVector3 to = t - p;
    const float dist = to.Length();
    flight.targetDistance = dist;
    // A hold set by predictCollision survives from the previous call. Without one the stop
    // distance is near the far edge: a band of 100 to 200 gives 190.
    const bool held = avoidance && flight.stopRaisedByPrediction;
    if (!held)
        flight.stopDistance = 0.9f * flight.farDistance + 0.1f * flight.nearDistance;
    flight.inRange = held ? std::fabs(dist - flight.stopDistance) < 2.0f
                          : flight.nearDistance - 2.0f < dist && dist < flight.farDistance + 2.0f;
    MVector3 aim = dist <= VECTOR_TOLERANCE ? t : t - to * (flight.stopDistance / dist);
    const bool arrived = dist <= 2.0f;
    bool holding = false;
    if (flight.inRange && flight.holdPositionFlag) {
        // A ship in range stays above or below its own place and corrects height alone, to 0 or to
        // the target's height. Clearing escort keeps brakingForm from being the reason to brake.
        if (s && s->steering.stayAtHeightZero) {
            aim = MVector3(p.x, 0.0f, p.z);
            escort = nullptr;
            arrival = MVector3();
            holding = true;
        } else if (!arrived) {
            aim = MVector3(p.x, t.y, p.z);
            holding = true;
        }
    }
    const bool brakingForm = flight.inRange && escort && !holding;

    const MVector3 off = aim - p;
    float along[3], across[3] = {0.0f, 0.0f, 0.0f};
    // brakingVector reads ownVelocity, refreshed above. At the aim itself off has no direction, so
    // braking is the one choice left.
    if (brakingForm || off.Length() <= VECTOR_TOLERANCE) {
        brakingVector(cruise, along);
        if (s)
            s->steering.pointValid = false;
    } else {
        arrivalThrust(off.Ptr(), arrival.Ptr(), off.Length(), escort, cruise, along, across);
        if (s) {
            vectorCopyOrZero(s->steering.point, aim.Ptr());
            s->steering.pointValid = true;
        }
    }
    float face[3], avoid[3];
    vectorCopyOrZero(face, t.Ptr());
    bool threat = false;
    if (avoidance && predictCollision(t.Ptr(), avoid, face)) {
        threat = true;
        const MVector3 v(flight.ownVelocity);
        // The aim lies ahead, but the arrival push points back, so the ship is braking toward it.
        // That braking must survive the dodge, or the ship would overshoot.
        const bool sideways = off.Dot(v) > 0.0f && MVector3(along).Dot(off) < 0.0f;
        float pushAlong[3], pushAcross[3];
        lateralCorrection(avoid, sideways, cruise, pushAlong, pushAcross);
        // Braking toward the aim goes on beside a sideways dodge; otherwise
        // the way out replaces the arrival's push, its drift correction too.
        vectorCopyOrZero(across, pushAcross);
        if (!sideways)
            vectorCopyOrZero(along, pushAlong);
    }
    // applySteering normalises along and gives it the size of cruise, so along counts as a
    // direction only, while across is added at its full length.
    applySteering(along, across, cruise, faceTarget, face, off.Ptr(), threat);
}

void ShipScript::steerHalt() {
    // speed and cruise come from the velocity stored by an earlier call; the fresh one is read
    // further down.
    const float speed = vectorLength(flight.ownVelocity);
    const float cruise = getCruiseSpeed();
    // A point no ordinary target equals, so that the next steerTo sees a new target.
    flight.lastSteerPoint[0] = flight.lastSteerPoint[1] = flight.lastSteerPoint[2] = 123456.0f;
    PhysicsScript* model = steeredModel(entity);
    if (!model)
        return;
    const float dt = tickLength();
    Ship* s = Ship::of(entity);
    entity->getVelocity(flight.ownVelocity, TickPhysicsObject::NEXT);
    entity->getPosition(flight.ownPosition, TickPhysicsObject::NEXT);
    if (!collisionTree()) {
        float brake[3], correction[3] = {0.0f, 0.0f, 0.0f};
        brakingVector(cruise, brake);
        Ship* own = Ship::of(entity);
        float ahead[3], avoid[3];
        vectorAdd(ahead, flight.ownPosition, flight.ownVelocity);
        if (own && own->steering.obstacleAvoidance && flight.avoidanceEnabled &&
            predictCollision(ahead, avoid, nullptr)) {
            float along[3];
            // Asked for as sideways, so the dodge comes out in correction beside the braking, and
            // along stays zero and unused.
            lateralCorrection(avoid, true, cruise, along, correction);
        }
        MVector3 facing;
        bool face = false;
        MVector3 heading;
        model->getHeading(&heading);
        const MVector3 v(flight.ownVelocity), at(flight.ownPosition);
        if (speed > 1.0f) {
            // The ship lines up with its motion by the shorter turn, nose first or tail first, so
            // that braking does not swing it round.
            facing = at + v * (heading.Dot(v) >= 0.0f ? 100.0f : -100.0f);
            face = true;
        } else {
            const float up[3] = {0.0f, 1.0f, 0.0f};
            const float tilt = vectorAngle(heading.Ptr(), up) / DEG;
            // Nearly at rest, a nose more than 5 degrees off level is straightened: applySteering
            // puts the point at the ship's own height, which takes the tilt out.
            if (tilt < 85.0f || tilt > 95.0f) {
                facing = at + heading;
                face = true;
            }
        }
        applySteering(brake, correction, cruise, face, facing.Ptr(), nullptr, false);
        return;
    }
    float ahead[3], avoidSpeed = 0.0f, avoidDirection[3] = {};
    bool avoiding = false;
    if (speed > VECTOR_TOLERANCE) {
        float unit[3] = {0.0f, 0.0f, 0.0f};
        vectorNormalize(unit, flight.ownVelocity);
        // A point one unit ahead serves as the target, so in avoidObstacles only obstacles whose
        // widened edge is about that near can block a heading.
        vectorAdd(ahead, flight.ownPosition, unit);
        ahead[1] = 0.0f;
        if (s && s->steering.obstacleAvoidance && flight.avoidanceEnabled)
            avoiding = avoidObstacles(ahead, &avoidSpeed, avoidDirection);
    }
    if ((s && s->steering.immobile) || !avoiding) {
        // The thrust is the ship's own speed against its motion. Clearing avoidTurn lets the next
        // avoidance choose its side afresh.
        flight.steerPidA.addSample(-speed, dt);
        flight.braking = 1;
        const MVector3 v(flight.ownVelocity);
        const MVector3 back = -v.Normalized();
        model->thrust(v.Length(), &back);
        if (speed > 1.0f)
            model->setTargetPoint(nullptr);
        flight.avoidTurn = 0;
    } else {
        flight.steerPidA.addSample(avoidSpeed, dt);
        const MVector3 d(avoidDirection), point(ahead);
        model->thrust(avoidSpeed, &d);
        model->setTargetPoint(&point);
    }
    setEngineEffects(speed < 3.0f ? 0.0f : speed);
}

// ---- saved lines ----

void ShipScript::saveSteering(BehaviourLines& out) const {
    pidLine(out, "steerPidA", flight.steerPidA);
    pidLine(out, "steerPidB", flight.steerPidB);
    const char* names[] = {"lastSteerPoint", "ownPosition", "ownVelocity"};
    const float* vectors[] = {flight.lastSteerPoint, flight.ownPosition, flight.ownVelocity};
    for (int i = 0; i < 3; ++i) {
        out.start(names[i]);
        out.point(vectors[i]);
        out.end();
    }
    out.start("steering");
    // The order is the format: readSteeringLine takes these ten values by position. stopDistance
    // is stored as its bit pattern, so it comes back exactly.
    out.ints({flight.braking, flight.avoidTurn, int(flight.inRange), int(flight.avoidanceEnabled),
              FloatBits::signedOf(flight.stopDistance), int(flight.stopRaisedByPrediction),
              int(flight.holdPositionFlag), int(flight.steeringDisabled), int(flight.noRangeBraking),
              int(flight.dockingFacing)});
    out.end();
}

// True means the key belongs to steering, even when its values cannot be read; the old state is
// then kept. False leaves the line to another reader.
bool ShipScript::readSteeringLine(const char* key, const char* rest) {
    if (!key || !rest)
        return false;
    if (std::strcmp(key, "steerPidA") == 0 || std::strcmp(key, "steerPidB") == 0) {
        // The ninth letter tells the two controllers apart. Reading goes into a copy, so text that
        // fails halfway does not leave a half-filled controller.
        PidController& pid = key[8] == 'A' ? flight.steerPidA : flight.steerPidB;
        PidController read(pid);
        if (read.readText(rest))
            pid = read;
        return true;
    }
    float* vectors[] = {flight.lastSteerPoint, flight.ownPosition, flight.ownVelocity};
    const char* names[] = {"lastSteerPoint", "ownPosition", "ownVelocity"};
    for (int i = 0; i < 3; ++i) {
        if (std::strcmp(key, names[i]) != 0)
            continue;
        float v[3];
        if (readFloatBits(v, 3, rest) == 3)
            vectorCopyOrZero(vectors[i], v);
        return true;
    }
    if (std::strcmp(key, "steering") != 0)
        return false;
    // The values arrive as float bit patterns, so signedOf recovers the integers, while w[4] is
    // already the stop distance. Nothing is assigned unless ten were read.
    float w[10];
    if (readFloatBits(w, 10, rest) != 10)
        return true;
    const int32_t turn = FloatBits::signedOf(w[1]);
    flight.braking = FloatBits::signedOf(w[0]) != 0;
    // Kept to the turns avoidObstacles can choose, -179 to 179.
    flight.avoidTurn = turn < -179 ? -179 : (turn > 179 ? 179 : turn);
    flight.inRange = FloatBits::signedOf(w[2]) != 0;
    flight.avoidanceEnabled = FloatBits::signedOf(w[3]) != 0;
    flight.stopDistance = w[4];
    flight.stopRaisedByPrediction = FloatBits::signedOf(w[5]) != 0;
    flight.holdPositionFlag = FloatBits::signedOf(w[6]) != 0;
    flight.steeringDisabled = FloatBits::signedOf(w[7]) != 0;
    flight.noRangeBraking = FloatBits::signedOf(w[8]) != 0;
    flight.dockingFacing = FloatBits::signedOf(w[9]) != 0;
    return true;
}
