#pragma once

#include <cstdint>
#include <vector>

class Entity;

namespace MCore {
namespace MCollision {
class MCollisionSkin;
class MOcTree;
class MSphere;
} // namespace MCollision
} // namespace MCore

// The body skins of ships and solids in the collision tree, by square of
// the x-z plane, for the obstacle look-ups of every ship's steering: made
// again only when a body skin of the tree entered, left or changed (they
// move in the world's move phase, not while ships think), so a tick's
// look-ups share one. A look-up reports what the tree's sphere overlap
// query of body skins reports of them, square by square;
// it declines (the caller asks the tree) when the grid cannot say that for
// sure.
class ObstacleGrid {
public:
    // owner: the skin's owner as the skin itself would find it.
    typedef void (*Visit)(MCore::MCollision::MCollisionSkin* skin, Entity* owner, void* user);

    // Calls visit for each body skin of a ship or solid in the tree that the
    // tree's ForAllSkinsOverlap(probe, ..., 1) would report; false (nothing
    // called) when the tree must be asked instead.
    bool forOverlapping(MCore::MCollision::MOcTree* tree, const MCore::MCollision::MSphere& probe,
                        Visit visit, void* user);

    // How many times it was made (for the tests).
    int builds() const { return made; }

private:
    bool current(const MCore::MCollision::MOcTree* tree) const;
    void build(MCore::MCollision::MOcTree* tree);
    int square(float v, float origin, int n) const;

    static constexpr int MAX_CELLS = 256;
    static constexpr float CELL = 250.0f;
    // What the grid was made from: the tree and its count of body-skin
    // changes then.
    uint32_t treeId = 0;
    uint64_t changes = 0;
    bool valid = false;
    bool usable = false;
    int made = 0;
    float minX = 0, minZ = 0, cell = CELL;
    int nx = 1, nz = 1;
    // A skin as each square it reaches lists it.
    struct Listed {
        // The bounds the tree lists the skin's sphere under (lo x, lo z,
        // hi x, hi z): the tree's gathering test is made on them.
        float lo[2], hi[2];
        // The first square of its range (x, z): a query takes it from the
        // first square both ranges share, so once.
        int32_t first[2];
        // The tree's leaves that hold it.
        uint64_t leaves;
        MCore::MCollision::MCollisionSkin* skin;
        // The owner found at the making, kept when the skin is its own body
        // skin (it leaves the tree before its owner goes); null: found
        // again at each visit.
        Entity* owner;
    };
    std::vector<Listed> skins;
    std::vector<int32_t> start;
    std::vector<Listed> listed;
};
