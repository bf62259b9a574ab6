#include "foundation/collision/MOcTree.h"

#include "foundation/collision/MCollisionEnv.h"
#include "foundation/collision/MOcTreeNode.h"
#include "foundation/collision/MSphere.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using MMath::MVector3;

namespace MCore {
namespace MCollision {

uint32_t MOcTree::m_freeID = 0;
unsigned MOcTree::m_lastTreeID = 0;

namespace {
const float FAR_AWAY = 1000000.0f;
const int64_t NO_KEY = -1;
const int64_t ALL_KEYS = INT64_MAX;
// Columns of a leaf's index are about this wide.
const float CELL_SIZE = 256.0f;
// A skin is indexed under its bounds grown by this much (plus a part of its
// size), so that small moves between entries leave the index alone.
const float LOOSE = 16.0f;
const float SQRT3 = 1.7320508f;

// lo x, lo z, hi x, hi z of everything a test of the skin looks at (its
// bounding sphere, box and ellipsoid), then the same of its sphere alone.
typedef float Bounds8[8];

void setEverywhere(float* b) {
    const float inf = std::numeric_limits<float>::infinity();
    b[0] = b[1] = -inf;
    b[2] = b[3] = inf;
}

// Not a number anywhere: everywhere.
void skinBounds(const MCollisionSkin* s, Bounds8 b, float& boxRadius) {
    const float inf = std::numeric_limits<float>::infinity();
    b[0] = b[1] = inf;
    b[2] = b[3] = -inf;
    bool bad = false;
    auto add = [&](const MVector3& c, float r) {
        bad = bad || std::isnan(c.x) || std::isnan(c.z) || std::isnan(r);
        b[0] = std::min(b[0], c.x - r);
        b[1] = std::min(b[1], c.z - r);
        b[2] = std::max(b[2], c.x + r);
        b[3] = std::max(b[3], c.z + r);
    };
    boxRadius = 0;
    if (const MSphere* sp = s->Sphere())
        add(sp->GetPosition(), std::fabs(sp->GetRadius()));
    std::memcpy(b + 4, b, sizeof(float) * 4);
    if (bad)
        setEverywhere(b + 4);
    if (const MBox* bx = s->BBox()) {
        boxRadius = bx->GetExtents().Length();
        // The box's centre lies within its offset's length of its position.
        add(bx->GetPosition(), bx->GetCenter().Length() + boxRadius);
    }
    if (const MEllipsoid* el = s->Ellipsoid())
        add(el->GetPosition(), el->GetRadius().GetAbs().Length());
    if (bad || std::isnan(boxRadius)) {
        setEverywhere(b);
        boxRadius = 0;
    }
}

bool inside(const Bounds8 tight, const Bounds8 loose) {
    for (int i = 0; i < 8; i += 4)
        if (!(tight[i] >= loose[i] && tight[i + 1] >= loose[i + 1] && tight[i + 2] <= loose[i + 2] &&
              tight[i + 3] <= loose[i + 3]))
            return false;
    return true;
}

void loosen(const Bounds8 tight, Bounds8 loose) {
    const float grow = LOOSE + 0.05f * std::max(tight[2] - tight[0], tight[3] - tight[1]);
    for (int i = 0; i < 8; i += 4)
        for (int a = 0; a < 2; ++a) {
            loose[i + a] = tight[i + a] - grow;
            loose[i + a + 2] = tight[i + a + 2] + grow;
        }
}

MOcTreeSkins::Bounds asBounds(const float b[8]) {
    MOcTreeSkins::Bounds r;
    for (int a = 0; a < 2; ++a) {
        r.lo[a] = b[a];
        r.hi[a] = b[a + 2];
        r.sphereLo[a] = b[a + 4];
        r.sphereHi[a] = b[a + 6];
    }
    return r;
}
} // namespace

// One walk over the tree; lives on the stack, so a query allocates nothing.
struct MOcTree::Query {
    enum Kind { OVERLAP, SEGMENT, RAY, ELLIPSOID_SEGMENT, CLOSEST_SEGMENT, CLOSEST_RAY, CLOSEST_DS };
    // Which skins of a leaf are worth a test: those whose bounds meet a
    // rectangle, those of the columns a line crosses, or every one.
    enum Shape { RECT, LINE, ALL };
    Kind kind;
    unsigned stamp;
    unsigned mask;
    const MVolume* volume = nullptr;
    const MSegment* seg = nullptr;
    const MRay* ray = nullptr;
    OverlapCallback overlap = nullptr;
    IntersectCallback intersect = nullptr;
    void* user = nullptr;
    MVector3* hit = nullptr;
    float* dist = nullptr;
    float g = 1;
    MSmartPtr<MCollisionSkin> result;

    Shape shape = ALL;
    float area[4] = {0, 0, 0, 0};                      // RECT: lo x, lo z, hi x, hi z
    float origin[2] = {0, 0}, dir[2] = {0, 0}, t1 = 0; // LINE, from t = 0
    // A sphere's overlap query tests the tree's cells without frame changes.
    bool sphereCells = false;
    // The overlap test looks at the skins' bounding spheres alone.
    bool sphereOnly = false;
    MVector3 centre;
    float radius = 0;
    // A sphere's overlap query: the probe, tested against the skins'
    // bounding spheres directly.
    const MSphere* probe = nullptr;
    Scratch* scratch = nullptr;
    size_t settled = 0;
    MOcTreeNode* leaf = nullptr; // the leaf being walked by its index
    int64_t currentKey = NO_KEY, settledKey = NO_KEY;

