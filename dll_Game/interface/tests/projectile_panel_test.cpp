// The projectile panel: one button a guided projectile, in rows of four.
#include "PanelsFixture.h"

#include "world/Entity.h"

using namespace MsGUI;

class ProjectilePanelTest : public PanelsTest {
protected:
    // All shots start at the same point; the panel's layout does not depend on where they are.
    Entity* shot() {
        const float at[3] = {0.0f, 0.0f, 0.0f};
        return spawn("shot", 0, at);
    }
    // Lists the positions in the order of the frame's children, so one comparison covers order,
    // spacing and number.
    std::vector<MPoint> layout() {
        std::vector<MPoint> out;
        for (MBaseControl* c : info(PLAYER_PROJECTILE_FRAME)->GetChilds())
            out.push_back(c->GetPosition());
        return out;
    }
};

TEST_F(ProjectilePanelTest, ProjectilesAreLaidOutInRowsOfFourInHandleOrder) {
    std::vector<Entity*> shots;
    for (int i = 0; i < 5; ++i)
        shots.push_back(shot());
    tick();
    // Added from last to first, so that the order of the panel cannot simply be the order of
    // adding. The second argument picks the weapon: shot 1 gets index 1, whose icon is checked
    // below.
    for (int i = 4; i >= 0; --i)
        gui->AddProjectile(shots[i]->getHandle(), i % 3);
    // A button's step is its size plus the gap, 35 across and 25 down. The fifth button, number 4,
    // falls in column 4 % 4 = 0 of row 4 / 4 = 1, at (0, 25).
    ASSERT_EQ(gui->GetProjectiles().size(), 5u);
    // Buttons of 30 x 20 with 5 pixels between them.
    EXPECT_EQ(layout(), (std::vector<MPoint>{{0, 0}, {35, 0}, {70, 0}, {105, 0}, {0, 25}}));
    const MProjectileInfo& first = gui->GetProjectiles().begin()->second;
    MBaseControl* b = button(first);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetParentControl(), info(PLAYER_PROJECTILE_FRAME));
    EXPECT_EQ(b->GetVisible(), 1);
    Handle tag;
    b->GetTag(tag);
    EXPECT_EQ(tag, first.projectile);
    EXPECT_EQ(button(gui->GetProjectiles().at(shots[1]->getHandle()))->GetTexture(0), weaponIcons[1]);

    // Added again: one entry, the old button gone.
    const int old = gui->GetProjectiles().at(shots[2]->getHandle()).controlId;
    gui->AddProjectile(shots[2]->getHandle(), 0);
    EXPECT_EQ(gui->GetProjectiles().size(), 5u);
    EXPECT_FALSE(mgui->GetControl(old));
    // The replaced button must leave the frame too, or the count would be six.
    EXPECT_EQ(info(PLAYER_PROJECTILE_FRAME)->GetChilds().size(), 5u);

    // Two explode: the rest close up at the next pass.
    shots[0]->setState(Entity::DEAD);
    shots[3]->setState(Entity::DEAD);
    // Read before the update, because the entry holding the id is removed by it.
    const int gone = gui->GetProjectiles().at(shots[0]->getHandle()).controlId;
    tick();
    gui->UpdateProjectiles();
    EXPECT_EQ(gui->GetProjectiles().size(), 3u);
    EXPECT_EQ(layout(), (std::vector<MPoint>{{0, 0}, {35, 0}, {70, 0}}));
    EXPECT_FALSE(mgui->GetControl(gone));
    // Emptied here so that the count at the end covers only the three buttons released by the
    // final clearing.
    mgui->CollectGarbage();

    // The end of play empties the panel.
    const int last = gui->GetProjectiles().begin()->second.controlId;
    gui->ClearProjectiles();
    EXPECT_TRUE(gui->GetProjectiles().empty());
    EXPECT_TRUE(info(PLAYER_PROJECTILE_FRAME)->GetChilds().empty());
    EXPECT_FALSE(mgui->GetControl(last));
    EXPECT_EQ(mgui->GetGarbage().size(), 3u);
}

TEST_F(ProjectilePanelTest, WithoutTheFrameProjectilesAreStillKept) {
    mgui->RemoveControl(info(PLAYER_PROJECTILE_FRAME)->GetID());
    // Collected at once, so that the frame is really gone before a projectile is added.
    mgui->CollectGarbage();
    Entity* e = shot();
    tick();
    gui->AddProjectile(e->getHandle(), 0);
    ASSERT_EQ(gui->GetProjectiles().size(), 1u);
    // The button is made even with no frame to lay it out in, and the clearing below has to cope
    // with that as well.
    EXPECT_TRUE(button(gui->GetProjectiles().begin()->second));
    gui->ClearProjectiles();
    EXPECT_TRUE(gui->GetProjectiles().empty());
}
