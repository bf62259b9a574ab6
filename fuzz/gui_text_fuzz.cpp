// Captions come from downloaded worlds and profiles: the bytes as a GUI
// string (counted, a code point inserted and a character removed at every
// position) and laid out as plain and secret captions. Players type and
// paste them: the same bytes typed and pasted into edit boxes with limits
// and allowed sets.
#include "FuzzSupport.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "gui/MControlDescription.h"
#include "gui/MEditBox.h"
#include "gui/MGUIInterface.h"
#include "gui/MString.h"
#include "gui/MTextDisplaySettings.h"
#include "platform/Clipboard.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Widths that depend on the text, so wrapping takes many paths: a character
// is 1 + (its first byte mod 3) units, a blank 1.
class VaryingFont : public Font {
public:
    static float width(const char* text, int count) {
        float w = 0;
        int n = 0;
        for (const unsigned char* p = (const unsigned char*)text; p && *p && n < count; ++p)
            if ((*p & 0xC0) != 0x80) {
                w += 1.0f + (float)(*p % 3);
                ++n;
            }
        return w;
    }
    float calcWidth(const char* text) const override { return width(text, 1 << 30); }
    float calcWidth(const char* text, int count) const override { return width(text, count); }
    int calcFit(const char* text, float w, float scale) const override {
        int n = 0;
        float sum = 0;
        for (const unsigned char* p = (const unsigned char*)text; p && *p; ++p)
            if ((*p & 0xC0) != 0x80) {
                sum += (1.0f + (float)(*p % 3)) * scale;
                if (sum >= w)
                    break;
                ++n;
            }
        return n;
    }
    float getSpaceWidth() const override { return 1.0f; }
};

class Fonts : public FontManager {
protected:
    Font* createFromParams(const ResourceCreateParams&) override { return new VaryingFont(); }
};

// Characters counted independently of MString: one per byte that is not a
// continuation of a sequence MString would step over.
bool validUtf8(const char* s) {
    const unsigned char* p = (const unsigned char*)s;
    while (*p) {
        int k = *p < 0x80 ? 1 : *p < 0xC0 ? 0 : *p < 0xE0 ? 2 : *p < 0xF0 ? 3 : *p < 0xF8 ? 4 : 0;
        if (k == 0)
            return false;
        for (int i = 1; i < k; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += k;
    }
    return true;
}

// The code points of valid UTF-8.
std::vector<int> codePoints(const char* s) {
    std::vector<int> out;
    for (const unsigned char* p = (const unsigned char*)s; p && *p;) {
        const int k = *p < 0x80 ? 1 : *p < 0xE0 ? 2 : *p < 0xF0 ? 3 : 4;
        int c = k == 1 ? *p : *p & (0x7F >> k);
        for (int i = 1; i < k; ++i)
            c = c << 6 | (p[i] & 0x3F);
        out.push_back(c);
        p += k;
    }
    return out;
}

// Typed byte by byte (as code points) and as the leading code point, then
// pasted whole: the caption stays valid, within its limit and its set.
void typeAndPaste(const std::string& text, int codePoint, const uint8_t* data) {
    MsGUI::MGUIInterface* gui = MsGUI::MGUIInterface::Instance();
    auto* d = new MsGUI::MControlDescription();
    d->m_Type = 4;
    d->m_MaxChar = data[1] % 40 - 2;
    const std::string allowed = text.substr(0, 6);
    if ((data[0] & 1) && validUtf8(allowed.c_str()))
        d->m_AllowedChars = MString(allowed.c_str());
    d->m_TextSettings.m_Secret = data[2] & 1;
    auto* box = static_cast<MsGUI::MEditBox*>(gui->CreateControl(d));
    gui->SetControlInFocus(box->GetID());
    platform::setMemoryClipboard(text.c_str());
    box->HandleKey(codePoint, 0);
    for (size_t i = 0; i < text.size() && i < 64; ++i)
        box->HandleKey((unsigned char)text[i], data[3] & 1);
    for (int twice = 0; twice < 2; ++twice) {
        box->MoveCaret(data[twice] % 8);
        gui->SetShiftCtrlState(0x10000000u);
        box->HandleKey(22, 0);
        gui->SetShiftCtrlState(0);
    }
    const MString& caption = box->GetText();
    const char* got = caption.GetString() ? caption.GetString() : "";
    fuzz::check(validUtf8(got), "what an edit box takes is valid UTF-8");
    fuzz::check(caption.GetLen() <= box->GetMaxChars(), "an edit box keeps its limit");
    fuzz::check(box->GetCaret() >= 0 && box->GetCaret() <= caption.GetLen(), "the caret stays in the text");
    for (int c : codePoints(got))
        fuzz::check(box->Accepts(c), "an edit box holds only characters it accepts");
    gui->RemoveControl(box->GetID());
    gui->CollectGarbage();
    platform::clearMemoryClipboard();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fonts* fonts = [] {
        Fonts* f = new Fonts();
        FontManager::manager = f;
        return f;
    }();
    (void)fonts;
    if (size < 4)
        return 0;
    const int codePoint =
        (int)((uint32_t)data[0] << 24 | (uint32_t)data[1] << 16 | (uint32_t)data[2] << 8 | data[3]);
    std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
    text = text.substr(0, text.find('\0'));

    const MString s(text.c_str());
    const int length = s.GetLen();
    fuzz::check(length <= s.GetLenInBytes(), "a character takes at least one byte");
    fuzz::check(s.GetLenInBytes() == (int)text.size() || length == MString::MAX_CHARS, "bytes kept");
    const bool valid = validUtf8(text.c_str());
    for (int at = -1; at <= length + 1 && at < 256; ++at) {
        MString inserted(s);
        const int ok = inserted.InsertChar(at, codePoint);
        fuzz::check(inserted.GetLen() == length + ok, "an insertion adds one character or none");
        if (ok && valid)
            fuzz::check(validUtf8(inserted.GetString()), "inserting into valid text keeps it valid");
        MString removed(s);
        const int gone = removed.RemoveChar(at);
        fuzz::check(gone == (at >= 0 && at <= length), "removal refuses only bad positions");
        // In broken text the pieces either side of a removed character may
        // join into one.
        fuzz::check(removed.GetLen() <= length, "a removal adds nothing");
        if (valid) {
            fuzz::check(removed.GetLen() == length - (gone && at < length), "a removal takes one character");
            fuzz::check(validUtf8(removed.GetString()), "removing from valid text keeps it valid");
        }
    }

    for (int secret = 0; secret < 2; ++secret) {
        MsGUI::MTextDisplaySettings caption;
        caption.m_Secret = secret;
        caption.m_Size = 1.0f + (float)(data[0] % 20);
        caption.m_HAlign = (MsGUI::TEXT_ALIGMENT)(data[1] % 7);
        caption.m_VAlign = (MsGUI::TEXT_ALIGMENT)(data[2] % 7);
        caption.Layout(s, MsGUI::MRectangle(0, 0, 1 + data[3], 100));
        fuzz::check(caption.m_TextRect.GetHeight() >= 0, "a caption's box has a height");
    }
    typeAndPaste(text, codePoint, data);
    return 0;
}