    Query(Kind k, unsigned s, unsigned m) : kind(k), stamp(s), mask(m) {}

    // The shape of the query as it is now (a callback may move the volume).
    void FindShape(float boxRadius) {
        shape = ALL;
        sphereCells = false;
        sphereOnly = false;
        probe = nullptr;
        switch (kind) {
        case OVERLAP: {
            float r;
            MVector3 c;
            switch (volume->GetType()) {
            case MBV_SPHERE: {
                // Sphere against the skins' bounding spheres.
                const MSphere* s = static_cast<const MSphere*>(volume);
                c = s->GetPosition();
                r = std::fabs(s->GetRadius());
                centre = c;
                radius = s->GetRadius();
                sphereCells = std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z);
                sphereOnly = true;
                probe = s;
                break;
            }
            case MBV_BOX: {
                // Box against the skins' boxes, by separating axes with a
                // unit of slack: centres farther apart than sqrt(3) times
                // the radii and the slack are always separated.
                const MBox* b = static_cast<const MBox*>(volume);
                c = b->GetPosition() + b->GetOrientation().Xform(b->GetCenter());
                r = SQRT3 * (b->GetExtents().Length() + 1.01f) + (SQRT3 - 1) * boxRadius;
                break;
            }
            case MBV_SKIN: {
                // Its box against the skins' bounding spheres.
                const MBox* b = static_cast<const MCollisionSkin*>(volume)->BBox();
                if (!b)
                    return;
                c = b->GetPosition() + b->GetOrientation().Xform(b->GetCenter());
                r = b->GetExtents().Length();
                sphereOnly = true;
                break;
            }
            default:
                return;
            }
            shape = RECT;
            area[0] = c.x - r;
            area[1] = c.z - r;
            area[2] = c.x + r;
            area[3] = c.z + r;
            return;
        }
        case SEGMENT:
        case ELLIPSOID_SEGMENT:
        case CLOSEST_SEGMENT:
            shape = LINE;
            origin[0] = seg->start.x;
            origin[1] = seg->start.z;
            dir[0] = seg->end.x - seg->start.x;
            dir[1] = seg->end.z - seg->start.z;
            t1 = 1;
            return;
        case RAY:
        case CLOSEST_RAY: {
            // The sphere test takes the direction to be of unit length.
            const float len = ray->direction.LengthSqr();
            if (!(std::fabs(len - 1.0f) < 1e-3f) || std::isnan(ray->origin.x) || std::isnan(ray->origin.z))
                return;
            shape = LINE;
            origin[0] = ray->origin.x;
            origin[1] = ray->origin.z;
            dir[0] = ray->direction.x;
            dir[1] = ray->direction.z;
            t1 = std::numeric_limits<float>::infinity();
            return;
        }
        case CLOSEST_DS:
            // Skins grow with their distance for the test: every skin.
            return;
        }
    }

    // Finds the shape again; whether it changed.
    bool Reshape(float boxRadius) {
        // A probe at the same place and of the same size has the same shape.
        if (probe && std::memcmp(&centre, &probe->GetPosition(), sizeof centre) == 0) {
            const float r = probe->GetRadius();
            if (std::memcmp(&radius, &r, sizeof r) == 0)
                return false;
        }
        const Shape oldShape = shape;
        float old[7];
        std::memcpy(old, area, sizeof(area));
        std::memcpy(old + 4, origin, sizeof(origin));
        old[6] = dir[0];
        const float oldDir1 = dir[1];
        FindShape(boxRadius);
        return shape != oldShape || std::memcmp(old, area, sizeof(area)) != 0 ||
               std::memcmp(old + 4, origin, sizeof(origin)) != 0 || old[6] != dir[0] || oldDir1 != dir[1];
    }

    bool cellMet(const MOcTreeNode& node) const {
        const MBox& box = *node.box;
        switch (kind) {
        case OVERLAP:
            if (sphereCells && (node.aligned || (!node.parent && box.IsAligned())))
                return MBox::AlignedSphereOverlap(centre, radius, box.GetMin(), box.GetMax()) != 0;
            return box.Overlap(volume) != 0;
        case SEGMENT:
        case ELLIPSOID_SEGMENT:
        case RAY: {
            MVector3 h;
            float d = FAR_AWAY;
            return kind == RAY ? box.Intersect(*ray, h, d) != 0 : box.Intersect(*seg, h, d) != 0;
        }
        default: {
            MVector3 h = *hit;
            float d = *dist;
            return kind == CLOSEST_SEGMENT ? box.Intersect(*seg, h, d) != 0 : box.Intersect(*ray, h, d) != 0;
        }
        }
    }

    int overlapTest(const MCollisionSkin* skin) const {
        if (probe) {
            // MSphere::Overlap against the skin's sphere, without its calls.
            const MSphere* s = skin->Sphere();
            return s ? MSphere::SpheresOverlap(*probe, *s) : 0;
        }
        // The common volumes by their own (final) tests.
        switch (volume->GetType()) {
        case MBV_SPHERE:
            return static_cast<const MSphere*>(volume)->Overlap(skin);
        case MBV_BOX:
            return static_cast<const MBox*>(volume)->Overlap(skin);
        case MBV_SKIN:
            return static_cast<const MCollisionSkin*>(volume)->Overlap(skin);
        default:
            return volume->Overlap(skin);
        }
    }

