#pragma once

namespace MsGUI {

// A one-slot mailbox through which the game module's Lua asks the in-game
// camera controller to move: "mCameraMove" writes it, the controller reads
// it once a frame. -1 in a value means no move is pending for it.
class MCameraOrders {
public:
    // Made on first use; lives until the process ends.
    static MCameraOrders* Instance();

    // Each value other than -1 replaces the stored one.
    void SetMoveDirection(int x, int y);
    // Gives both values and resets both to -1, so a move is read once.
    void GetMoveDirection(int& x, int& y);

private:
    MCameraOrders() = default;

    int m_MoveX = -1;
    int m_MoveY = -1;
};

} // namespace MsGUI
