/*
 * Turns a device's buffered keyboard and mouse events into per-frame state. A call to update()
 * reads the events into two queues, sums and empties the movement queue, and derives the button
 * flags from the click queue, which it leaves for others to read. The key table is built from
 * those clicks, while the modifier bits and the keyboard buffer come straight from the device's
 * key state. Callers have to empty the click queue between updates, because a button press still
 * queued sets its flag again.
 */
#include "input/FilteredInput.h"

#include <cstring>

#include "framework/Framework.h"
#include "drivers/IInput.h"
#include "platform/InputClock.h"

// Static, so the once-a-frame guard is shared by all instances.
int FilteredInput::lastUpdateFrame = -1;

namespace {

const int LEFT_SHIFT = 42;
const int RIGHT_SHIFT = 54;
const int LEFT_CTRL = 29;
const int RIGHT_CTRL = 157;

// The limit is what a signed 6-bit field can hold in both directions. Unclamped, 100 would be
// stored as 36 and read back as 36 - 64 = -28.
int clampDelta(int v) {
    return v < -31 ? -31 : v > 31 ? 31 : v;
}

} // namespace

FilteredInput::FilteredInput(IInput* device_, File*) : device(device_) {
    // A new game flow's input starts afresh, whatever frame the last one saw.
    lastUpdateFrame = -1;
    moves.reserve(500);
    clicks.reserve(500);
    std::memset(keyTable, 0, sizeof keyTable);
}

void FilteredInput::init() {
    initTime = inputTimeMs();
    lastMoveTime = initTime;
    // The device's raw states: a key down reads 0x80 here, which isKeyDown
    // (testing for 1) takes as up until its next event.
    if (!device || !device->getKeyboardState(keyTable))
        std::memset(keyTable, 0, sizeof keyTable);
    // These events are read but not queued, so input from before init does not turn into clicks.
    if (device)
        device->readBuffered(keyEvents, mouseEvents);
    modifiers = 0;
    buttons = previousButtons = 0;
}

void FilteredInput::update() {
    // At most one update a frame.
    if (Framework::framework) {
        int frame = Framework::framework->frameCount;
        if (frame == lastUpdateFrame)
            return;
        lastUpdateFrame = frame;
    }
    if (device)
        getInput();

    // Cleared only after getInput, which stamps the queued clicks with the previous frame's sums.
    sumX = sumY = sumWheel = 0;
    for (const Move& m : moves) {
        int axis = m.axisDelta >> 6;
        int delta = m.axisDelta & 0x3F;
        // Restores the sign of the 6-bit delta: -5 is stored as 59, and 59 - 64 = -5.
        if (delta & 0x20)
            delta -= 64;
        if (axis == 0)
            sumX += delta;
        else if (axis == 1)
            sumY += delta;
        else if (axis == 2)
            sumWheel += delta;
    }
    moves.clear();

    // Held outlives the release by one frame: press gives down and held, the release frame up and
    // held, the next frame nothing. The mask below drops the one-frame flags, leaving only held to
    // carry over.
    unsigned flags = previousButtons;
    if (flags & LEFT_UP)
        flags &= ~(LEFT_UP | LEFT_HELD);
    if (flags & RIGHT_UP)
        flags &= ~(RIGHT_UP | RIGHT_HELD);
    flags &= LEFT_HELD | RIGHT_HELD;
    for (const Click& c : clicks) {
        if (c.type == Click::BUTTON_PRESSED) {
            if (c.code == 3)
                flags |= LEFT_DOWN | LEFT_HELD;
            else if (c.code == 4)
                flags |= RIGHT_DOWN | RIGHT_HELD;
        } else if (c.type == Click::BUTTON_RELEASED) {
            // A press earlier in this frame stays: a tap (press and release
            // read together) is a click, its went down before its went up.
            if (c.code == 3)
                flags |= LEFT_UP;
            else if (c.code == 4)
                flags |= RIGHT_UP;
        }
    }
    buttons = previousButtons = flags;
}

