#pragma once

#include "GuiFixtures.h"
#include "InterfaceFixture.h"
#include "gui/MButton.h"
#include "gui/MGraphicElement.h"

#include <cstdlib>
#include <initializer_list>

namespace guitest {

// A kind whose state word a test may set.
template <class Kind> class Open : public Kind {
public:
    using Kind::Kind;
    void setState(unsigned bits) { this->m_State = bits; }
};

// The kinds on an empty GUI with fonts and textures in memory; chunks bound
// as "eN" come back as the numbers of the events raised.
class ControlsTest : public GuiTest {
protected:
    // Binds "eN" to each event slot named.
    static void handle(MBaseControl* c, std::initializer_list<int> events) {
        for (int e : events)
            bind(c, e, ("e" + std::to_string(e)).c_str());
    }
    // The events raised since the last call, in order.
    std::vector<int> raised() {
        std::vector<int> out;
        for (const Posted& p : run())
            if (p.chunk.size() > 1 && p.chunk[0] == 'e')
                out.push_back(std::atoi(p.chunk.c_str() + 1));
        return out;
    }
    // A description of the type at (x, y, w, h) under parent (0: a root),
    // its skin a four-frame strip (which keeps the skin state).
    static MControlDescription* kind(int type, int x, int y, int w, int h, int parent = 0) {
        MControlDescription* d = describe(type, parent, x, y, w, h);
        d->m_Element.SetBehaviour(CB_STRIP4);
        return d;
    }
    // Places a control made outside CreateControl like a created one.
    template <class T> T* place(T* c) {
        if (MBaseControl* up = c->GetParentControl())
            up->AddControl(c);
        else
            gui->AddControl(c);
        c->SetVisible(1);
        return c;
    }
    template <class T> T* created(MControlDescription* d) {
        MBaseControl* c = gui->CreateControl(d);
        c->SetVisible(1);
        return static_cast<T*>(c);
    }
    // A template description kept by the interface, with its id.
    int keepTemplate(MControlDescription* d) {
        d->m_ParentID = MGUIInterface::TEMPLATE_PARENT_ID;
        gui->AddControlDescription(d);
        return d->m_ControlID;
    }
    // A plain textured skin of one 16 x 16 texture.
    void giveSkin(MBaseControl* c, const std::string& name) { *c->GetSkin() = skinOf(name); }
    static MPoint pt(int x, int y) { return MPoint(x, y); }
    // An element of one texture over the whole of it.
    MGraphicElement skinOf(const std::string& name) {
        MGraphicElement e;
        ResourceHandle<ITexture> t = textures.make(name, 16, 16);
        e.m_Texture = t;
        e.m_Textures.push_back(t);
        e.m_TexRects.push_back(MRectangle(0, 0, 16, 16));
        e.m_StateColors.push_back(MColor());
        e.RefreshElement();
        return e;
    }

    FixedFontManager fonts;
    TextureFixture textures;
    RecordingSink sink;

    static constexpr unsigned SHIFT = 0x80000000u;
    static constexpr unsigned CTRL = 0x10000000u;
};

} // namespace guitest
