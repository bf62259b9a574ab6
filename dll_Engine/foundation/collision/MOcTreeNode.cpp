/*
 * Builds the cells of an octree and sends skins down to the leaves they touch. AddChildren halves
 * a box level by level and gives each new cell its cached corners through SetCorners. AddBody
 * reads the skin's bounding sphere once; Enter then carries it down and drops a whole subtree as
 * soon as its cell is missed. At a leaf the work passes to the tree's EnterLeaf.
 */
#include "foundation/collision/MOcTreeNode.h"

#include "foundation/collision/MOcTree.h"

#include <cmath>

using MMath::MVector3;

namespace MCore {
namespace MCollision {

namespace {
// The corner offset of child i.
const int CHILD_OFFSET[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1},
                                {0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {1, 1, 1}};
// A play area is 2000 units high: a cell splits along y only from this
// height up, so that both halves are at least 2100 units.
const float SPLIT_HEIGHT = 4200.0f;
} // namespace

MOcTreeNode::MOcTreeNode(const MSmartPtr<MBox>& b, MOcTree* t, MOcTreeNode* p)
    : box(b), tree(t), parent(p), stamp(0), leafIndex(0), aligned(false) {
    for (MOcTreeNode*& c : children)
        c = nullptr;
}

MOcTreeNode::~MOcTreeNode() {
    for (MOcTreeNode*& c : children) {
        delete c;
        c = nullptr;
    }
    skins.Clear();
    box.reset();
}

// Children are packed from index 0 without gaps, which is why IsLeaf can look at children[0]
// alone. Expects a cell that has no children yet, since the pointers are overwritten.
void MOcTreeNode::AddChildren(unsigned d) {
    if (d == 0 || !box)
        return;
    const MVector3 mn = box->GetMin();
    const MVector3 s = (box->GetMax() - mn).GetAbs();
    const bool split[3] = {s.x >= 2.0f, s.y >= SPLIT_HEIGHT, s.z >= 2.0f};
    if (!split[0] && !split[1] && !split[2])
        return;
    MVector3 step;
    for (int a = 0; a < 3; ++a)
        step[a] = split[a] ? s[a] / 2 : s[a];
    int n = 0;
    for (int i = 0; i < 8; ++i) {
        const int* o = CHILD_OFFSET[i];
        // An axis left whole has a step of its full size, so an offset of 1 there would put the
        // child outside its parent. A cell of 100 by 2000 by 100 thus gets four children of 50 by
        // 2000 by 50, from offsets 0 to 3.
        if ((o[0] && !split[0]) || (o[1] && !split[1]) || (o[2] && !split[2]))
            continue;
        MVector3 lo, hi;
        for (int a = 0; a < 3; ++a) {
            lo[a] = mn[a] + step[a] * (float)o[a];
            hi[a] = mn[a] + step[a] * (float)(o[a] + 1);
        }
        // a cell's box is no skin: it takes no key
        children[n] = new MOcTreeNode(MSmartPtr<MBox>(MOcTree::NewScratch<MBox>(lo, hi)), tree, this);
        children[n]->aligned = children[n]->box->IsAligned();
        children[n]->SetCorners();
        children[n]->AddChildren(d - 1);
        ++n;
    }
}

void MOcTreeNode::SetCorners() {
    lo = box->GetMin();
    hi = box->GetMax();
    for (int a = 0; a < 3; ++a) {
        const float slack = MOcTree::CellSlack(lo[a], hi[a]);
        innerLo[a] = lo[a] + slack;
        innerHi[a] = hi[a] - slack;
    }
}

void MOcTreeNode::AddBody(const MSmartPtr<MCollisionSkin>& skin) {
    const MSphere* sphere = skin->Sphere();
    if (!sphere)
        return;
    const MVector3 c = sphere->GetPosition();
    // Checked once for the whole walk: a centre that is not finite sends each cell to the general
    // SphereOverlap test.
    Enter(skin, *sphere, c, std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
}

void MOcTreeNode::Enter(const MSmartPtr<MCollisionSkin>& skin, const MSphere& sphere, const MVector3& centre,
                        bool finite) {
    if (!box)
        return;
    // The tree's own cells by the same test without its frame change.
    const bool touches =
        finite && aligned ? MBox::AlignedSphereOverlap(centre, sphere.GetRadius(), lo, hi)
        : finite && parent == nullptr && box->IsAligned()
            ? MBox::AlignedSphereOverlap(centre, sphere.GetRadius(), box->GetMin(), box->GetMax())
            : MBox::SphereOverlap(sphere, *box);
    if (!touches)
        return;
    if (IsLeaf()) {
        tree->EnterLeaf(this, skin);
        return;
    }
    // A sphere across a border enters several leaves. Entries past the last child are null.
    for (MOcTreeNode* c : children)
        if (c)
            c->Enter(skin, sphere, centre, finite);
}

} // namespace MCollision
} // namespace MCore
