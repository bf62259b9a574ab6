#pragma once

#include "foundation/MSmartPtr.h"
#include "foundation/collision/MBox.h"
#include "foundation/collision/MCollisionSkin.h"
#include "foundation/collision/MOcTreeSkins.h"

#include <cstdint>

namespace MCore {
namespace MCollision {

class MOcTree;

// One cell of the octree: an axis-aligned box in world coordinates. Only
// leaves hold skins, in ascending key order, indexed by position.
class MOcTreeNode {
public:
    MOcTreeNode(const MSmartPtr<MBox>& box, MOcTree* tree, MOcTreeNode* parent);
    ~MOcTreeNode();

    // Splits the cell d more levels down.
    void AddChildren(unsigned d);
    // Enters the skin in every leaf below whose cell its bounding sphere
    // touches; the tree then takes it out of the leaves it no longer touches.
    void AddBody(const MSmartPtr<MCollisionSkin>& skin);

    bool IsLeaf() const { return children[0] == nullptr; }
    MOcTreeNode* GetChild(int i) const { return i >= 0 && i < 8 ? children[i] : nullptr; }
    const MBox* GetBox() const { return box.get(); }
    MOcTreeNode* GetParent() const { return parent; }

    MOcTreeSkins skins;
    MSmartPtr<MBox> box;
    MOcTree* tree;
    MOcTreeNode* parent;
    MOcTreeNode* children[8];
    unsigned stamp;
    // A leaf's place in the tree's list of leaves (walk order).
    unsigned leafIndex;
    // The cell is not turned and sits at the origin (set for the tree's own
    // cells; the root's box is the caller's and is looked at each time).
    bool aligned;
    // An aligned cell's corners, kept with the node so that a walk need not
    // reach its box; and the corners moved inwards by more than rounding
    // (see MOcTree::KeepsItsLeaves).
    MMath::MVector3 lo, hi;
    MMath::MVector3 innerLo, innerHi;

private:
    void SetCorners();
    void Enter(const MSmartPtr<MCollisionSkin>& skin, const MSphere& sphere, const MMath::MVector3& centre,
               bool finite);
    MOcTreeNode(const MOcTreeNode&) = delete;
    MOcTreeNode& operator=(const MOcTreeNode&) = delete;
};

} // namespace MCollision
} // namespace MCore
