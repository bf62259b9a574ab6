// One tick of the battle screen's interface: the collector's pass and the
// camera's advance on a headless match whose GUI holds the battle screen's
// controls, with N own ships (half in selection group 0, the rest spread
// over groups 1 to 5) and N foreign ships, every fourth of them hovered.
// The pass answers group membership from a set built once a pass, so the
// cost per ship should stay flat as N grows. Counters: the median and the
// 99th percentile of one tick in milliseconds, and per ship in microseconds.
#include "HeadlessMatch.h"
#include "Measured.h"
#include "Percentiles.h"

#include "gui/MBaseControl.h"
#include "gui/MControlDescription.h"
#include "gui/MGUIInterface.h"
#include "gui/tests/GuiFixtures.h"
#include "interface/MCameraManager.h"
#include "interface/MGuiInfoCollector.h"
#include "platform/Time.h"
#include "core/Ship.h"
#include "world/Group.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace MsGUI;

struct Battle : vxbench::HeadlessMatch {
    guitest::FixedFontManager* fonts = nullptr;
    guitest::TextureFixture* textures = nullptr;
    MGUIInterface* gui = nullptr;
    MGuiInfoCollector* collector = nullptr;

    int control(int index, int type, int w, int h, bool visible) {
        auto* d = new MControlDescription();
        d->m_Type = type;
        d->m_Rect = MRectangle(0, 0, w, h);
        MBaseControl* c = gui->CreateControl(d);
        c->SetVisible(visible ? 1 : 0);
        collector->SetInfoControlID(index, c->GetID());
        return c->GetID();
    }

    explicit Battle(int n) : HeadlessMatch(2) {
        fonts = new guitest::FixedFontManager;
        textures = new guitest::TextureFixture;
        gui = MGUIInterface::Instance();
        gui->InitGUI(0);
        state->activePlayer = 0;
        collector = MGuiInfoCollector::Instance();
        collector->Initialize();
        control(MAIN_GAME_SCREEN, 1, 1280, 1024, true);
        control(ACTIVE_PLAYER_BLOOD_LABEL, 2, 80, 20, true);
        control(ACTIVE_PLAYER_MAINTENANCE_LABEL, 2, 80, 20, true);
        control(ACTIVE_PLAYER_SHIP_FRAME, 1, 600, 80, true);
        control(SHIP_ICON_TEMPLATE, 3, 174, 61, false);
        control(GENE_ICON_TEMPLATE, 3, 41, 42, false);
        control(PLAYER_WEAPON_ICON, 3, 43, 44, false);
        control(SOFT_SELECTION, 1, 40, 40, false);
        control(INVADE_CONTROL, 1, 40, 40, false);
        for (int k = 0; k < 26; ++k)
            control(ATTACK_ORDER_BUTTON + k, 8, 32, 32, false);
        const float half = 2000.0f * std::sqrt(float(n) / 1000.0f);
        spreadShips(n, half);
        tick();
        tick();
        Group groups[6], hovered;
        const Collection<Handle>& own = state->players[0].shipsList;
        for (int i = 0; i < own.getSize(); ++i)
            groups[i % 2 == 0 ? 0 : 1 + (i / 2) % 5].add(own[i]);
        for (int g = 0; g < 6; ++g)
            collector->SetPlayerSelection(groups[g], g);
        const Collection<Handle>& foreign = state->players[1].shipsList;
        for (int i = 0; i < foreign.getSize(); i += 4)
            hovered.add(foreign[i]);
        collector->SetPotentialSelection(&hovered);
    }

    ~Battle() {
        delete collector;
        gui->KillGUI();
        gui->CollectGarbage();
        delete textures;
        delete fonts;
    }

    void interfaceTick() {
        collector->Update();
        MCameraManager::Instance()->Advance();
    }
};

void InterfaceTick(benchmark::State& bs) {
    const int n = int(bs.range(0));
    Battle battle(n);
    for (int i = 0; i < 3; ++i)
        battle.interfaceTick();
    std::vector<double> ticks;
    for (auto _ : bs) {
        const double start = platform::monotonicSeconds();
        vxbench::measure(n, [&] { battle.interfaceTick(); });
        const double seconds = platform::monotonicSeconds() - start;
        bs.SetIterationTime(seconds);
        ticks.push_back(seconds);
    }
    vxbench::percentiles(bs, ticks, n, "ship");
    if (!ticks.empty()) {
        bs.counters["fleet_icons"] =
            double(battle.collector->GetInfoControl(ACTIVE_PLAYER_SHIP_FRAME)->GetChilds().size());
    }
    bs.SetItemsProcessed(int64_t(bs.iterations()) * n);
}

} // namespace

BENCHMARK(InterfaceTick)->Arg(100)->Arg(400)->Arg(1600)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