    // Whether a callback ran. A callback gets its own count of the skin,
    // so that removing it there does not free it under the walk.
    bool test(MCollisionSkin* skin, bool& quiet) {
        switch (kind) {
        case OVERLAP:
            if (!overlapTest(skin))
                return false;
            overlap(MSmartPtr<MCollisionSkin>(skin), user);
            return true;
        case SEGMENT:
        case RAY:
        case ELLIPSOID_SEGMENT: {
            MVector3 h;
            float d = FAR_AWAY;
            bool met;
            if (kind == RAY)
                met = skin->Intersect(*ray, h, d) != 0;
            else if (kind == SEGMENT)
                met = skin->Intersect(*seg, h, d) != 0;
            else
                met = skin->Ellipsoid() && skin->Ellipsoid()->Intersect(*seg, h, d) != 0;
            if (met)
                intersect(MSmartPtr<MCollisionSkin>(skin), h, d, user);
            return met;
        }
        case CLOSEST_SEGMENT:
            if (skin->Intersect(*seg, *hit, *dist))
                result = skin;
            return false;
        case CLOSEST_RAY:
            if (skin->Intersect(*ray, *hit, *dist))
                result = skin;
            return false;
        case CLOSEST_DS: {
            if (!(g > 0)) {
                if (skin->Intersect(*ray, *hit, *dist))
                    result = skin;
                return false;
            }
            const float r = skin->Sphere() ? skin->Sphere()->GetRadius() : 0.0f;
            const float e = std::max(ray->origin.Distance(skin->GetPosition()) - r, g);
            // The enlarged skin is not indexed: it is put back before
            // anything else can look.
            quiet = true;
            skin->KeepScaleState();
            skin->SetScale(skin->GetScale() * (e / g));
            const bool met = skin->Intersect(*ray, *hit, *dist) != 0;
            // Back bit for bit: picking on one machine must not move the
            // shared simulation state.
            skin->RestoreScaleState();
            quiet = false;
            if (met)
                result = skin;
            return false;
        }
        }
        return false;
    }
};

MOcTree::MOcTree(MSmartPtr<MBox> b, unsigned d)
    : root(nullptr), bounds(b), depth(std::min(d, 3u)), stamp(0), touchMark(0), gatherMark(0), version(0),
      maxBoxRadius(0), quiet(false), settled(nullptr), settledVersion(0) {
    root = new MOcTreeNode(bounds, this, nullptr);
    root->AddChildren(depth);
    ListLeaves(root);
    ListLeafGrid();
    touched.assign(leaves.size(), 0);
    scratch.emplace_back(new Scratch);
    scratch[0]->walked.reserve(leaves.size());
    active.reserve(8);
    id = ++m_lastTreeID;
}

MOcTree::~MOcTree() {
    DropRoot();
    bounds.reset();
}

void MOcTree::ListLeaves(MOcTreeNode* node) {
    if (!node->IsLeaf()) {
        for (MOcTreeNode* c : node->children)
            if (c)
                ListLeaves(c);
        return;
    }
    node->leafIndex = (unsigned)leaves.size();
    leaves.push_back(node);
    if (node->box)
        node->skins.Init(node->box->GetMin().x, node->box->GetMin().z, node->box->GetMax().x,
                         node->box->GetMax().z, CELL_SIZE);
    else
        node->skins.Init(0, 0, 0, 0, CELL_SIZE);
}

void MOcTree::ListLeafGrid() {
    leafGrid.clear();
    if (leaves.size() < 2)
        return;
    std::vector<float> lo[2];
    float hi[2] = {-FAR_AWAY, -FAR_AWAY};
    for (const MOcTreeNode* leaf : leaves) {
        // Every cell below the root is aligned, or there is no grid.
        for (const MOcTreeNode* n = leaf; n->parent; n = n->parent)
            if (!n->aligned)
                return;
        for (int a = 0; a < 2; ++a) {
            lo[a].push_back(leaf->lo[2 * a]);
            hi[a] = std::max(hi[a], leaf->hi[2 * a]);
        }
    }
    for (int a = 0; a < 2; ++a) {
        std::sort(lo[a].begin(), lo[a].end());
        lo[a].erase(std::unique(lo[a].begin(), lo[a].end()), lo[a].end());
        gridColumns[a] = (int)lo[a].size();
        gridLo[a] = lo[a][0];
        const float extent = hi[a] - gridLo[a];
        if (!(extent > 0))
            return;
        gridInverse[a] = (float)gridColumns[a] / extent;
    }
    if ((size_t)gridColumns[0] * (size_t)gridColumns[1] != leaves.size())
        return;
    std::vector<MOcTreeNode*> grid(leaves.size(), nullptr);
    for (MOcTreeNode* leaf : leaves) {
        size_t at[2];
        for (int a = 0; a < 2; ++a)
            at[a] = (size_t)(std::lower_bound(lo[a].begin(), lo[a].end(), leaf->lo[2 * a]) - lo[a].begin());
        MOcTreeNode*& cell = grid[at[1] * (size_t)gridColumns[0] + at[0]];
        if (cell)
            return;
        cell = leaf;
    }
    leafGrid.swap(grid);
}

MOcTreeNode* MOcTree::LeafAt(float x, float z) const {
    if (leafGrid.empty())
        return nullptr;
    const float v[2] = {(x - gridLo[0]) * gridInverse[0], (z - gridLo[1]) * gridInverse[1]};
    int at[2];
    for (int a = 0; a < 2; ++a) {
        // Outside, or not a number: the border column (WellInside says no).
        at[a] = v[a] >= 1.0f ? (v[a] < (float)(gridColumns[a] - 1) ? (int)v[a] : gridColumns[a] - 1) : 0;
    }
    return leafGrid[(size_t)at[1] * (size_t)gridColumns[0] + (size_t)at[0]];
}

void MOcTree::DropRoot() {
    ++detailChanges;
    // The skins forget the leaves before the leaves go.
    for (MOcTreeNode* leaf : leaves)
        for (const MOcTreeSkins::Ordered& o : leaf->skins.InKeyOrder()) {
            std::vector<MCollisionSkin::OcTreeEntry>& entries =
                leaf->skins.GetSlot(o.second).skin->ocTreeEntries;
            for (size_t i = entries.size(); i-- > 0;)
                if (entries[i].tree == this && entries[i].leaf == leaf->leafIndex) {
                    entries[i] = entries.back();
                    entries.pop_back();
                }
        }
    leaves.clear();
    leafGrid.clear();
    ++version;
    delete root;
    root = nullptr;
}

void MOcTree::Drop(MCollisionSkin* skin, size_t i) {
    std::vector<MCollisionSkin::OcTreeEntry>& entries = skin->ocTreeEntries;
    const MCollisionSkin::OcTreeEntry e = entries[i];
    entries[i] = entries.back();
    entries.pop_back();
    // Last: this may give back the leaf's count of the skin.
    leaves[e.leaf]->skins.Erase(e.slot);
    ++version;
}

void MOcTree::EnterLeaf(MOcTreeNode* leaf, const MSmartPtr<MCollisionSkin>& skin) {
    const unsigned index = leaf->leafIndex;
    touched[index] = touchMark;
    for (const MCollisionSkin::OcTreeEntry& e : skin->ocTreeEntries)
        if (e.tree == this && e.leaf == index)
            return;
    // Another skin under the same key gives its place up.
    const int other = leaf->skins.Find(skin->GetKey());
    if (other >= 0) {
        MSmartPtr<MCollisionSkin> held = leaf->skins.GetSlot((uint32_t)other).skin;
        std::vector<MCollisionSkin::OcTreeEntry>& entries = held->ocTreeEntries;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].tree == this && entries[i].leaf == index) {
                Drop(held.get(), i);
                break;
            }
    }
    MCollisionSkin::OcTreeEntry e;
    e.tree = this;
    e.leaf = index;
    e.slot = leaf->skins.Insert(skin, asBounds(entering));
    std::memcpy(e.bounds, entering, sizeof(e.bounds));
    skin->ocTreeEntries.push_back(e);
    ++version;
    // Room for a whole leaf, so that queries need not grow their lists.
    std::vector<MOcTreeSkins::Ordered>& c = scratch[0]->candidates;
    if (c.capacity() < leaf->skins.size())
        c.reserve(2 * leaf->skins.size());
}

