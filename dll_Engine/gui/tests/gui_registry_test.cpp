// The interface's registry: ids, creation of every kind, the order of
// siblings, re-parenting, names and lookups.
#include "InterfaceFixture.h"

#include "gui/MButton.h"
#include "gui/MCheckBox.h"
#include "gui/MComboBox.h"
#include "gui/MEditBox.h"
#include "gui/MImage.h"
#include "gui/MLabel.h"
#include "gui/MListBox.h"
#include "gui/MScroller.h"

#include <type_traits>
#include <typeinfo>

namespace guitest {

// The counter is shared by all tests in the process, so the base is taken from its present value.
// UpdateID can raise the counter but not lower it: after UpdateID(10) the next id is still base +
// 2. Going back would hand out ids already in use.
TEST_F(GuiTest, NewIdsFollowTheCounterAndExplicitIdsRaiseIt) {
    const int base = MGUIInterface::m_UniqueID + 1000;
    MGUIInterface::UpdateID(base);
    EXPECT_EQ(MGUIInterface::GetNewID(), base + 1);
    MGUIInterface::UpdateID(10);
    EXPECT_EQ(MGUIInterface::GetNewID(), base + 2);
    // A description takes the next id.
    MControlDescription d;
    EXPECT_EQ(d.m_ControlID, base + 3);
}

// The parent id decides where a new control goes: an existing control's id puts it last among that
// control's children, 0 puts it last among the roots, and TEMPLATE_PARENT_ID leaves it in neither
// list though it can be found by id.
TEST_F(GuiTest, CreatesEveryKindUnderAParentAsARootAndFromATemplate) {
    struct Kind {
        int type;
        // A reference, because type_info objects cannot be copied. Types 5 and 6 share one class,
        // so the class alone does not give back the type.
        const std::type_info& cls;
    } kinds[] = {{1, typeid(MImage)},   {2, typeid(MLabel)},    {3, typeid(MButton)},
                 {4, typeid(MEditBox)}, {5, typeid(MScroller)}, {6, typeid(MScroller)},
                 {7, typeid(MListBox)}, {8, typeid(MCheckBox)}, {9, typeid(MComboBox)}};
    MBaseControl* parent = make(1, 0);
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.type);
        MBaseControl* child = make(k.type, parent->GetID());
        // A null here would be dereferenced by the typeid below, so the test stops instead.
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(typeid(*child), k.cls);
        EXPECT_EQ(child->GetParentControl(), parent);
        EXPECT_EQ(parent->GetChilds().back(), child);
        EXPECT_EQ(gui->GetControl(child->GetID()), child);

        MBaseControl* root = make(k.type, 0);
        EXPECT_EQ(typeid(*root), k.cls);
        EXPECT_EQ(root->GetParentControl(), nullptr);
        EXPECT_EQ(gui->GetRootControls().back(), root);

        MBaseControl* fromTemplate = make(k.type, MGUIInterface::TEMPLATE_PARENT_ID);
        EXPECT_EQ(gui->GetControl(fromTemplate->GetID()), fromTemplate);
        EXPECT_EQ(fromTemplate->GetParentControl(), nullptr);
        EXPECT_NE(gui->GetRootControls().back(), fromTemplate);
    }
    EXPECT_EQ(gui->CreateControl(nullptr), nullptr);
    // The values just outside the valid 1 to 9, and a negative one. A refused description must
    // leave no trace in the roots or the id map.
    for (int bad : {0, 10, -1}) {
        MControlDescription* wrong = describe(bad, 0);
        const size_t roots = gui->GetRootControls().size();
        EXPECT_EQ(gui->CreateControl(wrong), nullptr);
        EXPECT_EQ(gui->GetRootControls().size(), roots);
        EXPECT_EQ(gui->GetControl(wrong->m_ControlID), nullptr);
        // When creation fails the description still belongs to the caller. After a success the
        // control owns it, which is why the other descriptions here are not deleted.
        delete wrong;
    }
}

// A template is stored as a description only: its id answers through GetControlDescription and not
// through GetControl, until KillGUI forgets it. A null description is ignored.
TEST_F(GuiTest, TemplatesAreKeptAndFoundWithoutMakingControls) {
    MControlDescription* t = describe(3, MGUIInterface::TEMPLATE_PARENT_ID, 0, 0, 10, 10, 7100);
    gui->AddControlDescription(t);
    gui->AddControlDescription(nullptr);
    EXPECT_EQ(gui->GetControlDescription(7100), t);
    EXPECT_EQ(gui->GetControl(7100), nullptr);
    EXPECT_EQ(gui->GetControlDescription(7101), nullptr);
    gui->KillGUI();
    EXPECT_EQ(gui->GetControlDescription(7100), nullptr);
}

