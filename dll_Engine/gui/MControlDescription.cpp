#include "gui/MControlDescription.h"

#include "gui/MGUIInterface.h"

namespace MsGUI {

MControlDescription::MControlDescription() {
    DefaultControl();
}

MControlDescription::MControlDescription(const MControlDescription& other) {
    DefaultControl();
    copyFrom(other);
}

MControlDescription& MControlDescription::operator=(const MControlDescription& other) {
    if (this != &other)
        copyFrom(other);
    return *this;
}

void MControlDescription::DefaultControl() {
    m_ControlID = MGUIInterface::GetNewID();
}

void MControlDescription::Reset() {}

void MControlDescription::copyFrom(const MControlDescription&) {
    m_ControlID = MGUIInterface::GetNewID();
}

} // namespace MsGUI