void MOcTree::Reindex(MCollisionSkin* skin) {
    Bounds8 tight;
    float boxRadius;
    skinBounds(skin, tight, boxRadius);
    maxBoxRadius = std::max(maxBoxRadius, boxRadius);
    const MCollisionSkin::OcTreeEntry* first = nullptr;
    for (const MCollisionSkin::OcTreeEntry& e : skin->ocTreeEntries)
        if (e.tree == this) {
            first = &e;
            break;
        }
    settled = nullptr;
    if (first && inside(tight, first->bounds)) {
        std::memcpy(entering, first->bounds, sizeof(entering));
        settled = skin;
        settledVersion = version;
        return;
    }
    loosen(tight, entering);
    if (!first)
        return;
    BeforeChange();
    const MOcTreeSkins::Bounds b = asBounds(entering);
    for (MCollisionSkin::OcTreeEntry& e : skin->ocTreeEntries)
        if (e.tree == this) {
            std::memcpy(e.bounds, entering, sizeof(e.bounds));
            leaves[e.leaf]->skins.Move(e.slot, b);
        }
    ++version;
    if (inside(tight, entering)) {
        settled = skin;
        settledVersion = version;
    }
}

void MOcTree::SkinReshaped(MCollisionSkin* skin) {
    std::vector<MCollisionSkin::OcTreeEntry>& entries = skin->ocTreeEntries;
    for (size_t i = 0; i < entries.size(); ++i) {
        MOcTree* tree = entries[i].tree;
        bool seen = false;
        for (size_t j = 0; j < i && !seen; ++j)
            seen = entries[j].tree == tree;
        if (seen)
            continue;
        if (skin->GetCSType() == CS_DETAIL)
            ++tree->detailChanges;
        if (tree->quiet)
            tree->settled = nullptr;
        else
            tree->Reindex(skin);
    }
}

bool MOcTree::WellInside(const MOcTreeNode& cell, const MVector3& c, float r) {
    // By more than rounding: every cell on the way down to this one touches
    // the sphere, no other leaf does (nor does a sphere that is not a number
    // pass).
    const float reach = r + 0.0001f * r;
    for (int a = 0; a < 3; ++a)
        if (!(c[a] - reach > cell.innerLo[a] && c[a] + reach < cell.innerHi[a]))
            return false;
    return true;
}

