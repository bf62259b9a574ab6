/*
 * Lays captions out and draws them. Layout wraps the text into m_Lines, measures the widest line
 * and aligns the resulting box; Draw relies on those lines, the box and the multi-line flag, so
 * Layout has to run first. Both look the font up through GetFont and honour the secret flag, so
 * the measured width matches what is drawn.
 */
#include "gui/MTextDisplaySettings.h"

#include "foundation/Log.h"
#include "framework/Framework.h"
#include "graphics/FontManager.h"
#include "gui/GuiDrawSink.h"
#include "gui/MSecretMask.h"

#include <set>

namespace MsGUI {

namespace {

// Draw subtracts the box's top from this, because GUI y grows downwards while the drawing pass
// counts upwards.
const int GUI_HEIGHT = 1024;

// Each missing font is named in the log once.
void reportMissingFont(const std::string& name) {
    static std::set<std::string> reported;
    // insert reports false for a name already in the set. GetFont runs on every Layout and Draw,
    // so without this a missing font would flood the log.
    if (!reported.insert(name).second)
        return;
    if (Framework::framework && Framework::framework->log)
        Framework::framework->log->append("GUI: font \"%s\" is missing; its captions are not shown\n",
                                          name.c_str());
}

} // namespace

MTextDisplaySettings::MTextDisplaySettings() : m_Lines(MAX_LINES) {
    SetDefaults();
}

MTextDisplaySettings::MTextDisplaySettings(const MTextDisplaySettings& other) = default;

MTextDisplaySettings& MTextDisplaySettings::operator=(const MTextDisplaySettings& other) {
    if (this == &other)
        return *this;
    m_Font = other.m_Font;
    fontName = other.fontName;
    m_Padding = other.m_Padding;
    m_Size = other.m_Size;
    m_Color = other.m_Color;
    m_HAlign = other.m_HAlign;
    m_VAlign = other.m_VAlign;
    m_TextRect = other.m_TextRect;
    // The source's flag would describe lines that are not copied; the next Layout sets it again.
    m_MultiLine = 0;
    return *this;
}

void MTextDisplaySettings::SetDefaults() {
    SetFont(MString(DEFAULT_FONT));
    m_Size = 14.0f;
    m_Color = MColor(1, 1, 1, 1);
    m_HAlign = TEXT_ALIGN_HCENTER;
    m_VAlign = TEXT_ALIGN_VCENTER;
    m_TextRect = MRectangle();
    m_Opacity = 1.0f;
    m_MultiLine = 0;
    m_Secret = 0;
}

// The name is kept beside the handle so that GetFont can report it. Without a font manager the
// handle stays empty and GetFont returns null.
void MTextDisplaySettings::SetFont(const MString& name) {
    fontName = name.GetString() ? name.GetString() : "";
    m_Font = FontManager::manager ? FontManager::manager->create(fontName.c_str()) : ResourceHandle<Font>();
}

const Font* MTextDisplaySettings::GetFont() const {
    const Font* f =
        FontManager::manager && !m_Font.isNull() ? FontManager::manager->getResource(m_Font) : nullptr;
    if (!f)
        reportMissingFont(fontName);
    return f;
}

// The result is for size 1; callers multiply it by m_Size.
float MTextDisplaySettings::lineWidth(const Font* font, int i) const {
    const char* line = m_Lines.getLine(i);
    if (m_Secret)
        return font->calcWidth(MSecretMask(line));
    return font->calcWidth(line);
}

void MTextDisplaySettings::Layout(const MString& text, const MRectangle& area) {
    const Font* f = GetFont();
    m_TextRect = area;
    if (!f) {
        // Nothing to measure with: an empty box where the text would sit.
        m_Lines.Clear();
        m_MultiLine = 0;
        m_TextRect.SetSize(0, 0);
    } else {
        m_Lines.setLineSize(area.GetWidth() - m_Padding.right - m_Padding.left);
        m_Lines.setFontSize(m_Size);
        m_Lines.fromFormattedString(text.GetString() ? text.GetString() : "", f);
        const int n = m_Lines.getNumLines();
        m_MultiLine = n > 1 ? 1 : 0;
        // The line height is truncated before multiplying: with a font size of 1 and m_Size 14.5,
        // three lines take 3 * 14 = 42, not 43.
        m_TextRect.SetHeight(n * (int)(f->getSize() * m_Size));
        float w = 0.0f;
        for (int i = 0; i < n; ++i) {
            const float lw = lineWidth(f, i);
            if (lw > w)
                w = lw;
        }
        m_TextRect.SetWidth((int)(w * m_Size));
    }
    // Alignment needs the final width and height, so it comes last, one call for each axis.
    m_TextRect.Align(area, m_Padding, m_HAlign);
    m_TextRect.Align(area, m_Padding, m_VAlign);
}

void MTextDisplaySettings::Draw() {
    const Font* f = GetFont();
    if (!f || m_Lines.getNumLines() == 0)
        return;
    GuiDrawSink* sink = GuiDrawSink::current();
    sink->color(m_Color.r, m_Color.g, m_Color.b, m_Color.a * m_Opacity);
    const int s = (int)m_Size;
    const int top = GUI_HEIGHT - m_TextRect.top;
    const int left = m_TextRect.left;
    // With a single line the box is as wide as the line, so left already carries the alignment.
    if (!m_MultiLine) {
        const char* line = m_Lines.getLine(0);
        if (m_Secret)
            sink->text(MSecretMask(line), left, top - s, m_Size, m_Size, f);
        else
            sink->text(line, left, top - s, m_Size, m_Size, f);
        return;
    }
    const float width = (float)m_TextRect.GetWidth();
    for (int i = 0; i < m_Lines.getNumLines(); ++i) {
        const char* line = m_Lines.getLine(i);
        // Each line is aligned within the box: in a box 100 wide, a line of 60 starts 20 in when
        // centred and 40 in when right-aligned.
        const float lw = lineWidth(f, i) * m_Size;
        int x = left;
        if (m_HAlign == TEXT_ALIGN_HCENTER)
            x = (int)((float)left + (width - lw) / 2.0f);
        else if (m_HAlign == TEXT_ALIGN_RIGHT)
            x = (int)((float)left + width - lw);
        // Text is placed by its lower edge, one line height below the line's top: with s = 14, the
        // third line sits at top - 42.
        const int y = top - i * s - s;
        if (m_Secret)
            sink->text(MSecretMask(line), x, y, m_Size, m_Size, f);
        else
            sink->text(line, x, y, m_Size, m_Size, f);
    }
}

} // namespace MsGUI
