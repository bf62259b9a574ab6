/*
 * Turns GUI rectangles into window-pixel scissor boxes for the current draw sink, scaling by the
 * window size and flipping the vertical axis.
 */
#include "gui/GuiScissor.h"

#include "gui/GuiDrawSink.h"
#include "gui/MGUIInterface.h"

#include <cstdint>

namespace MsGUI {

MRectangle GuiToWindowBox(const MRectangle& guiRect) {
    int w = 0, h = 0;
    GuiDrawSink::current()->windowSize(&w, &h);
    const int64_t W = MGUIInterface::GUI_WIDTH, H = MGUIInterface::GUI_HEIGHT;
    // The 64-bit product cannot overflow; in a 640-wide window 320 becomes 320 * 640 / 1280 = 160.
    const int left = (int)((int64_t)guiRect.left * w / W);
    const int right = (int)((int64_t)guiRect.right * w / W);
    // Window rows count up from the bottom.
    const int bottom = h - (int)((int64_t)guiRect.bottom * h / H);
    const int top = h - (int)((int64_t)guiRect.top * h / H);
    MRectangle box;
    box.SetRectWithPoints(left, bottom, right, top);
    return box;
}

void ScissorGuiRect(const MRectangle& guiRect) {
    const MRectangle box = GuiToWindowBox(guiRect);
    // An empty or inverted rectangle becomes a box of size 0, which lets no pixel through.
    const int width = box.GetWidth() > 0 ? box.GetWidth() : 0;
    const int height = box.GetHeight() > 0 ? box.GetHeight() : 0;
    GuiDrawSink::current()->scissor(true, box.left, box.top, width, height);
}

void ScissorOff() {
    GuiDrawSink::current()->scissor(false, 0, 0, 0, 0);
}

} // namespace MsGUI
