#pragma once

class Group;
struct lua_State;

namespace MsGUI {

// Whether the game flow plays (state 2).
bool gameInPlay();
// Whether the GUI's modifier word has either shift bit.
bool shiftKeyHeld();

// The right-click order for the targets. With a cursor code it dispatches
// nothing and writes the code of the order it would give. 0 when a group is
// missing, there is no local party or the selection is empty.
int dispatchSmartOrder(Group* selection, Group* targets, int* cursorCode);

// "mUpdateGameFrame"(event, modifier, object): the battle screen's mouse
// and keys over the 3D view, acted on only in play.
int mUpdateGameFrame(lua_State* L);

} // namespace MsGUI