bool MOcTree::KeepsItsLeaves(const MCollisionSkin* skin) const {
    const MOcTreeNode* held[4];
    size_t n = 0;
    for (const MCollisionSkin::OcTreeEntry& e : skin->ocTreeEntries)
        if (e.tree == this) {
            if (n == 4)
                return false;
            held[n++] = leaves[e.leaf];
        }
    const MSphere* sphere = skin->Sphere();
    if (n == 0 || !sphere || !(root->aligned || root->box->IsAligned()))
        return false;
    const MVector3 c = sphere->GetPosition();
    const float r = std::fabs(sphere->GetRadius());
    if (n == 1 && held[0]->aligned)
        return WellInside(*held[0], c, r);
    // The leaves held must tile a rectangle (they never overlap). A leaf
    // that is not aligned is the root alone.
    const auto corners = [](const MOcTreeNode* leaf, const MVector3*& lo, const MVector3*& hi) {
        lo = leaf->aligned ? &leaf->lo : &leaf->box->GetMin();
        hi = leaf->aligned ? &leaf->hi : &leaf->box->GetMax();
    };
    const MVector3 *first0, *first1;
    corners(held[0], first0, first1);
    MVector3 mn = *first0, mx = *first1;
    double area = 0;
    for (size_t i = 0; i < n; ++i) {
        const MOcTreeNode* leaf = held[i];
        if (!leaf->aligned && leaf != root)
            return false;
        if (n == 1)
            break;
        const MVector3 *lp, *hp;
        corners(leaf, lp, hp);
        const MVector3& lo = *lp;
        const MVector3& hi = *hp;
        for (int a = 0; a < 3; ++a) {
            mn[a] = std::min(mn[a], lo[a]);
            mx[a] = std::max(mx[a], hi[a]);
        }
        area += ((double)hi.x - lo.x) * ((double)hi.z - lo.z);
    }
    if (n > 1) {
        const double whole = ((double)mx.x - mn.x) * ((double)mx.z - mn.z);
        if (!(std::fabs(whole - area) <= 1e-4 * whole))
            return false;
    }
    // Well inside the rectangle, by more than rounding: no other leaf
    // touches the sphere (nor does a sphere that is not a number pass).
    for (int a = 0; a < 3; ++a) {
        const float slack = CellSlack(mn[a], mx[a]) + 0.0001f * r;
        if (!(c[a] - r > mn[a] + slack && c[a] + r < mx[a] - slack))
            return false;
    }
    if (n == 1)
        return true;
    // And each leaf held touches it by more than rounding (every cell on
    // the way down holds the leaf, so it touches it too). A centre inside
    // the cell touches it exactly.
    for (size_t i = 0; i < n; ++i) {
        const MVector3 *lp, *hp;
        corners(held[i], lp, hp);
        const MVector3& lo = *lp;
        const MVector3& hi = *hp;
        double s = 0;
        float slack = 0.0001f * r;
        for (int a = 0; a < 3; ++a) {
            const double d = c[a] < lo[a] ? (double)lo[a] - c[a] : c[a] > hi[a] ? (double)c[a] - hi[a] : 0.0;
            s += d * d;
            slack += CellSlack(lo[a], hi[a]);
        }
        if (s > 0 && !(std::sqrt(s) + slack < r))
            return false;
    }
    return true;
}

void MOcTree::AddBody(MSmartPtr<MCollisionSkin> skin) {
    Enter(skin, false);
}

void MOcTree::AddUpdatedBody(const MSmartPtr<MCollisionSkin>& skin) {
    Enter(skin, true);
}

void MOcTree::Enter(const MSmartPtr<MCollisionSkin>& skin, bool reindexed) {
    ++stamp;
    if (!root || !skin)
        return;
    if (skin->GetCSType() == CS_DETAIL)
        ++detailChanges;
    BeforeChange();
    if (!(reindexed && settled == skin.get() && settledVersion == version))
        Reindex(skin.get());
    settled = nullptr;
    if (!KeepsItsLeaves(skin.get())) {
        ++touchMark;
        root->AddBody(skin);
        // Out of the leaves it no longer touches.
        std::vector<MCollisionSkin::OcTreeEntry>& entries = skin->ocTreeEntries;
        for (size_t i = entries.size(); i-- > 0;)
            if (entries[i].tree == this && touched[entries[i].leaf] != touchMark)
                Drop(skin.get(), i);
    }
    // A skin coming from outside this tree may carry the query stamp of an
    // earlier tree; this insertion's own stamp is one no later query of this
    // tree can have. A skin of this tree keeps its stamp, so that a query
    // whose callback enters it again does not test it a second time.
    if (skin->treeID != id)
        skin->queryStamp = stamp;
    skin->lastPosition = skin->GetPosition();
    skin->treeID = id;
    skin->insertTick = MCollisionEnv::tickCount();
}

void MOcTree::RemoveBody(MSmartPtr<MCollisionSkin> skin) {
    ++stamp;
    if (!skin || skin->treeID != id)
        return;
    if (skin->GetCSType() == CS_DETAIL)
        ++detailChanges;
    if (root) {
        BeforeChange();
        std::vector<MCollisionSkin::OcTreeEntry>& entries = skin->ocTreeEntries;
        for (size_t i = entries.size(); i-- > 0;)
            if (entries[i].tree == this)
                Drop(skin.get(), i);
    }
    skin->treeID = 0;
}

void MOcTree::StampRange(MOcTreeNode* leaf, int64_t after, int64_t upTo, const Query& q) {
    const std::vector<MOcTreeSkins::Ordered>& order = leaf->skins.InKeyOrder();
    auto it =
        std::upper_bound(order.begin(), order.end(), after,
                         [](int64_t k, const MOcTreeSkins::Ordered& o) { return k < (int64_t)o.first; });
    for (; it != order.end() && (int64_t)it->first <= upTo; ++it) {
        MCollisionSkin* skin = leaf->skins.GetSlot(it->second).skin.get();
        if (skin->GetCSType() & q.mask)
            skin->queryStamp = q.stamp;
    }
}

