// The id counter shared by controls and key action sets.
#include "gui/MGUIInterface.h"

namespace MsGUI {

int MGUIInterface::m_UniqueID = 1000;

int MGUIInterface::GetNewID() {
    return ++m_UniqueID;
}

void MGUIInterface::UpdateID(int id) {
    if (id >= m_UniqueID)
        m_UniqueID = id;
}

} // namespace MsGUI
