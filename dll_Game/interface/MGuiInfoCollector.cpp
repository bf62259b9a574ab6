#include "interface/MGuiInfoCollector.h"

namespace MsGUI {

MGuiInfoCollector* MGuiInfoCollector::instance_ = nullptr;

MGuiInfoCollector* MGuiInfoCollector::Instance() {
    if (!instance_)
        instance_ = new MGuiInfoCollector();
    return instance_;
}

MGuiInfoCollector::~MGuiInfoCollector() {
    if (instance_ == this)
        instance_ = nullptr;
}

void MGuiInfoCollector::ClearAll() {
    activePlayerId = -1;
    for (Group& g : groups)
        g.clear();
    activeSelection.clear();
    diplomacyList.clear();
}

} // namespace MsGUI