// A new control goes behind every sibling whose value is not above its own. With 0 and 5 present,
// a 3 lands at 1 between them, a 5 lands at 2 after its equal, and a -1 lands at 0.
TEST_F(GuiTest, SiblingsStayOrderedByOnTop) {
    // Each row: the on-top values of the siblings already there, the new
    // one's value, and where it lands.
    struct Case {
        std::vector<int> existing;
        int added;
        size_t position;
    } cases[] = {
        {{0, 5}, 5, 2}, {{0, 5}, 3, 1},    {{0, 5}, -1, 0},   {{0, 5}, 0, 1},
        {{}, 2, 0},     {{-1, -1}, -1, 2}, {{1, 2, 3}, 9, 3}, {{4, 4}, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.added);
        // Empties the roots left by the row before, which would shift the positions. The parent
        // goes with them and is made anew.
        gui->KillGUI();
        MBaseControl* parent = make(1, 0);
        std::vector<MBaseControl*> placed;
        // Each value is used twice, for a root and for a child of parent, so one table checks both
        // lists.
        for (int v : k.existing) {
            MControlDescription* d = describe(1, 0);
            d->m_OnTop = v;
            placed.push_back(gui->CreateControl(d));
            MControlDescription* child = describe(1, parent->GetID());
            child->m_OnTop = v;
            gui->CreateControl(child);
        }
        MControlDescription* d = describe(1, 0);
        d->m_OnTop = k.added;
        MBaseControl* c = gui->CreateControl(d);
        MControlDescription* cd = describe(1, parent->GetID());
        cd->m_OnTop = k.added;
        MBaseControl* child = gui->CreateControl(cd);

        // The roots begin with the parent itself (on top -1 sorts first or
        // with the other -1s before it).
        std::list<MBaseControl*> roots = gui->GetRootControls();
        // roots is a copy, so taking the parent out for the count does not touch the interface's
        // own list.
        roots.remove(parent);
        EXPECT_EQ((size_t)std::distance(roots.begin(), std::find(roots.begin(), roots.end(), c)), k.position);
        std::list<MBaseControl*>& kids = parent->GetChilds();
        EXPECT_EQ((size_t)std::distance(kids.begin(), std::find(kids.begin(), kids.end(), child)),
                  k.position);
    }
}

// Lists are drawn from first to last, so the front is the end of the list. Here a moves behind b
// but stays before high, whose on-top value of 3 outranks it.
TEST_F(GuiTest, BringingToFrontPassesSiblingsOfTheSameOrderOnly) {
    MBaseControl* a = make(1, 0);
    MBaseControl* b = make(1, 0);
    MControlDescription* d = describe(1, 0);
    d->m_OnTop = 3;
    MBaseControl* high = gui->CreateControl(d);
    a->BringControlToFront();
    EXPECT_EQ(ids(gui->GetRootControls()), (std::vector<int>{b->GetID(), a->GetID(), high->GetID()}));
    MBaseControl* child = make(1, b->GetID());
    // A second child, so that the first is not already the last one before it is brought forward.
    make(1, b->GetID());
    gui->BringControlToFront(child->GetID());
    EXPECT_EQ(b->GetChilds().back(), child);
    EXPECT_EQ(child->GetParentControl(), b);
}

// The result is 1 when the control has a place afterwards and 0 when the move is refused. A loop
// would cut the subtree off from the roots and leave any walk through parents or children without
// an end.
TEST_F(GuiTest, SetParentMovesAControlAndRefusesLoops) {
    MBaseControl* a = make(1, 0);
    MBaseControl* b = make(1, a->GetID());
    MBaseControl* c = make(1, b->GetID());
    MBaseControl* other = make(1, 0);

    EXPECT_EQ(gui->SetParent(a->GetID(), a->GetID()), 0);
    EXPECT_EQ(gui->SetParent(999999, a->GetID()), 0);
    // Into its own subtree: a child or a grandchild.
    EXPECT_EQ(gui->SetParent(a->GetID(), b->GetID()), 0);
    EXPECT_EQ(gui->SetParent(a->GetID(), c->GetID()), 0);
    // A refusal must leave the tree as it was, with a still a root and b still under it.
    EXPECT_EQ(a->GetParentControl(), nullptr);
    EXPECT_EQ(b->GetParentControl(), a);

    // Moving a control to the parent it already has counts as a success.
    EXPECT_EQ(gui->SetParent(b->GetID(), b->GetParentControl()->GetID()), 1);
    EXPECT_EQ(gui->SetParent(c->GetID(), other->GetID()), 1);
    EXPECT_EQ(c->GetParentControl(), other);
    EXPECT_TRUE(b->GetChilds().empty());
    EXPECT_EQ(other->GetChilds().front(), c);
    // A parent id that names nothing means the roots.
    EXPECT_EQ(gui->SetParent(c->GetID(), 424242), 1);
    EXPECT_EQ(c->GetParentControl(), nullptr);
    EXPECT_EQ(gui->GetRootControls().back(), c);
    // A root reports 0, the same id that stands for the roots when a control is created.
    EXPECT_EQ(gui->GetParent(c->GetID()), 0);
    EXPECT_EQ(gui->GetParent(b->GetID()), a->GetID());
    // The control's own AddControl refuses an ancestor too.
    b->AddControl(a);
    EXPECT_EQ(a->GetParentControl(), nullptr);
}

