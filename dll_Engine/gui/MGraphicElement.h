#pragma once

#include "foundation/math/MVector2.h"
#include "foundation/math/MVector4.h"
#include "graphics/ITexture.h"
#include "graphics/ResourceHandle.h"
#include "gui/ControlEnums.h"
#include "gui/MColor.h"
#include "gui/MDrawData.h"
#include "gui/MFunction.h"
#include "gui/MPoint.h"
#include "gui/MQuad2D.h"
#include "gui/MRectangle.h"

#include <vector>

namespace MsGUI {

class MBaseControl;
struct MControlStateTime;

// The drawing unit of every control: a quad with a colour, opacities, a
// list of textures, texture rectangles and state colours, and a behaviour
// that chooses how it draws and how it answers control states. The
// texture-map type (mirrored skin, nine-slice) wins over the behaviour.
// Besides plain skins it draws the in-game interface's icons, selection
// boxes and brackets, fed through the six draw-data values. All drawing is
// in the GUI's GL-space projection and goes through GuiDrawSink; textures
// are bound on unit 0. Indices and states from scripts are checked: one
// outside a vector names no entry, and a missing texture or rectangle
// leaves out the piece that needs it.
class MGraphicElement {
public:
    // The state whose strip frames draw at alpha 0.7.
    enum { STATE_DISABLED = 3 };

    // What the element asks of the control room: the owner's scale and the
    // interface's active group id. Unset, an owner scales by 1 and no group
    // is active.
    static MMath::MVector2 (*OwnerScale)(const MBaseControl* owner);
    static int (*ActiveGroupID)();

    // A window viewport in pixels.
    struct Viewport {
        int x = 0, y = 0, width = 0, height = 0;
    };

    MGraphicElement();
    // One texture, drawn through a pixel rectangle (null: all of it) in a
    // colour (null: white): check glyphs, carets, highlights.
    MGraphicElement(ResourceHandle<ITexture> texture, MRectangle* textureRectangle, MColor* colour);
    // Copies the look (colour, textures, quad, skin scale, behaviour, map
    // type, vectors, render procedure), not owner, opacity, translation,
    // state, draw data or control rectangle.
    MGraphicElement(const MGraphicElement& other);
    MGraphicElement& operator=(const MGraphicElement& other);
    ~MGraphicElement();

    // White, no procedure, no current texture, default quad, skin scale 2,
    // state 0, opacities 1; behaviour, map type and vectors stay.
    void DefultElement();

    void SetControlRect(const MRectangle& rectangle, const MPoint* translation);
    // Values not above 0 keep the stored one.
    void SetSkinScale(float x, float y);
    void SetBehaviour(int value) { m_Behaviour = value; }
    int GetBehaivoir() const { return m_Behaviour; }
    void SetTMapType(int value) { m_TMapType = value; }
    int GetTMapType() const { return m_TMapType; }
    // Non-null: behaviour 6 and map type 0 with that procedure.
    void SetRenderFunction(MRenderFunction function);
    MRenderFunction GetRenderFunction() const { return m_RenderProc; }
    void SetOwner(MBaseControl* owner) { m_Owner = owner; }
    MBaseControl* GetOwner() const { return m_Owner; }
    void SetOpacity(float opacity) { m_Opacity = opacity; }
    float GetOpacity() const { return m_Opacity; }
    void SetCurrentOpacity(float opacity) { m_CurrOpacity = opacity; }
    float GetCurrOpacity() const { return m_CurrOpacity; }

    void SetColor(const MColor& colour, int index);
    void SetImage(ResourceHandle<ITexture> texture, int index, MRectangle* rectangle);
    void SetTextureUV(int index, const MRectangle& rectangle);
    void RefreshElement();
    void SetState(int state);
    int GetState() const { return m_State; }
    void SetStateColor(int state);
    void SetStateUW(int state, int frames);

    // An index outside 0 to 5 is ignored; a read of one answers 0.
    void SetDrawData(float value, int index) { m_DrawData.SetData(value, index); }
    void SetDrawData(const MDrawData& data) { m_DrawData = data; }
    float GetDrawData(int index) const { return m_DrawData.GetData(index); }
    void GetDrawData(MDrawData& data) const { data = m_DrawData; }

    ResourceHandle<ITexture> GetTexture(int index) const;
    int GetTextureNumber() const { return (int)m_Textures.size(); }
    MRectangle GetTextureRect(int index) const;
    // The control rectangle moved by the parent translation, as (right,
    // bottom, left, top).
    MMath::MVector4 GetDimesion() const;

    void Draw();
    // Behaviour 1's hover glow, then Draw.
    void Draw(MControlStateTime* times);
    // Draw clipped to a rectangle of window pixels.
    void DrawSciss(const MRectangle& rectangle);
    void DrawCallbackRender();
    // The element's screen rectangle as the GL viewport; returns it in
    // window pixels. ResetViewport restores what it saved.
    Viewport ApplyViewport();
    void ResetViewport();
    void DrawCoolDown(float fraction, const MColor& colour);
    void DrawTestRect(const MRectangle& rectangle, const MRectangle& textureRectangle, const MColor& colour);
    // The quad's width read in window pixels (the edit box's caret).
    void DrawTransformed(float alpha);

    void DrawBasic();
    void DrawFlipedByY();
    void DrawAVI();
    void DrawQuadNoUW();
    void DrawLine();
    void DrawSelectionBox();
    void DrawSkin();
    void DrawSkin9();
    void DrawGene();
    void DrawShip();
    void DrawSoftSelection();
    void DrawWeapon();

    MBaseControl* m_Owner = nullptr;
    float m_Opacity = 1.0f;
    float m_CurrOpacity = 1.0f;
    MColor m_Color;
    ResourceHandle<ITexture> m_Texture;
    MQuad2D m_Quad;
    int m_State = 0;
    float m_SkinScaleX = 2.0f;
    float m_SkinScaleY = 2.0f;
    MPoint m_Translation;
    int m_Behaviour = CB_TEXTURED;
    int m_TMapType = CTMAP_DEFAULT;
    MRenderFunction m_RenderProc = nullptr;
    MDrawData m_DrawData;
    std::vector<MColor> m_StateColors;
    std::vector<MRectangle> m_TexRects;
    std::vector<ResourceHandle<ITexture>> m_Textures;
    MRectangle m_ControlRect;
};

} // namespace MsGUI
