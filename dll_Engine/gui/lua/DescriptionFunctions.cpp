// "mAddControl": a control description read from a script table, with the
// interface's default description for the keys the table leaves out; and
// the setters of that default description.
#include "foundation/IntConvert.h"
#include "foundation/Log.h"
#include "foundation/FileServer.h"
#include "framework/Framework.h"
#include "graphics/ITextureManager.h"
#include "gui/MBaseControl.h"
#include "gui/MControlDescription.h"
#include "gui/MControlEvents.h"
#include "gui/MFunction.h"
#include "gui/MFunctionManager.h"
#include "gui/MGUIInterface.h"
#include "gui/lua/GuiLua.h"

#include <cstring>
#include <vector>

namespace MsGUI {
namespace guilua {

namespace {

// A description being filled. Reading a table can still raise a Lua error
// (out of memory), which unwinds past the reader without destructors; the
// next call frees what the interrupted one held.
MControlDescription*& pending() {
    // One pointer outlives every call, and the reference lets mAddControl both free the held
    // description and null it through the same name.
    static MControlDescription* d = nullptr;
    return d;
}

// Font names are bare names inside the fonts folder. Another is a font
// that is not there: the caption lays out empty.
void setFont(MTextDisplaySettings& settings, const char* name) {
    // The check comes before the name reaches SetFont. A refused name replaces the current font
    // with an empty handle, so it doesn't fall back to the default font.
    if (FileServer::isSafeFileName(name))
        settings.SetFont(MString(name));
    else
        settings.m_Font = ResourceHandle<Font>();
}

// ---- table fields, read without metamethods --------------------------------------------

struct Reader {
    // Callers pass a positive index taken from lua_gettop or an argument. It keeps naming the same
    // table however many values are pushed above it.
    lua_State* L;
    int table;

