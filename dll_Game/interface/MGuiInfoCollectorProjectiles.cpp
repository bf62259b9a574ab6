// The projectile panel: the local party's guided projectiles as buttons in
// rows of four, in handle order.
#include "interface/MGuiInfoCollector.h"

#include "gui/MBaseControl.h"
#include "core/Attribute.h"
#include "world/World.h"

namespace MsGUI {

namespace {

constexpr int PER_ROW = 4;
constexpr int GAP = 5;

} // namespace

// Adding a handle that is already listed replaces its entry, so a projectile never has two
// buttons.
void MGuiInfoCollector::AddProjectile(const Handle& projectile, int weapon) {
    auto it = panels.projectiles.find(projectile);
    if (it != panels.projectiles.end()) {
        // The earlier entry's button goes with it.
        it->second.ReleaseControl();
        panels.projectiles.erase(it);
    }
    MProjectileInfo& info = panels.projectiles[projectile];
    info.projectile = projectile;
    if (MBaseControl* b = MakeButton(info, PLAYER_PROJECTILE_ICON)) {
        b->SetImage(Attribute::getWeaponIcon(weapon, 1), nullptr);
        b->SetTag(projectile);
    }
    SortProjectiles();
}

void MGuiInfoCollector::UpdateProjectiles() {
    World* world = World::current();
    int erased = 0;
    for (auto it = panels.projectiles.begin(); it != panels.projectiles.end();) {
        Handle h = it->first;
        // Without a world every projectile counts as gone and the list empties.
        if (world && world->getEntity(h)) {
            ++it;
            continue;
        }
        it->second.ReleaseControl();
        it = panels.projectiles.erase(it);
        ++erased;
    }
    // The layout is rebuilt only when something was removed, as the other positions are still
    // right.
    if (erased > 0)
        SortProjectiles();
}

void MGuiInfoCollector::SortProjectiles() {
    MBaseControl* frame = GetInfoControl(PLAYER_PROJECTILE_FRAME);
    if (!frame)
        return;
    // The frame is emptied first, so that buttons added again do not appear twice and removed ones
    // do not stay.
    frame->ClearChilds();
    int x = 0, y = 0, inRow = 0;
    for (auto& entry : panels.projectiles) {
        MBaseControl* b = entry.second.GetControl();
        // An entry without a button takes no place, so the row has no hole.
        if (!b)
            continue;
        frame->AddControl(b);
        b->SetPosition(x, y);
        // With buttons 40 wide and high, x runs 0, 45, 90, 135, and the fifth button starts at x
        // 0, y 45.
        x += b->GetWidth() + GAP;
        if (++inRow == PER_ROW) {
            // The next row starts below the row's last button.
            y += b->GetHeight() + GAP;
            x = 0;
            inRow = 0;
        }
    }
}

void MGuiInfoCollector::ClearProjectiles() {
    // The buttons leave the frame before they are released, so it holds none of them afterwards.
    if (MBaseControl* frame = GetInfoControl(PLAYER_PROJECTILE_FRAME))
        frame->ClearChilds();
    ReleaseControls(panels.projectiles);
    panels.projectiles.clear();
}

} // namespace MsGUI