// Needs a device; update() checks for one before calling.
void FilteredInput::getInput() {
    device->readBuffered(keyEvents, mouseEvents);
    device->updateKeyboard();
    // With the sums as they stood (the previous frame's) and the time since init.
    auto queue = [this](int32_t type, const InputEventList::Entry& e) {
        // The unsigned subtraction gives the right elapsed time even when the millisecond counter
        // wraps.
        clicks.push_back(Click{type, e.code, sumX, sumY, sumWheel, (int32_t)((unsigned)e.time - initTime)});
    };
    for (int i = 0; i < keyEvents.count; ++i) {
        const InputEventList::Entry& e = keyEvents.entries[i];
        queue(e.value ? Click::KEY_PRESSED : Click::KEY_RELEASED, e);
    }
    for (int i = 0; i < mouseEvents.count; ++i) {
        const InputEventList::Entry& e = mouseEvents.entries[i];
        // Codes 0 to 2 are the x, y and wheel axes; higher ones are buttons. Y is negated, so a
        // device value of 10 counts as -10.
        if (e.code <= 2) {
            int delta;
            if (e.code == 2)
                delta = e.value > 0 ? 1 : e.value < 0 ? -1 : 0;
            else
                delta = clampDelta(e.code == 1 ? -e.value : e.value);
            int since = (int)((unsigned)e.time - lastMoveTime);
            lastMoveTime = (unsigned)e.time;
            Move m;
            m.axisDelta = (unsigned char)((e.code << 6) | (delta & 0x3F));
            m.time = (unsigned char)(since < 0 ? 0 : since);
            moves.push_back(m);
        } else {
            queue(e.value ? Click::BUTTON_PRESSED : Click::BUTTON_RELEASED, e);
        }
    }
}

// Relies on update() having refreshed the device's keyboard state. Modifiers are gathered before
// the key loop, so a shift pressed in the same frame already marks the other keys. A code fits in
// the low 8 bits and never collides with the flag bits. The timer restarts only when a key has
// repeated.
void FilteredInput::processKeyboardWithRepeat(float frameTime) {
    keyboardBuffer.clear();
    repeatTimer += frameTime;
    if (!device)
        return;
    modifiers = 0;
    if (device->isKeyDown(LEFT_SHIFT))
        modifiers |= LSHIFT_BIT;
    if (device->isKeyDown(RIGHT_SHIFT))
        modifiers |= RSHIFT_BIT;
    if (device->isKeyDown(LEFT_CTRL))
        modifiers |= LCTRL_BIT;
    if (device->isKeyDown(RIGHT_CTRL))
        modifiers |= RCTRL_BIT;
    bool repeated = false;
    for (unsigned code = 0; code < 256; ++code) {
        if (code == LEFT_SHIFT || code == RIGHT_SHIFT || code == LEFT_CTRL || code == RIGHT_CTRL)
            continue;
        if (device->keyPressed((int)code))
            keyboardBuffer.push_back(code | modifiers | PRESSED_BIT);
        else if (device->keyReleased((int)code))
            keyboardBuffer.push_back(code | modifiers | RELEASED_BIT);
        else if (device->isKeyDown((int)code) && repeatTimer > 0.05f) {
            keyboardBuffer.push_back(code | modifiers | REPEAT_BIT);
            repeated = true;
        }
    }
    // All held keys repeat together.
    if (repeated)
        repeatTimer = 0;
}

// Must run before the clicks are cleared. Events apply in queue order, so the last one for a key
// decides its state.
void FilteredInput::processKeyboard() {
    for (const Click& c : clicks)
        if ((c.type == Click::KEY_RELEASED || c.type == Click::KEY_PRESSED) && c.code >= 0 && c.code < 256)
            keyTable[c.code] = c.type == Click::KEY_PRESSED ? 1 : 0;
}

void FilteredInput::getMousePosDelta(MousePos* out) {
    out->x = sumX;
    out->y = sumY;
    out->wheel = sumWheel;
}

bool FilteredInput::isKeyDown(int code) {
    return code >= 0 && code < 256 && keyTable[code] == 1;
}

// Clicks beyond max stay queued in order for the next call; an empty queue or a max of zero or
// less returns 0.
int FilteredInput::getUnprocessedClicks(Click* out, int max) {
    int n = max < (int)clicks.size() ? max : (int)clicks.size();
    if (n <= 0)
        return 0;
    std::memcpy(out, clicks.data(), n * sizeof(Click));
    clicks.erase(clicks.begin(), clicks.begin() + n);
    return n;
}

// Button clicks are copied too, with their button number as the key and down false, since only a
// key press sets it.
void FilteredInput::processUnprocessedClicks(InputBuffer<KeyBufferData, 128>& buffer) {
    for (const Click& c : clicks) {
        if (buffer.count >= InputBuffer<KeyBufferData, 128>::CAPACITY)
            break;
        buffer.entries[buffer.count++] =
            KeyBufferData{(unsigned char)c.code, c.type == Click::KEY_PRESSED, c.time};
    }
}
