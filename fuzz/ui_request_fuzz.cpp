// One tick's interface requests of the trigger scripts (events 31 to 55 with
// records of any values) and the screens' "UIORD_DONE" posts with any
// arguments, through the order processor and its handler on a headless
// collector: every path stays inside its buffer, nothing is posted past
// its arguments.
#include "FuzzGame.h"
#include "foundation/FloatBits.h"

#include "lua/EventReactor.h"
#include "interface/MGuiInfoCollector.h"
#include "interface/MUiOrderProcessor.h"
#include "world/Message.h"
#include "world/Messenger.h"

#include <cstring>
#include <string>

namespace {

uint32_t word(const uint8_t*& p, const uint8_t* end) {
    uint32_t w = 0;
    for (int i = 0; i < 4 && p < end; ++i)
        w |= uint32_t(*p++) << (8 * i);
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::gameState();
    Framework* fw = Framework::framework;
    Messenger* m = fw->messenger;
    MsGUI::MGuiInfoCollector::Instance()->SetActivePlayerID(size ? int(data[0] % 3) - 1 : 0);
    MUiOrderProcessor* processor = MUiOrderProcessor::Instance();
    processor->RegisterLuaConstants();
    m->registerListener(MUiOrderProcessor::ORDER_DONE_EVENT);
    const uint8_t* p = data + (size ? 1 : 0);
    const uint8_t* end = data + size;
    int records = 0;
    while (p < end && records++ < 64) {
        const uint8_t kind = *p++;
        if (kind & 1) {
            // The screens' answer: up to seven numbers or texts.
            EventData args[7];
            const int n = (kind >> 1) % 8;
            for (int i = 0; i < n; ++i) {
                const uint32_t w = word(p, end);
                if (w & 1) {
                    args[i] = EventData(std::to_string(int32_t(w)).c_str());
                } else {
                    args[i] = EventData(double(FloatBits::toFloat(w)));
                }
            }
            gEventReactor.postEvent("UIORD_DONE", args[0], args[1], args[2], args[3], args[4], args[5],
                                    args[6]);
            continue;
        }
        int32_t words[Message::NUM_PARAMETERS] = {};
        const int count = 1 + (kind >> 1) % 70;
        for (int i = 0; i < count; ++i)
            words[i] = int32_t(word(p, end));
        m->injectEvent(31 + (kind >> 1) % 25, words, fw->tickCount);
    }
    processor->ProcessUiOrders();
    gEventReactor.ExecuteAll();
    m->clearResultEvents();
    m->advance();
    ++fw->tickCount;
    m->clearResultEvents();
    return 0;
}
