// The GUI's Lua functions of the screen, the interface and the system:
// viewport, events, reload, images, text measures, draw callbacks, the
// browser and "_ALERT".
#include "foundation/Application.h"
#include "foundation/IntConvert.h"
#include "foundation/Log.h"
#include "foundation/FileServer.h"
#include "framework/Framework.h"
#include "gui/GuiHooks.h"
#include "gui/MBaseControl.h"
#include "gui/MFunction.h"
#include "gui/MFunctionManager.h"
#include "gui/MGUIInterface.h"
#include "gui/MGraphicElement.h"
#include "gui/MTextDisplaySettings.h"
#include "gui/lua/GuiLua.h"
#include "platform/MessageBox.h"
#include "platform/WebAddress.h"

#include <climits>
#include <cstdio>

namespace MsGUI {
namespace guilua {

namespace {

void logLine(const char* text) {
    if (Framework::framework && Framework::framework->log)
        Framework::framework->log->append("%s\n", text);
}

// A script error ends the game: the message is shown, then the process ends
// with a code that says it failed.
int alert(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING)
        return 0;
    const char* text = lua_tostring(L, 1);
    // A headless box writes caption and text to the log and standard error
    // itself; a shown one may be closed unread.
    if (!platform::messageBoxesHeadless()) {
        std::fprintf(stderr, "[LUA Script Error] %s\n", text);
        logLine(text);
    }
    platform::showMessageBox(text, "LUA Script Error", MB_ICONERROR);
    Application::exit(1);
}

int mShellExecute(lua_State* L) {
    expectArgs(L, 1, "mShellExecute: invalid argument count; expected: web addrese");
    const char* address = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
    // Screens come with downloaded worlds: only web pages are opened, never
    // a program or a file.
    if (!platform::isWebAddress(address)) {
        logLine("mShellExecute: refused, not an http or https address");
        return 0;
    }
    if (!platform::openWebAddress(address))
        logLine("mShellExecute: the browser could not be started");
    return 0;
}

int mGetViewPort(lua_State* L) {
    MGUIInterface* g = gui();
    lua_newtable(L);
    const char* keys[4] = {"RESX", "RESY", "DPIX", "DPIY"};
    const int values[4] = {g->GetResX(), g->GetResY(), g->GetDpiX(), g->GetDpiY()};
    for (int i = 0; i < 4; ++i) {
        lua_pushstring(L, keys[i]);
        lua_pushnumber(L, values[i]);
        lua_rawset(L, -3);
    }
    return 1;
}

int mGetDisplayAspect(lua_State* L) {
    lua_pushnumber(L, gui()->GetDisplayAspect());
    return 1;
}

int mCalculateCntDimFromAspect(lua_State*) {
    gui()->CalculateCntDimFromAspect();
    return 0;
}

int mResetViewport(lua_State*) {
    gui()->ResetViewport();
    return 0;
}

int mGetFrameDeltaTime(lua_State* L) {
    lua_pushnumber(L, gui()->GetFrameDeltaTime());
    return 1;
}

int mEnableGuiEvents(lua_State*) {
    gui()->EnableGuiEvents();
    return 0;
}

int mDisableGuiEvents(lua_State*) {
    gui()->DisableGuiEvents();
    return 0;
}

int mReloadGui(lua_State*) {
    if (guiHooks().reloadGui)
        guiHooks().reloadGui();
    return 0;
}

int mGetEventControl(lua_State* L) {
    MBaseControl* c = gui()->GetEventControl();
    if (!c)
        return 0;
    lua_pushnumber(L, c->GetID());
    return 1;
}

int mLoadImage(lua_State* L) {
    if (!lua_isstring(L, 1))
        return 0;
    const char* name = lua_tostring(L, 1);
    if (!FileServer::isInsideGameFolders(name))
        return 0;
    lua_RV_pushusertag(L, gui()->LoadImage(name), 0);
    return 1;
}

int mSetImage(lua_State* L) {
    const int count = lua_gettop(L);
    const CONTROL_TMAP kind = (CONTROL_TMAP)(count > 2 ? toInt(L, 3) : 0);
    if (!isNumber(L, 1))
        return 0;
    MRectangle rect(0, 0, 0, 0);
    if (isTable(L, 3))
        rect = rawRectangle(L, 3);
    const int id = toInt(L, 1);
    if (lua_type(L, 2) == LUA_TUSERDATA) {
        // Only the interface's own images: any other userdata (a video
        // player, a foreign pointer) is not a texture handle.
        void* image = lua_touserdata(L, 2);
        if (gui()->IsOwnImage(image))
            gui()->SetImage(id, *static_cast<ResourceHandle<ITexture>*>(image), kind, &rect);
    } else if (lua_type(L, 2) == LUA_TNUMBER) {
        gui()->SetImage(id, ResourceHandle<ITexture>(toInt(L, 2)), kind, &rect);
    }
    return 0;
}

int mGetTextSize(lua_State* L) {
    const int count = lua_gettop(L);
    if (count != 3 && count != 4)
        raise(L, "mGetTextSize: incorrect argument count: expected text, font, fontSize [, prefWidth]");
    const char* text = toText(L, 1);
    const char* font = toText(L, 2);
    const float size = toFloat(L, 3);
    const int width = count == 4 ? toInt(L, 4) : INT_MAX;
    // A font is a bare name inside the fonts folder; another is missing.
    if (!FileServer::isSafeFileName(font)) {
        lua_pushnumber(L, 0);
        lua_pushnumber(L, 0);
        return 2;
    }
    int measured[2];
    {
        MTextDisplaySettings settings;
        settings.SetFont(MString(font));
        settings.m_Size = size;
        settings.Layout(MString(text ? text : ""), MRectangle(0, 0, width, 0));
        measured[0] = settings.m_TextRect.GetWidth();
        measured[1] = settings.m_TextRect.GetHeight();
    }
    lua_pushnumber(L, measured[0]);
    lua_pushnumber(L, measured[1]);
    return 2;
}

int mSetRenderProc(lua_State* L) {
    expectArgs(L, 2, "mSetRenderProc: invalid argument count; expected: there is no two parameters");
    MBaseControl* c = control(L, 1);
    if (!c)
        return 0;
    if (lua_isstring(L, 2)) {
        MRenderFunction fn =
            MFunctionManager::Instance()->GetFunction(MString(lua_tostring(L, 2)))->GetFuntionPtr();
        if (fn)
            c->SetRenderFunction(fn);
    } else if (MGraphicElement* skin = c->GetSkin()) {
        skin->m_RenderProc = nullptr;
    }
    return 0;
}

} // namespace

const GuiLuaFunction systemFunctions[] = {
    {"mShellExecute", mShellExecute},
    {"_ALERT", alert},
    {"mGetViewPort", mGetViewPort},
    {"mEnableGuiEvents", mEnableGuiEvents},
    {"mDisableGuiEvents", mDisableGuiEvents},
    {"mLoadImage", mLoadImage},
    {"mSetImage", mSetImage},
    {"mReloadGui", mReloadGui},
    {"mGetEventControl", mGetEventControl},
    {"mGetTextSize", mGetTextSize},
    {"mGetFrameDeltaTime", mGetFrameDeltaTime},
    {"mResetViewport", mResetViewport},
    {"mSetRenderProc", mSetRenderProc},
    {"mGetDisplayAspect", mGetDisplayAspect},
    {"mCalculateCntDimFromAspect", mCalculateCntDimFromAspect},
    {nullptr, nullptr},
};

} // namespace guilua
} // namespace MsGUI
