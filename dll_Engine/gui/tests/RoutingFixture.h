#pragma once

#include "FakeInputDevice.h"
#include "RunTree.h"
#include "TestGameFlow.h"
#include "framework/Framework.h"
#include "input/FilteredInput.h"
#include "lua/EventReactor.h"
#include "lua/LuaScript.h"
#include "gui/MBaseControl.h"
#include "gui/MControlDescription.h"
#include "gui/MCursor.h"
#include "gui/MEventDispatcher.h"
#include "gui/MFunctionManager.h"
#include "gui/MGUIInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace routing {

using namespace MsGUI;

// A control that records what the interface hands it: "name:event" for
// every control event, "name:key:code" for every key, "name:drop@x,y" for a
// drop.
class Probe : public MBaseControl {
public:
    Probe(MControlDescription* d, std::string name, std::vector<std::string>* log, int focusable)
        : MBaseControl(d), name(std::move(name)), log(log) {
        m_CanHaveFocus = focusable;
    }
    void HandleEvent(CONTROL_EVENTS e, const MPoint* p) override {
        if (log && record(e))
            log->push_back(name + ":" + std::to_string((int)e));
        last = p ? *p : MPoint(-99, -99);
        if (onEvent)
            onEvent(this, e, p);
        MBaseControl::HandleEvent(e, p);
    }
    int HandleKey(int code, int isVirtual) override {
        if (log)
            log->push_back(name + ":key:" + std::to_string(code) + (isVirtual ? "v" : ""));
        return 1;
    }
    void Drop(const MPoint* p) override {
        if (log)
            log->push_back(name + ":drop@" + std::to_string(p->x) + "," + std::to_string(p->y));
        MBaseControl::Drop(p);
    }
    void ScrollControl(int delta) override {
        if (log)
            log->push_back(name + ":wheel:" + std::to_string(delta));
        MBaseControl::ScrollControl(delta);
    }
    // Moves are many; tests that want them say so.
    bool record(CONTROL_EVENTS e) const { return e != CONTROL_EVENT_MOUSE_MOVE || logMoves; }

    std::string name;
    std::vector<std::string>* log;
    bool logMoves = false;
    MPoint last;
    void (*onEvent)(Probe*, CONTROL_EVENTS, const MPoint*) = nullptr;
};

// A headless game flow whose input is a fake device, with the GUI, the GUI
// cursor and the key action sets; frames run the flow's own processInput,
// their time given by dt.
class RoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.write("data/Demo.cfg", testConfig("NoRenderer"));
        new Framework("../data/Demo.cfg");
        delete Framework::framework->system;
        Framework::framework->system = new TestSystem;
        flow = new TestGameFlow;
        input.init();
        flow->input = &input;
        savedCursor = globalCursor;
        globalCursor = &cursor;
        GlobalScript.Reset(true);
        gEventReactor.ClearAll();
        gui = MGUIInterface::Instance();
        gui->KillGUI();
        gui->CollectGarbage();
        gui->InitGUI(0);
        gEventDispatcher.ClearAll();
    }
    void TearDown() override {
        gEventReactor.unregisterHandler("mgui_event", &RoutingTest::recordPost);
        gui->KillGUI();
        gui->CollectGarbage();
        gEventReactor.ClearAll();
        gEventDispatcher.ClearAll();
        flow->input = nullptr;
        globalCursor = savedCursor;
        delete flow;
        delete Framework::framework;
    }

    // One frame of the game flow's input step.
    void frame(float dt = 1.0f / 64) {
        ++Framework::framework->frameCount;
        flow->processInput(dt);
    }
    void frames(int n, float dt = 1.0f / 64) {
        for (int i = 0; i < n; ++i)
            frame(dt);
    }
    // The pointer to (x, y) in GUI space, then a frame.
    void pointAt(int x, int y, float dt = 1.0f / 64) {
        cursor.SetPosition(x, y, 0);
        frame(dt);
    }
    // A button goes down or up (3 left, 4 right) in the next frame.
    void button(int kind, bool down, float dt = 1.0f / 64) {
        device.button(kind, down);
        frame(dt);
    }
    void click(int kind) {
        button(kind, true);
        button(kind, false);
    }

    // A visible root (parent 0) or child probe at (x, y, w, h).
    Probe* probe(const char* name, MBaseControl* parent, int x, int y, int w, int h, int focusable = 0) {
        auto* d = new MControlDescription();
        d->m_Type = 1;
        d->m_ControlID = MGUIInterface::GetNewID();
        d->m_ParentID = parent ? parent->GetID() : 0;
        d->m_Rect = MRectangle(x, y, w, h);
        auto* p = new Probe(d, name, &log, focusable);
        if (parent)
            parent->AddControl(p);
        else
            gui->AddControl(p);
        p->SetVisible(1);
        return p;
    }
    // Binds a chunk to the control's event slot; the chunk's text names it
    // in what posted() gathers.
    static void bind(MBaseControl* c, CONTROL_EVENTS e, const char* chunk) {
        c->SetEventFunction(e, MFunctionManager::Instance()->GetFunction(MString(chunk)));
    }
    // Records every posted "mgui_event" as "id:chunk:value" from now on.
    void recordPosts() { gEventReactor.registerHandler("mgui_event", &RoutingTest::recordPost, &posts); }
    static void recordPost(const std::vector<EventData>& args, void* user) {
        const char* chunk = args[1];
        static_cast<std::vector<std::string>*>(user)->push_back(
            std::to_string((int)args[0]) + ":" + (chunk ? chunk : "") + ":" + std::to_string((int)args[2]));
    }
    // The events posted since the last call, after the reactor ran them.
    std::vector<std::string> posted() {
        gEventReactor.ExecuteAll();
        std::vector<std::string> out;
        out.swap(posts);
        return out;
    }
    // The events logged since the last take.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    RunTree tree;
    TestGameFlow* flow = nullptr;
    FakeInputDevice device;
    FilteredInput input{&device, nullptr};
    MCursor cursor{&input};
    MCursor* savedCursor = nullptr;
    MGUIInterface* gui = nullptr;
    std::vector<std::string> log;
    std::vector<std::string> posts;
};

typedef std::vector<std::string> Log;

} // namespace routing
