/*
 * Keeps one pending camera move per axis: writing 5, -1 and then -1, 7 leaves 5, 7 for the next
 * read.
 */
#include "gui/MCameraOrders.h"

namespace MsGUI {

MCameraOrders* MCameraOrders::Instance() {
    static MCameraOrders* orders = new MCameraOrders();
    return orders;
}

void MCameraOrders::SetMoveDirection(int x, int y) {
    if (x != -1)
        m_MoveX = x;
    if (y != -1)
        m_MoveY = y;
}

void MCameraOrders::GetMoveDirection(int& x, int& y) {
    x = m_MoveX;
    y = m_MoveY;
    m_MoveX = -1;
    m_MoveY = -1;
}

} // namespace MsGUI