// The control is visible from the start, yet the first pass draws nothing, because drawing starts
// from the roots and a control made from a template is not among them. Parent 0 makes it a root,
// and it is then drawn at its rectangle's corner, 5,6.
TEST_F(GuiTest, SetParentPlacesAControlMadeFromATemplate) {
    RecordingPass pass;
    MBaseControl* made = shown(MGUIInterface::TEMPLATE_PARENT_ID, 5, 6, 10, 10);
    gui->DrawGUI();
    EXPECT_EQ(pass.calls, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(gui->SetParent(made->GetID(), 0), 1);
    EXPECT_EQ(gui->GetRootControls().back(), made);
    // The pass keeps adding to its record, so the first drawing has to be cleared before the
    // second is compared.
    pass.calls.clear();
    gui->DrawGUI();
    EXPECT_EQ(pass.calls, (std::vector<std::string>{"begin", "at 5,6", "end"}));
}

// A move between other controls means nothing to a hovered bystander. With b hovered, a is moved
// out of it and back in, and the two moves together give b one leave event, at the point (-1, -1).
TEST_F(GuiTest, SetParentTellsTheHoveredControlThePointerLeft) {
    Probe* a = probe(0);
    Probe* b = probe(0);
    Probe* bystander = probe(0);
    gui->SetHoverControl(bystander);
    gui->SetParent(a->GetID(), b->GetID());
    EXPECT_TRUE(bystander->events.empty());
    gui->SetHoverControl(b);
    gui->SetParent(a->GetID(), 0);
    gui->SetParent(a->GetID(), b->GetID());
    EXPECT_EQ(b->events, (std::vector<int>{CONTROL_EVENT_MOUSE_LEAVE}));
    EXPECT_EQ(b->points.back(), MPoint(-1, -1));
    // It stays the hovered control.
    EXPECT_EQ(gui->GetHoverControl(), b);
}

// A name leads to one control at a time, the one named last. Changing a name drops the old entry,
// and a null name empties the control's name and its entry as well.
TEST_F(GuiTest, NamesFollowTheirLatestControl) {
    MBaseControl* first = make(1, 0);
    MBaseControl* second = make(1, 0);
    gui->SetControlName(first->GetID(), "ok");
    EXPECT_EQ(gui->GetControl("ok"), first);
    gui->SetControlName(second->GetID(), "ok");
    EXPECT_EQ(gui->GetControl("ok"), second);
    // Renaming or removing the first leaves the second's entry alone.
    gui->SetControlName(first->GetID(), "other");
    EXPECT_EQ(gui->GetControl("ok"), second);
    EXPECT_EQ(gui->GetControl("other"), first);
    gui->RemoveControl(first->GetID());
    EXPECT_EQ(gui->GetControl("other"), nullptr);
    EXPECT_EQ(gui->GetControl("ok"), second);
    gui->SetControlName(second->GetID(), "renamed");
    EXPECT_EQ(gui->GetControl("ok"), nullptr);
    EXPECT_STREQ(second->GetName().GetString(), "renamed");
    gui->SetControlName(second->GetID(), nullptr);
    EXPECT_STREQ(second->GetName().GetString(), "");
    EXPECT_EQ(gui->GetControl("renamed"), nullptr);
    // The cast makes plain that the lookup by name is meant, not the one by id.
    EXPECT_EQ(gui->GetControl((const char*)nullptr), nullptr);
    // An id without a control creates no entry for the name.
    gui->SetControlName(777777, "ghost");
    EXPECT_EQ(gui->GetControl("ghost"), nullptr);
}

TEST_F(GuiTest, LookupsAnswerForRegisteredControlsOnly) {
    MBaseControl* c = make(1, 0, 0, 0, 10, 10, 8000);
    EXPECT_EQ(gui->GetControl(8000), c);
    EXPECT_EQ(gui->GetControl(8001), nullptr);
    EXPECT_EQ(gui->GetControlID(c), 8000);
    EXPECT_EQ(gui->GetControlID(nullptr), -1);
    gui->RemoveControl(8000);
    // Removal only queues the deletion, so c can still be passed in here, but it no longer counts
    // as registered.
    EXPECT_EQ(gui->GetControlID(c), -1);
    EXPECT_EQ(gui->GetScroller(8000), nullptr);
    MBaseControl* s = make(6, 0);
    EXPECT_EQ(gui->GetScroller(s->GetID()), s);
    // A button has a valid id but is no scroller, so the lookup checks the kind as well as the id.
    EXPECT_EQ(gui->GetScroller(make(3, 0)->GetID()), nullptr);
}

// The search climbs from the control and stops at the first one marked as a root frame. With none
// marked it answers with the control itself; with both marked, frame wins over top because it is
// nearer to leaf. The marks are read at each call, so setting them after creation works.
TEST_F(GuiTest, FindRootControlTakesTheNearestRootFrame) {
    MBaseControl* top = make(1, 0);
    MBaseControl* frame = make(1, top->GetID());
    MBaseControl* leaf = make(3, frame->GetID());
    EXPECT_EQ(gui->FindRootControl(leaf), leaf);
    top->GetControlDescription()->m_RootFrame = 1;
    EXPECT_EQ(gui->FindRootControl(leaf), top);
    frame->GetControlDescription()->m_RootFrame = 1;
    EXPECT_EQ(gui->FindRootControl(leaf), frame);
    EXPECT_EQ(gui->FindRootControl(nullptr), nullptr);
}

// b starts hidden and the others shown, so each of them has to change. Hiding c takes its child
// along.
TEST_F(GuiTest, MakeOnlyVisibleShowsOneRootAndHidesTheOthers) {
    MBaseControl* a = shown(0, 0, 0, 10, 10);
    MBaseControl* b = make(1, 0);
    MBaseControl* c = shown(0, 0, 0, 10, 10);
    MBaseControl* child = make(1, c->GetID());
    child->SetVisibleNoChilds(1);
    gui->MakeOnlyVisible(b->GetID());
    EXPECT_EQ(a->GetVisible(), 0);
    EXPECT_EQ(b->GetVisible(), 1);
    EXPECT_EQ(c->GetVisible(), 0);
    EXPECT_EQ(child->GetVisible(), 0);
    // -1 matches no root, so all of them end up hidden.
    gui->MakeOnlyVisible(-1);
    EXPECT_EQ(b->GetVisible(), 0);
}

} // namespace guitest