void MOcTree::Settle(Query& q) {
    std::vector<Walked>& walked = q.scratch->walked;
    for (; q.settled < walked.size(); ++q.settled)
        StampRange(leaves[walked[q.settled].leaf], walked[q.settled].settledUpTo, ALL_KEYS, q);
    if (q.leaf && q.currentKey > q.settledKey) {
        StampRange(q.leaf, q.settledKey, q.currentKey, q);
        q.settledKey = q.currentKey;
    }
}

void MOcTree::BeforeChange() {
    // Outer queries first: their stamps came first.
    for (Query* q : active)
        Settle(*q);
}

void MOcTree::Gather(MOcTreeNode* leaf, Query& q, int64_t after) {
    std::vector<MOcTreeSkins::Ordered>& out = q.scratch->candidates;
    out.clear();
    if (q.shape == Query::RECT) {
        MOcTreeSkins::Bounds r;
        r.lo[0] = q.area[0];
        r.lo[1] = q.area[1];
        r.hi[0] = q.area[2];
        r.hi[1] = q.area[3];
        leaf->skins.GatherRect(r, q.sphereOnly, after, out, q.mask);
    } else {
        leaf->skins.GatherLine(q.origin, q.dir, 0.0f, q.t1, after, ++gatherMark, out, q.mask);
    }
}

void MOcTree::WalkLeaf(MOcTreeNode* leaf, Query& q) {
    q.leaf = leaf;
    q.currentKey = q.settledKey = NO_KEY;
    Gather(leaf, q, NO_KEY);
    std::vector<MOcTreeSkins::Ordered>& candidates = q.scratch->candidates;
    // The skins are far apart in memory: ask for them all before the first
    // is looked at, and for each one's sphere a few skins ahead.
    for (const MOcTreeSkins::Ordered& c : candidates)
        __builtin_prefetch(leaf->skins.GetSlot(c.second).skin.get());
    const size_t AHEAD = 3;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (i + AHEAD < candidates.size())
            __builtin_prefetch(leaf->skins.GetSlot(candidates[i + AHEAD].second).skin->Sphere());
        const uint32_t key = candidates[i].first;
        MCollisionSkin* skin = leaf->skins.GetSlot(candidates[i].second).skin.get();
        q.currentKey = key;
        if (!(skin->GetCSType() & q.mask) || skin->queryStamp == q.stamp)
            continue;
        skin->queryStamp = q.stamp;
        const uint64_t before = version;
        bool calledBack;
        if (q.probe) {
            // A sphere's overlap query, the common case, without the switch.
            if (!q.overlapTest(skin))
                continue;
            q.overlap(MSmartPtr<MCollisionSkin>(skin), q.user);
            calledBack = true;
        } else {
            calledBack = q.test(skin, quiet);
        }
        // A callback changed the index or moved the query's shape: the rest
        // of the leaf is gathered again, from the next key on.
        const bool moved = calledBack && q.Reshape(maxBoxRadius);
        if (version == before && !moved)
            continue;
        if (q.shape == Query::ALL) {
            Settle(q);
            q.leaf = nullptr;
            ScanLeaf(leaf, q, key);
            return;
        }
        Gather(leaf, q, key);
        i = (size_t)-1;
    }
    q.scratch->walked.push_back(Walked{leaf->leafIndex, q.settledKey});
    q.leaf = nullptr;
}
void MOcTree::ScanLeaf(MOcTreeNode* leaf, Query& q, int64_t after) {
    // By key, stepping on from the last key seen, so that a callback that
    // enters or removes skins does not upset the walk.
    for (;;) {
        const std::vector<MOcTreeSkins::Ordered>& order = leaf->skins.InKeyOrder();
        auto it =
            std::upper_bound(order.begin(), order.end(), after,
                             [](int64_t k, const MOcTreeSkins::Ordered& o) { return k < (int64_t)o.first; });
        if (it == order.end())
            return;
        after = it->first;
        MCollisionSkin* skin = leaf->skins.GetSlot(it->second).skin.get();
        if ((skin->GetCSType() & q.mask) && skin->queryStamp != q.stamp) {
            skin->queryStamp = q.stamp;
            q.test(skin, quiet);
        }
    }
}

bool MOcTree::WalkWithin(Query& q, MOcTreeNode** pending, size_t& top) {
    if (!(root->aligned || root->box->IsAligned()))
        return false;
    const MVector3 c = q.centre;
    const float r = std::fabs(q.radius);
    // The cells on the way down to a leaf that may hold the centre: the
    // grid's leaf, or in child order the first whose upper corner is not
    // below it (the leaf is checked, so a wrong guess only costs the whole
    // walk).
    MOcTreeNode* path[4];
    size_t levels = 0;
    MOcTreeNode* leaf = LeafAt(c.x, c.z);
    if (leaf) {
        if (!WellInside(*leaf, c, r))
            return false;
    } else {
        path[levels++] = root;
        while (path[levels - 1]->children[0]) {
            const MOcTreeNode* node = path[levels - 1];
            MOcTreeNode* next = nullptr;
            for (size_t i = 0; i < 8 && node->children[i] && !next; ++i)
                if (c.x <= node->children[i]->hi.x && c.z <= node->children[i]->hi.z)
                    next = node->children[i];
            if (!next || !next->aligned || levels == 4)
                return false;
            path[levels++] = next;
        }
        leaf = path[levels - 1];
        if (levels == 1 || !WellInside(*leaf, c, r))
            return false;
    }
    for (MOcTreeNode* n = leaf; n; n = n->parent)
        n->stamp = q.stamp;
    const float radius = q.radius;
    WalkLeaf(leaf, q);
    // A callback moved the sphere: the cells after these on the way down
    // are tested as the whole walk would test them now.
    if (q.sphereCells && std::memcmp(&c, &q.centre, sizeof c) == 0 &&
        std::memcmp(&radius, &q.radius, sizeof radius) == 0)
        return true;
    PushLaterSiblings(leaf, pending, top);
    return true;
}

