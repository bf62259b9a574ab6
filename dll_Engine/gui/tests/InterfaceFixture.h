#pragma once

#include "lua/EventReactor.h"
#include "lua/LuaScript.h"
#include "gui/GuiPass.h"
#include "gui/MBaseControl.h"
#include "gui/MControlDescription.h"
#include "gui/MFunctionManager.h"
#include "gui/MGUIInterface.h"
#include "gui/MImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace guitest {

using namespace MsGUI;

// What DrawGUI did: "begin", "end", and "at x,y" for every translation a
// control pushed (each drawn control pushes its own top-left).
class RecordingPass : public GuiPass {
public:
    RecordingPass() : before(GuiPass::install(this)) {}
    ~RecordingPass() override { GuiPass::install(before); }
    void begin() override { calls.push_back("begin"); }
    void end() override { calls.push_back("end"); }
    void pushTranslation(float x, float y) override {
        calls.push_back("at " + std::to_string((int)x) + "," + std::to_string((int)-y));
    }
    void popTranslation() override {}

    std::vector<std::string> calls;

private:
    GuiPass* before;
};

// An image that records the events the interface hands it.
class Probe : public MImage {
public:
    using MImage::MImage;
    void HandleEvent(CONTROL_EVENTS e, const MPoint* p) override {
        events.push_back(e);
        points.push_back(p ? *p : MPoint(-99, -99));
        MImage::HandleEvent(e, p);
    }
    void setState(unsigned bits) { m_State = bits; }
    std::vector<int> events;
    std::vector<MPoint> points;
};

// One posted "mgui_event".
struct Posted {
    int id;
    std::string chunk;
    int value;
    bool operator==(const Posted& o) const { return id == o.id && chunk == o.chunk && value == o.value; }
};

inline std::ostream& operator<<(std::ostream& os, const Posted& p) {
    return os << "{" << p.id << ", \"" << p.chunk << "\", " << p.value << "}";
}

// An empty GUI on a fresh Lua state, with every "mgui_event" recorded
// (after the interface's own handler has run its chunk).
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        GlobalScript.Reset(true);
        gEventReactor.ClearAll();
        gui = MGUIInterface::Instance();
        gui->KillGUI();
        gui->CollectGarbage();
        gui->InitGUI(0);
        gui->SetShiftCtrlState(0);
        GlobalScript.DoString("function _ALERT(m) end");
        gEventReactor.registerHandler("mgui_event", record, &posted);
    }
    void TearDown() override {
        gEventReactor.unregisterHandler("mgui_event", record);
        gEventReactor.ClearAll();
        gui->KillGUI();
        gui->CollectGarbage();
        gui->EnableGuiEvents();
    }

    static void record(const std::vector<EventData>& args, void* user) {
        auto* out = static_cast<std::vector<Posted>*>(user);
        const char* chunk = args[1];
        out->push_back({(int)args[0], chunk ? chunk : "", (int)args[2]});
    }

    // A description of the type under parent at (x, y, w, h).
    static MControlDescription* describe(int type, int parent, int x = 0, int y = 0, int w = 100, int h = 100,
                                         int id = 0) {
        auto* d = new MControlDescription();
        d->m_Type = type;
        d->m_ParentID = parent;
        d->m_Rect = MRectangle(x, y, w, h);
        if (id) {
            d->m_ControlID = id;
            MGUIInterface::UpdateID(id);
        }
        return d;
    }
    MBaseControl* make(int type, int parent, int x = 0, int y = 0, int w = 100, int h = 100, int id = 0) {
        return gui->CreateControl(describe(type, parent, x, y, w, h, id));
    }
    // A probe placed like a created control.
    Probe* probe(int parent, int x = 0, int y = 0, int w = 100, int h = 100) {
        auto* p = new Probe(describe(1, parent, x, y, w, h));
        if (MBaseControl* up = p->GetParentControl())
            up->AddControl(p);
        else
            gui->AddControl(p);
        return p;
    }
    // A visible image.
    MBaseControl* shown(int parent, int x, int y, int w, int h, int id = 0) {
        MBaseControl* c = make(1, parent, x, y, w, h, id);
        c->SetVisible(1);
        return c;
    }
    // Binds a Lua chunk to the event slot.
    static void bind(MBaseControl* c, int event, const char* chunk) {
        c->SetEventFunction(event, MFunctionManager::Instance()->GetFunction(chunk));
    }
    // Runs the reactor's queue and hands back what was posted since the last call.
    std::vector<Posted> run() {
        gEventReactor.ExecuteAll();
        std::vector<Posted> out;
        out.swap(posted);
        return out;
    }
    // The same; the tests' chunks are often bare names, whose errors go
    // to the quiet "_ALERT".
    std::vector<Posted> takePosted() { return run(); }
    static double luaNumber(const char* name) {
        LuaScript::Object o = GlobalScript.GetGlobal(name);
        double v = o.IsNumber() ? o.ToNumber() : -12345.0;
        GlobalScript.Pop();
        return v;
    }
    static std::vector<int> ids(const std::list<MBaseControl*>& list) {
        std::vector<int> out;
        for (MBaseControl* c : list)
            out.push_back(c->GetID());
        return out;
    }

    MGUIInterface* gui = nullptr;
    std::vector<Posted> posted;
};

} // namespace guitest
