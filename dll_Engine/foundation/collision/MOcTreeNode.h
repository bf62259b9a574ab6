#pragma once

#include "foundation/MSmartPtr.h"
#include "foundation/collision/MBox.h"
#include "foundation/collision/MCollisionSkin.h"

#include <cstdint>
#include <map>

namespace MCore {
namespace MCollision {

class MOcTree;

// One cell of the octree: an axis-aligned box in world coordinates. Only
// leaves hold skins, in ascending key order.
class MOcTreeNode {
public:
    MOcTreeNode(const MSmartPtr<MBox>& box, MOcTree* tree, MOcTreeNode* parent);
    ~MOcTreeNode();

    // Splits the cell d more levels down.
    void AddChildren(unsigned d);
    void AddBody(const MSmartPtr<MCollisionSkin>& skin);
    void RemoveBody(const MSmartPtr<MCollisionSkin>& skin);

    bool IsLeaf() const { return children[0] == nullptr; }
    MOcTreeNode* GetChild(int i) const { return i >= 0 && i < 8 ? children[i] : nullptr; }
    const MBox* GetBox() const { return box.get(); }
    MOcTreeNode* GetParent() const { return parent; }

    std::map<uint32_t, MSmartPtr<MCollisionSkin>> skins;
    MSmartPtr<MBox> box;
    MOcTree* tree;
    MOcTreeNode* parent;
    MOcTreeNode* children[8];
    unsigned stamp;

private:
    MOcTreeNode(const MOcTreeNode&) = delete;
    MOcTreeNode& operator=(const MOcTreeNode&) = delete;
};

} // namespace MCollision
} // namespace MCore
