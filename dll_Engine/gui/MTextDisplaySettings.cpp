#include "gui/MTextDisplaySettings.h"

namespace MsGUI {

MTextDisplaySettings::MTextDisplaySettings() : m_Lines(MAX_LINES) {}

MTextDisplaySettings::MTextDisplaySettings(const MTextDisplaySettings& other) = default;

MTextDisplaySettings& MTextDisplaySettings::operator=(const MTextDisplaySettings&) {
    return *this;
}

void MTextDisplaySettings::SetDefaults() {}
void MTextDisplaySettings::SetFont(const MString&) {}
void MTextDisplaySettings::Layout(const MString&, const MRectangle&) {}
void MTextDisplaySettings::Draw() {}
const Font* MTextDisplaySettings::GetFont() const {
    return nullptr;
}
float MTextDisplaySettings::widestLine(const Font*) const {
    return 0.0f;
}

} // namespace MsGUI