namespace guitest {

// Member-wise copies would share the description, children, tooltips and
// stamps, and both copies would delete them.
static_assert(!std::is_copy_constructible<MBaseControl>::value, "controls are copied from a control only");
static_assert(!std::is_copy_assignable<MBaseControl>::value, "controls are copied from a control only");

// The copy shares no ownership with its source: it has its own id and its own description, while
// visibility, the hidden text and the event handlers are carried over.
TEST_F(GuiTest, ACopyFromAControlIsANewControlWithoutChildren) {
    MBaseControl* original = shown(0, 5, 6, 7, 8);
    original->HideText();
    // Gives the original a child, so that the copy's empty list shows children are left behind.
    make(1, original->GetID());
    bind(original, CONTROL_EVENT_CLICK, "copied");
    // The cast is unchecked, so the original has to be an MImage. The constructor registers the
    // copy by id, but it becomes a root only through AddControl below.
    MImage* copy = new MImage(static_cast<MImage*>(original));
    EXPECT_NE(copy->GetID(), original->GetID());
    EXPECT_EQ(gui->GetControl(copy->GetID()), copy);
    EXPECT_NE(copy->GetControlDescription(), original->GetControlDescription());
    EXPECT_EQ(copy->GetVisible(), 1);
    EXPECT_EQ(copy->IsTextShown(), 0);
    EXPECT_TRUE(copy->GetChilds().empty());
    EXPECT_EQ(copy->GetEventFunction(CONTROL_EVENT_CLICK), original->GetEventFunction(CONTROL_EVENT_CLICK));
    gui->AddControl(copy);
    gui->RemoveControl(original->GetID());
    // Really deletes the original, so the click that follows proves the copy works without it.
    gui->CollectGarbage();
    EXPECT_EQ(copy->CallEvent(CONTROL_EVENT_CLICK, -1), 1);
    EXPECT_EQ(takePosted().size(), 1u);
}

} // namespace guitest
