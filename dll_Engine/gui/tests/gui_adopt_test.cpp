// Controls the game module copies from templates belong to the interface:
// wherever they sit, removing them deletes them, and nothing is lost.
#include "ControlsFixture.h"

namespace guitest {

namespace {

int destroyed = 0;

// A copy that counts its end.
class CountedButton : public MButton {
public:
    explicit CountedButton(const MButton* other) : MButton(other) {}
    ~CountedButton() override { ++destroyed; }
};

} // namespace

TEST_F(ControlsTest, AnAdoptedCopyIsDeletedWhereverItWasLeft) {
    destroyed = 0;
    MBaseControl* frame = created<MImage>(kind(1, 0, 0, 200, 200));
    MButton* templ = created<MButton>(kind(3, 0, 0, 40, 40));
    // Left loose, unlinked from a panel, or a panel's temporary child.
    CountedButton* loose = new CountedButton(templ);
    CountedButton* unlinked = new CountedButton(templ);
    CountedButton* temp = new CountedButton(templ);
    for (CountedButton* b : {loose, unlinked, temp})
        gui->AdoptControl(b);
    frame->AddControl(unlinked);
    frame->ClearChilds();
    EXPECT_EQ(unlinked->GetParentControl(), nullptr);
    for (CountedButton* b : {loose, unlinked}) {
        gui->RemoveControl(b->GetID());
        EXPECT_EQ(gui->GetControl(b->GetID()), nullptr);
    }
    EXPECT_EQ(gui->GetGarbage().size(), 2u);
    gui->CollectGarbage();
    EXPECT_EQ(destroyed, 2);
    // The rest goes with the interface.
    frame->AddControl(temp);
    frame->ClearChilds();
    gui->KillGUI();
    EXPECT_EQ(destroyed, 3);
}

TEST_F(ControlsTest, AKindsOwnPartsAreNeverTakenFromIt) {
    MButton* templ = created<MButton>(kind(3, 0, 0, 40, 40));
    // Not adopted: its maker keeps it, and removing it only forgets the id.
    MButton* part = new MButton(templ);
    const int id = part->GetID();
    gui->RemoveControl(id);
    EXPECT_TRUE(gui->GetGarbage().empty());
    EXPECT_EQ(gui->GetControl(id), nullptr);
    delete part;
}

} // namespace guitest