void MOcTree::PushLaterSiblings(MOcTreeNode* leaf, MOcTreeNode** pending, size_t& top) {
    MOcTreeNode* path[4];
    size_t levels = 0;
    for (MOcTreeNode* n = leaf; n && levels < 4; n = n->parent)
        path[levels++] = n;
    std::reverse(path, path + levels);
    for (size_t level = 1; level < levels; ++level) {
        MOcTreeNode* const* siblings = path[level - 1]->children;
        size_t n = 0;
        while (n < 8 && siblings[n])
            ++n;
        while (n-- > 0 && siblings[n] != path[level])
            pending[top++] = siblings[n];
    }
}

bool MOcTree::WalkAcross(Query& q, MOcTreeNode** pending, size_t& top) {
    if (leafGrid.empty() || !(root->aligned || root->box->IsAligned()))
        return false;
    const MVector3 c = q.centre;
    const float radius = q.radius;
    // More than the sphere by a unit: a leaf left out is far from meeting it.
    const float reach = std::fabs(radius) * 1.001f + 1.0f;
    if (!(reach < FAR_AWAY))
        return false;
    int from[2], to[2];
    for (int a = 0; a < 2; ++a) {
        const float v = a == 0 ? c.x : c.z;
        const float lo = (v - reach - gridLo[a]) * gridInverse[a];
        const float hi = (v + reach - gridLo[a]) * gridInverse[a];
        const float last = (float)(gridColumns[a] - 1);
        from[a] = lo >= 1.0f ? (lo < last ? (int)lo : gridColumns[a] - 1) : 0;
        to[a] = hi >= 1.0f ? (hi < last ? (int)hi : gridColumns[a] - 1) : 0;
    }
    // The walk reaches a leaf when the root's test and the tests of every
    // cell on the way down pass (each as the walk tests it), and takes the
    // leaves in their list's order.
    const MBox& box = *root->box;
    root->stamp = q.stamp;
    if (!MBox::AlignedSphereOverlap(c, radius, box.GetMin(), box.GetMax()))
        return true;
    MOcTreeNode* near[64];
    size_t n = 0;
    for (int z = from[1]; z <= to[1]; ++z)
        for (int x = from[0]; x <= to[0]; ++x) {
            MOcTreeNode* leaf = leafGrid[(size_t)z * (size_t)gridColumns[0] + (size_t)x];
            size_t i = n++;
            for (; i > 0 && near[i - 1]->leafIndex > leaf->leafIndex; --i)
                near[i] = near[i - 1];
            near[i] = leaf;
        }
    for (size_t i = 0; i < n; ++i) {
        MOcTreeNode* leaf = near[i];
        bool reached = MBox::AlignedSphereOverlap(c, radius, leaf->lo, leaf->hi) != 0;
        for (const MOcTreeNode* up = leaf->parent; reached && up != root; up = up->parent)
            reached = MBox::AlignedSphereOverlap(c, radius, up->lo, up->hi) != 0;
        if (!reached)
            continue;
        for (MOcTreeNode* up = leaf; up; up = up->parent)
            up->stamp = q.stamp;
        WalkLeaf(leaf, q);
        if (!root)
            return true;
        // A callback moved the sphere: the whole walk goes on from here.
        if (!(q.sphereCells && std::memcmp(&c, &q.centre, sizeof c) == 0 &&
              std::memcmp(&radius, &q.radius, sizeof radius) == 0)) {
            PushLaterSiblings(leaf, pending, top);
            return true;
        }
    }
    return true;
}

void MOcTree::Walk(MOcTreeNode* start, Query& q) {
    // Depth first in child order, by a stack: children are pushed last
    // first, and each node is looked at when it comes off, as a recursive
    // walk would look at it when called.
    MOcTreeNode* pending[8 * 4 + 1];
    size_t top = 0;
    // A sphere well inside one leaf meets no other: that leaf alone; else
    // the leaves of the grid near it.
    if (!(start == root && q.sphereCells && (WalkWithin(q, pending, top) || WalkAcross(q, pending, top))))
        pending[top++] = start;
    while (top > 0) {
        MOcTreeNode* node = pending[--top];
        if (node->stamp == q.stamp)
            continue;
        node->stamp = q.stamp;
        // A sphere against the tree's own cells, the common case, directly.
        const bool met = q.sphereCells && node->aligned
                             ? MBox::AlignedSphereOverlap(q.centre, q.radius, node->lo, node->hi) != 0
                             : node->box && q.cellMet(*node);
        if (!met)
            continue;
        // Children fill the first places.
        size_t n = 0;
        while (n < 8 && node->children[n])
            ++n;
        if (n > 0) {
            while (n-- > 0)
                pending[top++] = node->children[n];
            continue;
        }
        if (q.shape == Query::ALL)
            ScanLeaf(node, q, NO_KEY);
        else
            WalkLeaf(node, q);
    }
}

