#pragma once

#include "graphics/ITexture.h"
#include "graphics/ResourceHandle.h"
#include "gui/ControlEnums.h"

class FilteredInput;

namespace MsGUI {

class MCursor;
struct MGlobalMsg;
struct MRectangle;

// The GUI singleton. Least form: the operations the game flow and the window
// procedure call; the GUI subsystem fills them in.
class MGUIInterface {
public:
    static MGUIInterface* Instance();

    // The id counter of controls and key action sets: 1000 at load.
    static int m_UniqueID;
    // The next id (the first is 1001).
    static int GetNewID();
    // Raises the counter to id, so new ids lie above ids scripts chose.
    static void UpdateID(int id);

    // Removes every control and screen.
    void KillGUI() {}
    // Draws all visible controls.
    void DrawGUI() {}
    void UpdateInput(FilteredInput*, MCursor*, float) {}
    // Also empties the filtered input's click queue.
    void Update(float, FilteredInput*) {}
    void CollectGarbage() {}
    // Makes the control with that id visible and hides every other visible
    // top-level control; -1 hides them all.
    void MakeOnlyVisible(int) {}
    void RegisterLuaFunctions() {}
    void HandleMessage(MGlobalMsg*) {}
    void OnLostMessages() {}
    // Shows a texture in the control with that id.
    void SetImage(int, ResourceHandle<ITexture>, CONTROL_TMAP, MRectangle*) {}

    // The control that holds the keyboard focus, null when none.
    void* keyboardFocus = nullptr;

private:
    MGUIInterface() = default;
};

} // namespace MsGUI
