#pragma once

#include "foundation/TextBuffer.h"
#include "graphics/Font.h"
#include "graphics/ResourceHandle.h"
#include "gui/MColor.h"
#include "gui/MRectangle.h"
#include "gui/MString.h"

#include <string>

namespace MsGUI {

// How a control's caption looks and where it lies: font, scale, colour,
// alignment and padding, the word-wrapped lines and the tight box they take
// in GUI space. Layout runs when text or size change; Draw runs inside the
// GUI's drawing pass (GL space). A secret caption is measured and drawn as
// asterisks. A caption whose font cannot be had lays out as an empty box at
// its aligned place and draws nothing.
class MTextDisplaySettings {
public:
    // The font every caption starts with.
    static constexpr const char* DEFAULT_FONT = "new";
    // Lines a caption may wrap into.
    enum { MAX_LINES = 500 };

    MTextDisplaySettings();
    // Copies every field, the lines too; the font is shared.
    MTextDisplaySettings(const MTextDisplaySettings& other);
    // Copies font, padding, size, colour, alignments and text box and clears
    // the multi-line flag; opacity, secret flag and lines stay.
    MTextDisplaySettings& operator=(const MTextDisplaySettings& other);
    ~MTextDisplaySettings() = default;

    // Font "new", size 14, white, centred both ways, empty box, opacity 1,
    // neither multi-line nor secret; padding and lines stay.
    void SetDefaults();
    void SetFont(const MString& name);
    // Wraps text to area minus padding and places the tight box in it.
    void Layout(const MString& text, const MRectangle& area);
    void Draw();

    // Null when the font is missing (its name logged once).
    const Font* GetFont() const;

    float m_Opacity = 1.0f;
    ResourceHandle<Font> m_Font;
    float m_Size = 14.0f;
    MColor m_Color;
    MRectangle m_TextRect;
    TEXT_ALIGMENT m_HAlign = TEXT_ALIGN_HCENTER;
    TEXT_ALIGMENT m_VAlign = TEXT_ALIGN_VCENTER;
    // Four margins: left, top, right, bottom.
    MRectangle m_Padding;
    int m_MultiLine = 0;
    int m_Secret = 0;
    TextBuffer m_Lines;

private:
    // Line i as drawn and measured: masked when secret.
    float lineWidth(const Font* font, int i) const;

    // For the one log line of a missing font.
    std::string fontName;
};

} // namespace MsGUI