    // Pushes t[key]; the caller pops.
    void push(const char* key) const { rawField(L, table, key); }
    // Lua's own test, so a string such as "12" counts as a number too.
    bool isNumber(const char* key) const {
        push(key);
        const bool yes = lua_isnumber(L, -1) != 0;
        lua_pop(L, 1);
        return yes;
    }
    // The fallback passes through the same conversion as the value; an int survives the trip
    // through double unchanged.
    int integer(const char* key, int fallback) const {
        return IntConvert::toInt(rawNumber(L, table, key, fallback));
    }
    float real(const char* key, float fallback) const {
        return clampReal(rawNumber(L, table, key, fallback));
    }
    // Only nil clears a flag: SECRET = false is a value, so it sets the flag just as true does.
    bool flag(const char* key) const {
        push(key);
        const bool set = !lua_isnil(L, -1);
        lua_pop(L, 1);
        return set;
    }
    // Any value but nil read as a number (0 when it is not one).
    bool present(const char* key, int& out) const {
        // The answer tells an absent key from an explicit 0, which integer() with a fallback of 0
        // can't do. ONTOP depends on that difference.
        push(key);
        const bool set = !lua_isnil(L, -1);
        out = toInt(L, -1);
        lua_pop(L, 1);
        return set;
    }
};

// Calls read with the table t[key] on the stack top when it is a table.
template <class F> void withTable(const Reader& r, const char* key, F read) {
    // The value is popped whether or not it was a table. The callback must leave the stack as it
    // found it, or this pop removes its leftover and the table stays behind.
    r.push(key);
    if (isTable(r.L, -1))
        read(lua_gettop(r.L));
    lua_pop(r.L, 1);
}

// Calls read with t[i] on the stack top for i = 1, 2, ... while it is a table.
template <class F> void eachTable(lua_State* L, int table, F read) {
    // The first element that isn't a table ends the list: of {a, b, 5, c} with a, b and c tables,
    // only a and b are read. The callback must leave the stack balanced here too.
    for (int i = 1;; ++i) {
        lua_rawgeti(L, table, i);
        if (!isTable(L, -1)) {
            lua_pop(L, 1);
            return;
        }
        read(lua_gettop(L));
        lua_pop(L, 1);
    }
}

// Fills the drawing part of a description. Each list is cleared only once its key proves to be a
// table, so an absent COLORS, TEXRECTS or MATNAMES keeps what the element already held.
void readElement(lua_State* L, int t, MGraphicElement& e) {
    const Reader r{L, t};
    e.SetTMapType(r.integer("TMAPTYPE", 0));
    withTable(r, "COLORS", [&](int list) {
        e.m_StateColors.clear();
        eachTable(L, list, [&](int c) { e.m_StateColors.push_back(rawColor(L, c, 0.0f)); });
    });
    withTable(r, "TEXRECTS", [&](int list) {
        e.m_TexRects.clear();
        eachTable(L, list, [&](int c) { e.m_TexRects.push_back(rawRectangle(L, c)); });
    });
    // A list of texts, so eachTable doesn't fit: the first element without a text form ends it.
    // Numbers have one and count as names.
    withTable(r, "MATNAMES", [&](int list) {
        e.m_Textures.clear();
        for (int i = 1;; ++i) {
            lua_rawgeti(L, list, i);
            const bool text = lua_isstring(L, -1) != 0;
            // The pointer belongs to the string on the stack, so the element is popped only after
            // the texture is loaded. The call can also raise a memory error, which is why it comes
            // before the handle is made.
            const char* name = text ? lua_tostring(L, -1) : nullptr;
            if (!text) {
                lua_pop(L, 1);
                break;
            }
            // A name outside the game's folders is a texture that is not
            // there: its slot stays empty.
            ResourceHandle<ITexture> texture;
            // Without a texture manager each name still yields an empty slot.
            if (ITextureManager::manager && FileServer::isInsideGameFolders(name)) {
                texture = ITextureManager::manager->load(name, false, false);
                // Clamping keeps filtering at one edge from picking up texels of the opposite
                // edge.
                if (ITexture* tex = ITextureManager::manager->getResource(texture))
                    tex->setAddressMode(TEXADDRESS_CLAMP_TO_EDGE, TEXADDRESS_CLAMP_TO_EDGE, TEXADDRESS_CLAMP);
            }
            // Pushed even when empty, so positions match the script's list: a refused second name
            // of three leaves the third texture at index 2.
            e.m_Textures.push_back(texture);
            lua_pop(L, 1);
        }
    });
    e.SetSkinScale(r.real("SKINSCALEX", -1.0f), r.real("SKINSCALEY", -1.0f));
    // Last, once the map type, colours, rectangles, textures and scale are all in place.
    e.RefreshElement();
}

// Each column starts from a fresh MColumnDescription, whose own values are the fallbacks; the
// interface's default description plays no part here.
void readColumns(lua_State* L, int list, std::vector<MColumnDescription>& columns) {
    eachTable(L, list, [&](int t) {
        const Reader r{L, t};
        MColumnDescription c;
        c.Visible = r.integer("VISIBLE", c.Visible);
        c.Width = r.integer("WIDTH", c.Width);
        c.HeaderHAlign = r.integer("HEADER_HALIGN", c.HeaderHAlign);
        c.HeaderVAlign = r.integer("HEADER_VALIGN", c.HeaderVAlign);
        c.RowHAlign = r.integer("ROW_HALIGN", c.RowHAlign);
        c.RowVAlign = r.integer("ROW_VALIGN", c.RowVAlign);
        c.Key = r.integer("KEY", c.Key);
        columns.push_back(c);
    });
}

// Padding from {left, top, right, bottom}: top and right fall back to left,
// bottom to top.
MRectangle padding(bool hasLeft, int left, bool hasTop, int top, bool hasRight, int right, bool hasBottom,
                   int bottom, int resetLeft) {
    // Left is settled first, then top, since the other two copy them. {4, 2} gives left 4, top 2,
    // right 4, bottom 2; {nil, 3} with a resetLeft of 1 gives 1, 3, 1, 3.
    MRectangle p;
    p.left = hasLeft ? left : resetLeft;
    p.top = hasTop ? top : p.left;
    p.right = hasRight ? right : p.left;
    p.bottom = hasBottom ? bottom : p.top;
    return p;
}

// Whether each element was a number is kept beside its value, because an explicit 0 must stay 0
// while a missing element takes its neighbour's value.
MRectangle paddingAt(lua_State* L, int t, int resetLeft) {
    bool has[4];
    int v[4];
    for (int i = 0; i < 4; ++i) {
        lua_rawgeti(L, t, i + 1);
        has[i] = lua_isnumber(L, -1) != 0;
        v[i] = clampCoord(has[i] ? lua_tonumber(L, -1) : 0);
        lua_pop(L, 1);
    }
    return padding(has[0], v[0], has[1], v[1], has[2], v[2], has[3], v[3], resetLeft);
}

// Fills d from the table at t. Keys fall back in three ways: to def, to a fixed value such as 0,
// or to what DefaultControl left in d. eventMap needs room for CONTROL_EVENT_COUNT entries.
void readDescription(lua_State* L, int t, MControlDescription& d, const MControlDescription& def,
                     MFunction** eventMap) {
    const Reader r{L, t};
    d.m_Type = r.integer("TYPE", def.m_Type);
    d.m_DragType = r.integer("DRAGTYPE", def.m_DragType);
    d.m_DragRange = r.integer("DRAGRANGE", def.m_DragRange);
    d.m_DragMin = r.real("DRAGMINVALUE", def.m_DragMin);
    d.m_DragMax = r.real("DRAGMAXVALUE", def.m_DragMax);

    MTextDisplaySettings& text = d.m_TextSettings;
    // Taken before the next line overwrites the settings, so an ALLIGN_PADDING without a left
    // value uses d's own initial padding and not the default description's.
    const int resetLeft = text.m_Padding.left;
    // The whole block is copied first; the text keys below then replace single members of it.
    text = def.m_TextSettings;
    r.push("FONTNAME");
    if (lua_isstring(L, -1))
        setFont(text, lua_tostring(L, -1));
    lua_pop(L, 1);
    text.m_Secret = r.flag("SECRET") ? 1 : 0;
    // Stays 0 when the colour merely comes from the default description. In a given table, missing
    // components read 0, alpha included.
    d.m_FontColorGiven = 0;
    withTable(r, "FONTCOLOR", [&](int c) {
        text.m_Color = rawColor(L, c, 0.0f);
        d.m_FontColorGiven = 1;
    });
    text.m_Size = r.real("FONTSIZE", def.m_TextSettings.m_Size);
    // An absent caption is empty; the default description's caption is not used.
    r.push("CAPTION");
    d.m_Caption = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    d.m_RenderProc = nullptr;
    r.push("CUSTOMRENDERPROC");
    if (lua_isstring(L, -1))
        d.m_RenderProc =
            MFunctionManager::Instance()->GetFunction(MString(lua_tostring(L, -1)))->GetFuntionPtr();
    lua_pop(L, 1);
    // Element 1 is horizontal and element 2 vertical, each with its own fallback, so {nil, 2}
    // changes only the vertical alignment.
    withTable(r, "ALIGNMENT", [&](int a) {
        text.m_HAlign = (TEXT_ALIGMENT)IntConvert::toInt(rawNumberAt(L, a, 1, def.m_TextSettings.m_HAlign));
        text.m_VAlign = (TEXT_ALIGMENT)IntConvert::toInt(rawNumberAt(L, a, 2, def.m_TextSettings.m_VAlign));
    });
    withTable(r, "ALLIGN_PADDING", [&](int p) { text.m_Padding = paddingAt(L, p, resetLeft); });

    d.m_ParentID = r.integer("PARENTID", def.m_ParentID);
    // These three fall back to 0, whatever the default description holds.
    d.m_Transparent = r.integer("TRANSPARENT", 0);
    d.m_KeepAspect = r.integer("KEEPASPECT", 0);
    d.m_ThreeState = r.integer("THREESTATE", 0);
    d.m_Rect = def.m_Rect;
    withTable(r, "DIMENSION", [&](int dim) { d.m_Rect = rawRectangle(L, dim); });
    // Copied after DIMENSION is applied, so both rectangles start out equal, whether given or
    // inherited.
    d.m_DeclaredRect = d.m_Rect;
    // Set before GRPELEMENT is read, so the behaviour is already in place when readElement
    // refreshes the element.
    d.m_Element.SetBehaviour(r.integer("DRAWTYPE", def.m_Element.GetBehaivoir()));
    int precise = 0;
    d.m_PreciseSelection = r.present("PRECISESELECTION", precise) ? precise : 0;
    withTable(r, "GRPELEMENT", [&](int e) { readElement(L, e, d.m_Element); });
    // Only nil ends this list; other values that aren't numbers are skipped. {7, "x", 9} adds 7
    // and 9.
    withTable(r, "ADDITIONALIDS", [&](int list) {
        for (int i = 1;; ++i) {
            lua_rawgeti(L, list, i);
            const bool end = lua_isnil(L, -1);
            if (!end && lua_isnumber(L, -1))
                d.m_AdditionalIDs.push_back(toInt(L, -1));
            lua_pop(L, 1);
            if (end)
                break;
        }
    });
    // Not wrapped in withTable: readEventMap must run even when the key is absent, because it is
    // what nulls the caller's uninitialised entries.
    r.push("EVENT_MAP");
    readEventMap(L, lua_gettop(L), eventMap);
    lua_pop(L, 1);
    withTable(r, "COLUMNS", [&](int list) { readColumns(L, list, d.m_Columns); });
    d.m_EventTickTime = r.real("EVENTTICKTIME", 10000000.0f);
    // Kept within 0 and MAX_CHARS: -5 becomes 0, and an absent key gives DEFAULT_MAX_CHARS.
    const int maxChar = r.integer("MAXCHAR", MControlDescription::DEFAULT_MAX_CHARS);
    d.m_MaxChar = maxChar > MControlDescription::MAX_CHARS ? MControlDescription::MAX_CHARS
                  : maxChar < 0                            ? 0
                                                           : maxChar;
    r.push("ALLOWED_CHARS");
    if (lua_isstring(L, -1))
        d.m_AllowedChars = lua_tostring(L, -1);
    lua_pop(L, 1);
    d.m_RootFrame = r.flag("ROOTFRAME");
    d.m_Clipping = r.flag("CLIPPING");
    d.m_Sticky = r.flag("STICKY");
    d.m_PassTrough = r.flag("PASSTROUGH");
    // Written only when the key is there, so an absent ONTOP keeps the value d already had.
    int onTop = 0;
    if (r.present("ONTOP", onTop))
        d.m_OnTop = onTop;
    d.m_PropButton = r.flag("PROPBUTTON");
    d.m_ScrollAllowed = r.flag("SCROLLALLOWED");
    withTable(r, "ADDITIONALRECT", [&](int list) {
        eachTable(L, list, [&](int rect) { d.m_AdditionalRects.push_back(rawRectangle(L, rect)); });
    });
    // An id chosen by the script is reported to the interface; otherwise the interface hands out a
    // new one. Either way m_ControlID is set when this function returns.
    if (r.isNumber("CONTROLID")) {
        d.m_ControlID = r.integer("CONTROLID", 0);
        MGUIInterface::UpdateID(d.m_ControlID);
    } else {
        d.m_ControlID = MGUIInterface::GetNewID();
    }
}

// Reads the table into a description, hands that to the interface, then applies what needs the
// finished control's id: callbacks, tooltip, group and name. Answers the id.
int mAddControl(lua_State* L) {
    if (!isTable(L, 1))
        return 0;
    // Frees what a call cut short by a Lua error left behind; after a completed call this is null
    // and the delete does nothing.
    delete pending();
    pending() = nullptr;
    MGUIInterface* g = gui();
    MControlDescription* d = new MControlDescription();
    // Registered before the first table read, so an error at any later key leaves the description
    // reachable.
    pending() = d;
    d->DefaultControl();
    MFunction* eventMap[CONTROL_EVENT_COUNT];
    readDescription(L, 1, *d, *g->GetDefaultControl(), eventMap);
    const Reader r{L, 1};
    // Read while d is still pending, because even a raw field read pushes a key string and can run
    // out of memory.
    int cursor = 0;
    const bool hasCursor = r.isNumber("CURSOR");
    if (hasCursor)
        cursor = r.integer("CURSOR", 0);
    // Ownership leaves pending here, before the hand-over. Left set, it would make the next
    // mAddControl delete a description the interface still holds. No Lua call may come between
    // this and the hand-over.
    pending() = nullptr;

    // Copied out because d may be deleted below, while the id is needed to the end.
    const int id = d->m_ControlID;
    // A template is stored as a description only; this path doesn't call CreateControl.
    if (d->m_ParentID == MGUIInterface::TEMPLATE_PARENT_ID) {
        g->AddControlDescription(d);
        d->m_Cursor = cursor;
    } else if (g->CreateControl(d)) {
        d->m_Cursor = cursor;
    } else {
        // A type outside 1-9 makes no control, and nothing else keeps the
        // description.
        delete d;
    }
    // The callbacks are attached by id, so this follows creation. The 1 is the overwrite argument
    // that applyEventMap also passes.
    g->SetCallbacks(id, eventMap, 1);
    withTable(r, "TOOLTIP", [&](int tip) { readToolTip(L, tip, id); });
    // GetControl can answer null here, for instance when CreateControl refused the type, so the
    // group is set only on a control that exists.
    if (r.isNumber("GROUPID"))
        if (MBaseControl* c = g->GetControl(id))
            c->SetGroupID(r.integer("GROUPID", 0));
    r.push("NAME");
    if (lua_isstring(L, -1))
        g->SetControlName(id, lua_tostring(L, -1));
    lua_pop(L, 1);
    // Answered on each path past the table check, whether a template was stored, a control made or
    // the type refused.
    lua_pushnumber(L, id);
    return 1;
}

// ---- the default description ----------------------------------------------------------

int mSetDefControlType(lua_State* L) {
    // An argument that isn't a number resets the type to 0, while -1 leaves it alone.
    if (!isNumber(L, 1))
        gui()->SetDefControlType(0);
    else if (toInt(L, 1) != -1)
        gui()->SetDefControlType(toInt(L, 1));
    return 0;
}

int mSetDefControlDragType(lua_State* L) {
    // Passed on unfiltered: a missing argument sets 0, and -1 is stored like any other value.
    gui()->SetDefControlDragType(toInt(L, 1));
    return 0;
}

int mSetDefControlDragRange(lua_State* L) {
    // Here a missing argument and -1 both mean "leave as it is".
    if (isNumber(L, 1) && toInt(L, 1) != -1)
        gui()->SetDefControlDragRange(toInt(L, 1));
    return 0;
}

int mSetDefParentID(lua_State* L) {
    if (isNumber(L, 1) && toInt(L, 1) != -1)
        gui()->SetDefParentID(toInt(L, 1));
    return 0;
}

int mSetDefControlDragRangeMinMax(lua_State* L) {
    // Both bounds are written on every call; a missing one becomes -1 and doesn't keep its old
    // value.
    const float min = isNumber(L, 1) ? toFloat(L, 1) : -1.0f;
    const float max = isNumber(L, 2) ? toFloat(L, 2) : -1.0f;
    gui()->SetDefControlDragRangeMinMax(min, max);
    return 0;
}

int mSetDefControlSize(lua_State* L) {
    // All or nothing: if either value is missing or -1, neither width nor height changes.
    if (isNumber(L, 1) && isNumber(L, 2) && toInt(L, 1) != -1 && toInt(L, 2) != -1)
        gui()->SetDefControlSize(toCoord(L, 1), toCoord(L, 2));
    return 0;
}

int mSetDefControlFont(lua_State* L) {
    if (!lua_isstring(L, 1))
        return 0;
    const char* name = lua_tostring(L, 1);
    // The word "invalid" leaves the default font alone, whereas a name setFont refuses clears it.
    if (std::strcmp(name, "invalid") == 0)
        return 0;
    setFont(gui()->GetDefaultControl()->m_TextSettings, name);
    return 0;
}

int mSetDefControlFontSize(lua_State* L) {
    // Compared before truncation, so only exactly -1 is skipped. The integer setters truncate
    // first and would treat -1.5 as -1 too.
    if (isNumber(L, 1) && lua_tonumber(L, 1) != -1.0)
        gui()->SetDefControlFontSize(toFloat(L, 1));
    return 0;
}

int mSetDefControlFontColor(lua_State* L) {
    float c[4];
    // Missing components read 1, so a call without arguments sets opaque white; a FONTCOLOR table
    // reads them as 0.
    for (int i = 0; i < 4; ++i)
        c[i] = isNumber(L, i + 1) ? toFloat(L, i + 1) : 1.0f;
    gui()->SetDefControlFontColor(MColor(c[0], c[1], c[2], c[3]));
    return 0;
}

int mSetDefControlTextPadding(lua_State* L) {
    // Left always counts as given and reads 0 when missing, so the final reset value is never
    // used. (4, 2) gives 4, 2, 4, 2.
    gui()->SetDefControlTextPadding(padding(true, toCoord(L, 1), isNumber(L, 2), toCoord(L, 2),
                                            isNumber(L, 3), toCoord(L, 3), isNumber(L, 4), toCoord(L, 4), 0));
    return 0;
}

int mSetDefControlTextHorizontalAlignment(lua_State* L) {
    if (isNumber(L, 1))
        gui()->SetDefControlTextHorizontalAlignment((TEXT_ALIGMENT)toInt(L, 1));
    return 0;
}

int mSetDefControlTextVericalAlignment(lua_State* L) {
    if (isNumber(L, 1))
        gui()->SetDefControlTextVericalAlignment((TEXT_ALIGMENT)toInt(L, 1));
    return 0;
}

} // namespace

// The functions above are local to this file and reach Lua only through this table. The null pair
// marks its end and must stay last.
const GuiLuaFunction descriptionFunctions[] = {
    {"mAddControl", mAddControl},
    {"mSetDefControlType", mSetDefControlType},
    {"mSetDefParentID", mSetDefParentID},
    {"mSetDefControlSize", mSetDefControlSize},
    {"mSetDefControlDragType", mSetDefControlDragType},
    {"mSetDefControlDragRange", mSetDefControlDragRange},
    {"mSetDefControlDragRangeMinMax", mSetDefControlDragRangeMinMax},
    {"mSetDefControlFont", mSetDefControlFont},
    {"mSetDefControlFontSize", mSetDefControlFontSize},
    {"mSetDefControlFontColor", mSetDefControlFontColor},
    {"mSetDefControlTextPadding", mSetDefControlTextPadding},
    {"mSetDefControlTextVericalAlignment", mSetDefControlTextVericalAlignment},
    {"mSetDefControlTextHorizontalAlignment", mSetDefControlTextHorizontalAlignment},
    {nullptr, nullptr},
};

} // namespace guilua
} // namespace MsGUI
