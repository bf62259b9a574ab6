#include "interface/MGameOrderDispatcher.h"

namespace MsGUI {

MGameOrderDispatcher* MGameOrderDispatcher::Instance() {
    static MGameOrderDispatcher dispatcher;
    return &dispatcher;
}

} // namespace MsGUI