void MOcTree::Run(Query& q) {
    // A query from a callback: the running ones settle their stamps first,
    // and this one settles its own before the outer one goes on.
    BeforeChange();
    const size_t level = active.size();
    if (scratch.size() <= level)
        scratch.emplace_back(new Scratch);
    q.scratch = scratch[level].get();
    q.scratch->walked.clear();
    q.FindShape(maxBoxRadius);
    active.push_back(&q);
    Walk(root, q);
    if (level > 0)
        Settle(q);
    active.pop_back();
}

const MOcTreeSkins& MOcTree::LeafSkins(const MOcTreeNode* leaf) {
    return leaf->skins;
}

unsigned MOcTree::LeafIndex(const MOcTreeNode* leaf) {
    return leaf->leafIndex;
}

bool MOcTree::LeavesReached(const MSphere& probe, uint64_t& reached) const {
    reached = 0;
    if (!root || leaves.size() > 64)
        return false;
    // The walk's own tests of the cells (Walk and Query::cellMet), from the
    // root down through the cells met.
    const MVector3 c = probe.GetPosition();
    const float r = probe.GetRadius();
    const bool finite = std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z);
    const MOcTreeNode* pending[8 * 4 + 1];
    size_t top = 0;
    pending[top++] = root;
    while (top > 0) {
        const MOcTreeNode* node = pending[--top];
        bool met;
        if (finite && node->aligned)
            met = MBox::AlignedSphereOverlap(c, r, node->lo, node->hi) != 0;
        else if (!node->box)
            met = false;
        else if (finite && !node->parent && node->box->IsAligned())
            met = MBox::AlignedSphereOverlap(c, r, node->box->GetMin(), node->box->GetMax()) != 0;
        else
            met = node->box->Overlap(&probe) != 0;
        if (!met)
            continue;
        size_t n = 0;
        while (n < 8 && node->children[n])
            ++n;
        if (n == 0)
            reached |= uint64_t(1) << node->leafIndex;
        while (n-- > 0)
            pending[top++] = node->children[n];
    }
    return true;
}

uint64_t MOcTree::HeldLeaves(const MCollisionSkin& skin) const {
    uint64_t held = 0;
    for (const MCollisionSkin::OcTreeEntry& e : skin.ocTreeEntries)
        if (e.tree == this && e.leaf < 64)
            held |= uint64_t(1) << e.leaf;
    return held;
}

void MOcTree::ForAllSkinsOverlap(const MVolume* v, OverlapCallback callback, void* user, unsigned mask) {
    Query q(Query::OVERLAP, ++stamp, mask);
    q.volume = v;
    q.overlap = callback;
    q.user = user;
    if (root && v && callback)
        Run(q);
}

void MOcTree::ForAllSkinsIntersection(const MSegment& seg, IntersectCallback callback, void* user,
                                      unsigned mask) {
    Query q(Query::SEGMENT, ++stamp, mask);
    q.seg = &seg;
    q.intersect = callback;
    q.user = user;
    if (root && callback)
        Run(q);
}

void MOcTree::ForAllSkinsIntersection(const MRay& ray, IntersectCallback callback, void* user,
                                      unsigned mask) {
    Query q(Query::RAY, ++stamp, mask);
    q.ray = &ray;
    q.intersect = callback;
    q.user = user;
    if (root && callback)
        Run(q);
}

void MOcTree::ForAllSkinsEllipsoidIntersection(const MSegment& seg, IntersectCallback callback, void* user,
                                               unsigned mask) {
    Query q(Query::ELLIPSOID_SEGMENT, ++stamp, mask);
    q.seg = &seg;
    q.intersect = callback;
    q.user = user;
    if (root && callback)
        Run(q);
}

MSmartPtr<MCollisionSkin> MOcTree::ClosestIntersection(const MSegment& seg, MVector3& hit, float& dist,
                                                       unsigned mask) {
    Query q(Query::CLOSEST_SEGMENT, ++stamp, mask);
    q.seg = &seg;
    q.hit = &hit;
    q.dist = &dist;
    if (root)
        Run(q);
    return q.result;
}

MSmartPtr<MCollisionSkin> MOcTree::ClosestIntersection(const MRay& ray, MVector3& hit, float& dist,
                                                       unsigned mask) {
    Query q(Query::CLOSEST_RAY, ++stamp, mask);
    q.ray = &ray;
    q.hit = &hit;
    q.dist = &dist;
    if (root)
        Run(q);
    return q.result;
}

MSmartPtr<MCollisionSkin> MOcTree::ClosestIntersection_DS(const MRay& ray, MVector3& hit, float& dist,
                                                          float factor, unsigned mask) {
    Query q(Query::CLOSEST_DS, ++stamp, mask);
    q.ray = &ray;
    q.hit = &hit;
    q.dist = &dist;
    q.g = dist / std::max(factor, 1.0f);
    if (root)
        Run(q);
    return q.result;
}

void MOcTree::Render() {
    ++stamp;
    BeforeChange();
    if (root)
        RenderNode(root, stamp);
}

void MOcTree::RenderNode(MOcTreeNode* node, unsigned s) {
    if (node->stamp == s)
        return;
    node->stamp = s;
    for (MOcTreeNode* c : node->children)
        if (c)
            RenderNode(c, s);
    if (node->box)
        node->box->Render(MVolume::BLUE);
    for (const MOcTreeSkins::Ordered& o : node->skins.InKeyOrder()) {
        MCollisionSkin* skin = node->skins.GetSlot(o.second).skin.get();
        if (skin->queryStamp == s)
            continue;
        skin->queryStamp = s;
        skin->Render(MVolume::WHITE0);
    }
}

} // namespace MCollision
} // namespace MCore
