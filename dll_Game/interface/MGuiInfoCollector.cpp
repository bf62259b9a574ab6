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

} // namespace MsGUI
