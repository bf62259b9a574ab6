#include "foundation/collision/MOcTree.h"

#include "foundation/collision/MCollisionEnv.h"
#include "foundation/collision/MOcTreeNode.h"

#include <algorithm>

using MMath::MVector3;

namespace MCore {
namespace MCollision {

uint32_t MOcTree::m_freeID = 0;
unsigned MOcTree::m_lastTreeID = 0;

namespace {
const float FAR_AWAY = 1000000.0f;
}

// One walk over the tree; lives on the stack, so a query allocates nothing.
struct MOcTree::Query {
    enum Kind { OVERLAP, SEGMENT, RAY, ELLIPSOID_SEGMENT, CLOSEST_SEGMENT, CLOSEST_RAY, CLOSEST_DS };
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

    Query(Kind k, unsigned s, unsigned m) : kind(k), stamp(s), mask(m) {}

    bool cellMet(const MBox& box) const {
        switch (kind) {
        case OVERLAP:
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

    void test(const MSmartPtr<MCollisionSkin>& skin) {
        switch (kind) {
        case OVERLAP:
            if (volume->Overlap(skin.get()))
                overlap(skin, user);
            return;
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
                intersect(skin, h, d, user);
            return;
        }
        case CLOSEST_SEGMENT:
            if (skin->Intersect(*seg, *hit, *dist))
                result = skin;
            return;
        case CLOSEST_RAY:
            if (skin->Intersect(*ray, *hit, *dist))
                result = skin;
            return;
        case CLOSEST_DS: {
            if (!(g > 0)) {
                if (skin->Intersect(*ray, *hit, *dist))
                    result = skin;
                return;
            }
            const float r = skin->Sphere() ? skin->Sphere()->GetRadius() : 0.0f;
            const float e = std::max(ray->origin.Distance(skin->GetPosition()) - r, g);
            skin->KeepScaleState();
            skin->SetScale(skin->GetScale() * (e / g));
            const bool met = skin->Intersect(*ray, *hit, *dist) != 0;
            // Back bit for bit: picking on one machine must not move the
            // shared simulation state.
            skin->RestoreScaleState();
            if (met)
                result = skin;
            return;
        }
        }
    }
};

MOcTree::MOcTree(MSmartPtr<MBox> b, unsigned d) : root(nullptr), bounds(b), depth(std::min(d, 3u)), stamp(0) {
    root = new MOcTreeNode(bounds, this, nullptr);
    root->AddChildren(depth);
    id = ++m_lastTreeID;
}

MOcTree::~MOcTree() {
    delete root;
    root = nullptr;
    bounds.reset();
}

void MOcTree::DropRoot() {
    delete root;
    root = nullptr;
}

void MOcTree::AddBody(MSmartPtr<MCollisionSkin> skin) {
    ++stamp;
    if (!root || !skin)
        return;
    root->AddBody(skin);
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
    if (root)
        root->RemoveBody(skin);
    skin->treeID = 0;
}

void MOcTree::Walk(MOcTreeNode* node, Query& q) {
    if (node->stamp == q.stamp)
        return;
    node->stamp = q.stamp;
    if (!node->box || !q.cellMet(*node->box))
        return;
    if (!node->IsLeaf()) {
        for (MOcTreeNode* c : node->children)
            if (c)
                Walk(c, q);
        return;
    }
    // By key, stepping on from the last key seen, so that a callback that
    // enters or removes skins does not upset the walk.
    auto it = node->skins.begin();
    while (it != node->skins.end()) {
        const uint32_t key = it->first;
        MCollisionSkin* skin = it->second.get();
        if ((skin->GetCSType() & q.mask) && skin->queryStamp != q.stamp) {
            skin->queryStamp = q.stamp;
            const MSmartPtr<MCollisionSkin> held = it->second;
            q.test(held);
        }
        it = node->skins.upper_bound(key);
    }
}

void MOcTree::ForAllSkinsOverlap(const MVolume* v, OverlapCallback callback, void* user, unsigned mask) {
    Query q(Query::OVERLAP, ++stamp, mask);
    q.volume = v;
    q.overlap = callback;
    q.user = user;
    if (root && v && callback)
        Walk(root, q);
}

void MOcTree::ForAllSkinsIntersection(const MSegment& seg, IntersectCallback callback, void* user,
                                      unsigned mask) {
    Query q(Query::SEGMENT, ++stamp, mask);
    q.seg = &seg;
    q.intersect = callback;
    q.user = user;
    if (root && callback)
        Walk(root, q);
}

void MOcTree::ForAllSkinsIntersection(const MRay& ray, IntersectCallback callback, void* user,
                                      unsigned mask) {
    Query q(Query::RAY, ++stamp, mask);
    q.ray = &ray;
    q.intersect = callback;
    q.user = user;
    if (root && callback)
        Walk(root, q);
}

void MOcTree::ForAllSkinsEllipsoidIntersection(const MSegment& seg, IntersectCallback callback, void* user,
                                               unsigned mask) {
    Query q(Query::ELLIPSOID_SEGMENT, ++stamp, mask);
    q.seg = &seg;
    q.intersect = callback;
    q.user = user;
    if (root && callback)
        Walk(root, q);
}

MSmartPtr<MCollisionSkin> MOcTree::ClosestIntersection(const MSegment& seg, MVector3& hit, float& dist,
                                                       unsigned mask) {
    Query q(Query::CLOSEST_SEGMENT, ++stamp, mask);
    q.seg = &seg;
    q.hit = &hit;
    q.dist = &dist;
    if (root)
        Walk(root, q);
    return q.result;
}

MSmartPtr<MCollisionSkin> MOcTree::ClosestIntersection(const MRay& ray, MVector3& hit, float& dist,
                                                       unsigned mask) {
    Query q(Query::CLOSEST_RAY, ++stamp, mask);
    q.ray = &ray;
    q.hit = &hit;
    q.dist = &dist;
    if (root)
        Walk(root, q);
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
        Walk(root, q);
    return q.result;
}

void MOcTree::Render() {
    ++stamp;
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
    for (auto& entry : node->skins) {
        if (entry.second->queryStamp == s)
            continue;
        entry.second->queryStamp = s;
        entry.second->Render(MVolume::WHITE0);
    }
}

} // namespace MCollision
} // namespace MCore
