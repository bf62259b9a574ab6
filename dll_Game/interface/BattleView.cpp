// The battle view: the world through the game camera, then the overlays in
// world space (grid, pedestals, ring cursor, order lines) and the debug
// texts in GUI space.
#include "interface/InGameDrawCallbacks.h"

#include "foundation/RTProfiler.h"
#include "foundation/RecycleStats.h"
#include "foundation/TextBuffer.h"
#include "framework/Framework.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "graphics/ITexture.h"
#include "graphics/ITextureManager.h"
#include "graphics/Scene.h"
#include "view/PolarCamera.h"
#include "gui/GuiDrawSink.h"
#include "gui/MGUIInterface.h"
#include "gui/MGraphicElement.h"
#include "interface/MCameraManager.h"
#include "interface/MCursor3d.h"
#include "interface/MGuiInfoCollector.h"
#include "script/EnumElement.h"
#include "script/Type.h"
#include "core/TParty.h"
#include "core/GameState.h"
#include "core/Player.h"
#include "shipai/ShipScript.h"
#include "core/Attribute.h"
#include "core/EntityFilters.h"
#include "core/Ship.h"
#include "core/VectorHelpers.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/World.h"
#include "foundation/TextCut.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace MsGUI {
namespace ingamedraw {

namespace {

GuiDrawSink* sink() {
    return GuiDrawSink::current();
}

// Kept from first use until the game's shutdown lets them go.
ResourceHandle<Font>& debugFont() {
    static ResourceHandle<Font> font;
    return font;
}

ResourceHandle<ITexture>& pedestalTexture() {
    static ResourceHandle<ITexture> texture;
    return texture;
}

const char* const PEDESTAL = "../data/resources/textures/gui/PostoljeMilitary.dds";

// A seat counts only when a human or computer holds it and it is still active. The party list and
// the weapon totals use this test; drawPedestals checks the state alone.
bool playing(const Player& p) {
    return (p.state == Player::HUMAN || p.state == Player::COMPUTER) && p.active;
}

// Both ends lie at height 0. The first end carries the given alpha and the second carries 0, so
// the blend across the line makes it fade out.
void segment(std::vector<GuiDrawSink::Vertex3C>& out, float x0, float z0, float x1, float z1,
             const float* rgb, float alpha) {
    out.push_back({x0, 0.0f, z0, rgb[0], rgb[1], rgb[2], alpha});
    out.push_back({x1, 0.0f, z1, rgb[0], rgb[1], rgb[2], 0.0f});
}

// One line through a centre point, as two segments fading to its ends.
void fadingLine(std::vector<GuiDrawSink::Vertex3C>& out, float cx, float cz, float dx, float dz,
                const float* rgb, float alpha) {
    segment(out, cx, cz, cx + dx, cz + dz, rgb, alpha);
    segment(out, cx, cz, cx - dx, cz - dz, rgb, alpha);
}

// The dash pattern of the order lines: it shifts a bit every tick's worth
// of frame time and starts again after 16 shifts.
struct Dashes {
    // The upper and lower 16 bits of each pattern are equal. A right shift therefore feeds the low
    // half with its own bits, and the low half behaves like a 16-bit rotation.
    static constexpr unsigned INITIAL[3] = {0x00FF00FFu, 0x0F0F0F0Fu, 0x03FF03FFu};
    unsigned masks[3] = {INITIAL[0], INITIAL[1], INITIAL[2]};
    unsigned working[3] = {INITIAL[0], INITIAL[1], INITIAL[2]};
    int step = 0;
    float time = 0.0f;

    void advance(float frameTime, float tickLength) {
        // The time beyond a tick is dropped, not carried over, so one call shifts the pattern by
        // one bit at most, however long the frame was.
        time += frameTime;
        if (time <= tickLength)
            return;
        time = 0.0f;
        for (unsigned& w : working)
            w >>= 1;
        // After 16 shifts the low half is back at its starting value (0x03FF for the third
        // pattern), so reloading here causes no visible jump. Without the reload the zeros shifted
        // in from the top would eat up the dashes.
        if (++step >= 16) {
            for (int i = 0; i < 3; ++i)
                masks[i] = working[i] = INITIAL[i];
            step = 0;
        }
    }
};

Dashes& dashes() {
    static Dashes d;
    return d;
}

void interp(Entity* e, float out[3]) {
    e->interpPosition(out);
}

// The target of a queued order: true with the point when the order has one
// that exists.
bool orderTarget(const ShipScript::OrderEntry& order, float out[3], const float** colour) {
    static const float RED[3] = {1.0f, 0.1f, 0.1f}, BLUE[3] = {0.4f, 0.4f, 0.9f},
                       GREEN[3] = {0.2f, 0.9f, 0.2f}, ORANGE[3] = {1.0f, 0.7f, 0.0f},
                       VIOLET[3] = {0.8f, 0.3f, 0.7f}, YELLOW[3] = {0.9f, 0.9f, 0.0f};
    // Past the switch exactly one of these is 0 or more, and it is the index of the argument to
    // read.
    int entityWord = -1, pointWord = -1;
    switch (order.code) {
    case 0:
        entityWord = 0, *colour = RED;
        break;
    case 3:
    case 10:
        entityWord = 0, *colour = BLUE;
        break;
    case 5:
        pointWord = 0, *colour = BLUE;
        break;
    case 12:
        entityWord = 0, *colour = GREEN;
        break;
    case 13:
        pointWord = 0, *colour = GREEN;
        break;
    // Codes 15 and 16 keep their target from argument 1 on, so for code 16 the point is read from
    // arguments 1, 2 and 3.
    case 15:
        entityWord = 1, *colour = ORANGE;
        break;
    case 16:
        pointWord = 1, *colour = ORANGE;
        break;
    case 19:
        entityWord = 0, *colour = VIOLET;
        break;
    case 26:
        entityWord = 0, *colour = YELLOW;
        break;
    default:
        return false;
    }
    if (pointWord >= 0) {
        for (int k = 0; k < 3; ++k)
            out[k] = order.floatArg(pointWord + k);
        return true;
    }
    Handle h = order.handleArg(entityWord);
    World* world = World::current();
    // The handle is looked up anew on every call, so an order whose entity can no longer be found
    // draws no line.
    Entity* target = world ? world->getEntity(h) : nullptr;
    if (!target)
        return false;
    interp(target, out);
    return true;
}

// Draws a ground grid around the camera whose spacing doubles as the camera climbs. Lines that the
// next doubling will drop fade out beforehand, so the change of spacing does not pop.
void drawGrid(PolarCamera* camera) {
    float p[3];
    camera->pose.interpPosition(p);
    const float h = p[1];
    int a = 1;
    float limit = 500.0f;
    // Leaves the limit at the first doubling of 500 that is not below the height. A height of 1200
    // passes 500 and 1000 and ends with a = 4 and limit = 2000.
    while (h > limit) {
        a *= 2;
        limit *= 2.0f;
    }
    // Once a is above 1, the height lies between half the limit and the limit, so this runs from 1
    // down to 0. At height 1200 with limit 2000 it is 0.8.
    const float fade = 2.0f - 2.0f * h / limit;
    // The centre is rounded with the spacing of the full-strength lines, 400 units for a = 4. The
    // grid then moves in whole steps and its lines stay put in the world while the camera glides.
    const float ox = roundToStep(p[0], 100.0f * float(a)), oz = roundToStep(p[2], 100.0f * float(a));
    static const float COLOUR[3] = {0.7265625f, 0.640625f, 0.96875f};
    std::vector<GuiDrawSink::Vertex3C> lines;
    for (int i = 0; i <= 50; ++i) {
        float factor = 1.0f;
        if (a > 1 && i % a == a / 2)
            factor = fade;
        else if (i % a != 0)
            continue;
        // Strength falls with distance from the centre: 0.24 for a full line at i = 0, down to 0
        // at i = 40.
        const float alpha = (0.8f - float(i) / 50.0f) * factor * 0.3f;
        const float d = 100.0f * float(i);
        for (float sign : {1.0f, -1.0f}) {
            // At i = 0 both signs name the same line; drawing it twice would blend it to double
            // strength.
            if (i == 0 && sign < 0.0f)
                break;
            fadingLine(lines, ox, oz + sign * d, 5000.0f, 0.0f, COLOUR, alpha);
            fadingLine(lines, ox + sign * d, oz, 0.0f, 5000.0f, COLOUR, alpha);
        }
    }
    sink()->blend(true);
    sink()->lines3(lines.data(), int(lines.size()), 1.0f);
}

void drawPedestals(World* world) {
    ITextureManager* textures = ITextureManager::manager;
    if (textures)
        pedestalTexture() = textures->load(PEDESTAL, true, false);
    GameState* gs = GameState::current();
    // The iterator is given a pointer to this filter, so the filter has to live until
    // closeIterator at the end of the function.
    EntityTypeFilter ships(EntityType::SHIP);
    const int it = world->openIterator(&ships);
    ITexture* texture = nullptr;
    bool first = true;
    sink()->blend(true);
    while (Entity* e = world->nextEntity(it)) {
        Ship* s = e->getSpecific() ? Ship::of(e) : nullptr;
        if (!s || s->isDead)
            continue;
        // The texture is fetched at the first living ship, so a world without one skips the
        // lookup. A missing texture breaks out instead of returning, because the iterator still
        // has to be closed.
        if (first) {
            texture =
                textures && !pedestalTexture().isNull() ? textures->getResource(pedestalTexture()) : nullptr;
            first = false;
            if (!texture)
                break;
        }
        float p[3];
        interp(e, p);
        // The quad reaches one entity radius to each side, but at least 10 units, so small ships
        // still get a visible pedestal.
        const float half = std::max(e->getRadius(), 10.0f);
        const int party = e->getPlayer();
        // The colour for index -1 is the fallback for ships whose party is out of range or whose
        // seat is held by neither a human nor the computer.
        const float* c = partyColour(-1);
        if (gs && party >= 0 && party < GameState::MAX_PARTIES &&
            (gs->players[party].state == Player::HUMAN || gs->players[party].state == Player::COMPUTER))
            c = partyColour(party);
        sink()->color(c[0], c[1], c[2], 1.0f);
        sink()->bindTexture(texture);
        // The quad lies flat at height -15 whatever the ship's own height is; only x and z follow
        // the ship.
        const GuiDrawSink::Vertex3 q[4] = {{p[0] - half, -15.0f, p[2] - half, 0, 0},
                                           {p[0] + half, -15.0f, p[2] - half, 1, 0},
                                           {p[0] + half, -15.0f, p[2] + half, 1, 1},
                                           {p[0] - half, -15.0f, p[2] + half, 0, 1}};
        sink()->quad3(q);
    }
    // Unbinds the texture so that the cursor and order lines drawn next do not pick it up.
    sink()->bindTexture(nullptr);
    world->closeIterator(it);
}

// Draws each ship of the active player with a chain of dashed lines through its queued orders,
// fading over five seconds after the newest order.
void drawOrderLines(MGuiInfoCollector& gui) {
    Framework* fw = Framework::framework;
    GameState* gs = GameState::current();
    World* world = World::current();
    const float tickLength = fw ? fw->getTickLength() : 1.0f / 15.0f;
    // Advanced before the early return, so the dashes keep their pace even in frames that draw no
    // lines.
    dashes().advance(MGUIInterface::Instance()->m_FrameDeltaTime, tickLength);
    const int local = gui.GetActivePlayerID();
    if (!gs || !world || local < 0 || local >= GameState::MAX_PARTIES)
        return;
    const int now = fw ? fw->getTickCount() : 0;
    const Player& me = gs->players[local];
    sink()->blend(true);
    sink()->lineStipple(true, 1, dashes().working[2] & 0xFFFFu);
    for (int i = 0; i < me.shipsList.getSize(); ++i) {
        Handle h = me.shipsList[i];
        Entity* e = world->getEntity(h);
        Ship* s = e && e->getSpecific() ? Ship::of(e) : nullptr;
        ShipScript* script = s ? ShipScript::of(e) : nullptr;
        if (!s || s->publishedOrder.code == -1)
            continue;
        // The newest tick among the published order and the whole queue sets the age, so adding
        // one order makes the ship's entire chain bright again.
        int newest = s->publishedOrder.tick;
        for (int k = 0; script && script->getQueuedOrder(k); ++k)
            newest = std::max(newest, int(script->getQueuedOrder(k)->tick));
        // Ticks turned into seconds: 30 ticks at 1/15 second each give an age of 2, and the alpha
        // below becomes (1 - 2/5) * 0.8 = 0.48.
        float age = float(now - newest) * tickLength;
        // Fire mode 3 holds the lines at full strength. Otherwise a ship whose newest order is
        // five seconds old or more is skipped, which also keeps the alpha from going negative.
        if (gui.GetFireMode() == 3)
            age = 0.0f;
        else if (!(age < 5.0f))
            continue;
        float from[3];
        interp(e, from);
        for (int k = 0; script && script->getQueuedOrder(k); ++k) {
            float to[3];
            const float* colour = nullptr;
            // An order without a target leaves the start point alone, so the next line begins at
            // the last point that was reached.
            if (!orderTarget(*script->getQueuedOrder(k), to, &colour))
                continue;
            const float alpha = (1.0f - age / 5.0f) * 0.8f;
            const GuiDrawSink::Vertex3C line[2] = {
                {from[0], from[1], from[2], colour[0], colour[1], colour[2], alpha},
                {to[0], to[1], to[2], colour[0], colour[1], colour[2], alpha}};
            sink()->lines3(line, 2, 1.0f);
            sink()->color(colour[0], colour[1], colour[2], alpha);
            // The dot marks the start of the line, so it must be drawn before the target is copied
            // over the start point. The last target of a chain gets no dot.
            sink()->points3(from, 1, 8.0f);
            std::copy(to, to + 3, from);
        }
    }
    // Switches back to solid lines. The early return above comes before stippling is turned on, so
    // it needs no such reset.
    sink()->lineStipple(false, 1, 0xFFFFu);
}

void text(const char* s, float x, float y, float size, const Font* font) {
    sink()->text(s, int(x), int(y), size, size, font);
}

// Prefers the element name from the script type of the parties, indexed by party number, and falls
// back to the player's own name when the type or the index is missing.
const char* partyName(int index, const Player& p) {
    Type* type = Type::getType(TParty::ID);
    if (type && index >= 0 && index < type->elements.getSize())
        return type->elements[index].name;
    return p.name;
}

// Compares whole values, not single bits, so a combination that is not listed stays white.
void entityColour(uint32_t type, float* c) {
    auto set = [&](float r, float g, float b) { c[0] = r, c[1] = g, c[2] = b; };
    set(1, 1, 1);
    if (type == 0x1)
        set(1, 0.5f, 0.5f);
    else if (type == 0x10 || type == 0x20 || type == 0xF0)
        set(0, 1, 0);
    else if (type == 0x200 || type == 0x2000 || type == 0x10000000)
        set(0.5f, 0.5f, 0.5f);
    else if (type == 0x400 || type == 0x4000000 || type == 0x8000000)
        set(0, 1, 1);
    else if (type == 0x1000)
        set(1, 0.6f, 1);
    else if (type == 0x2000000)
        set(1, 0, 1);
    else if (type == 0x20000000)
        set(0.2f, 0.2f, 1);
}

// Lines of a report in white on a black band at the top of the screen.
void report(const TextBuffer& lines, float bandBottom, float top, float step, const Font* font) {
    sink()->color(0, 0, 0, 1);
    const GuiDrawSink::Vertex band[4] = {
        {0, 1024, 0, 1}, {0, bandBottom, 0, 0}, {1280, bandBottom, 1, 0}, {1280, 1024, 1, 1}};
    sink()->quad(band);
    sink()->color(1, 1, 1, 1);
    for (int i = 0; i < lines.getNumLines(); ++i)
        if (const char* line = lines.getLine(i))
            text(line, 0.0f, top - step * float(i), 12.0f, font);
}

void drawDebugTexts(MGuiInfoCollector& gui, World* world) {
    // The handle is kept between calls, so the font is created once, and again after
    // ReleaseResources has emptied it.
    if (FontManager::manager && debugFont().isNull())
        debugFont() = FontManager::manager->create("debug");
    const Font* debug = FontManager::manager ? FontManager::manager->getResource(debugFont()) : nullptr;
    const Font* normal =
        FontManager::manager ? FontManager::manager->getResource(gui.GetDefaultFont()) : nullptr;
    // Both fonts are required up front; if either is missing, none of the debug texts appear, even
    // those that use only the other one.
    if (!debug || !normal)
        return;
    GameState* gs = GameState::current();
    Framework* fw = Framework::framework;
    sink()->blend(true);
    if (gui.GetDebugDraw(MGuiInfoCollector::DBG_FPS)) {
        const float dt = MGUIInterface::Instance()->m_FrameDeltaTime;
        char fps[32];
        std::snprintf(fps, sizeof fps, "%.1f", dt > 0.0f ? double(1.0f / dt) : 0.0);
        // The number is drawn twice, first in black one unit right and down, then in yellow on
        // top, which gives it a shadow against any background.
        sink()->color(0, 0, 0, 1);
        text(fps, 61, 953, 20, normal);
        sink()->color(1, 1, 0, 1);
        text(fps, 60, 954, 20, normal);
    }
    if (gui.GetDebugDraw(MGuiInfoCollector::DBG_PARTIES) && gs) {
        float y = 984.0f;
        for (int i = 0; i < GameState::MAX_PARTIES; ++i) {
            const Player& p = gs->players[i];
            if (!playing(p))
                continue;
            char line[128];
            TextCut::format(line, sizeof line, "%3d %s", i, partyName(i, p));
            const float* c = partyColour(i);
            sink()->color(c[0], c[1], c[2], 1);
            text(line, 0, y, 12, normal);
            // Moves down only after a printed party, so skipped seats leave no gaps and the
            // printed number still shows the real index.
            y -= 10.0f;
        }
    }
    if (gui.GetDebugDraw(MGuiInfoCollector::DBG_ENTITIES)) {
        const int it = world->openIterator(nullptr);
        int n = 0;
        while (Entity* e = world->nextEntity(it)) {
            // An instance name that is null or empty gives way to the prototype name.
            const char* name =
                e->getInstanceName() && *e->getInstanceName() ? e->getInstanceName() : e->getProtoName();
            char line[160];
            std::snprintf(line, sizeof line, "%3d. %s", e->getHandle().getIndex(), name ? name : "");
            float c[3];
            entityColour(e->getType(), c);
            // entityColour leaves this type white, so red is set here for this list.
            if (e->getType() == 0x1000000)
                c[0] = 1, c[1] = 0, c[2] = 0;
            sink()->color(c[0], c[1], c[2], 1);
            // Fills columns of 50 rows. Entity 120 lands in column 2, row 20, at x = 570 and y =
            // 754.
            text(line, 130.0f + 220.0f * float(n / 50), 974.0f - 11.0f * float(n % 50), 12, normal);
            ++n;
        }
        world->closeIterator(it);
    }
    // Both reports use the same band at the top, so only one is shown. The profiler wins when its
    // flag is set and a profiler exists.
    if (gui.GetDebugDraw(MGuiInfoCollector::DBG_PROFILE) && fw && fw->profiler) {
        const TextBuffer& lines = *fw->profiler->getTextBuffer();
        // The band reaches down one step per line: 20 lines put its lower edge at 1024 - 220 =
        // 804.
        report(lines, 1024.0f - 11.0f * float(lines.getNumLines()), 1024.0f, 11.0f, debug);
    } else if (gui.GetDebugDraw(MGuiInfoCollector::DBG_RECYCLE)) {
        if (const TextBuffer* lines = RecycleStats::instance()->print(true))
            report(*lines, 1004.0f - 15.6f * float(lines->getNumLines()), 1004.0f, 15.6f, debug);
    }
    const int local = gui.GetActivePlayerID();
    if (gui.GetDebugDraw(MGuiInfoCollector::DBG_GENE_DAMAGE) && gs && local >= 0 &&
        local < GameState::MAX_PARTIES) {
        sink()->color(1, 1, 1, 1);
        text("Weapon stat", 300, 1014, 12, debug);
        int i = 0;
        // The rows come from the local player's own statistics, so a weapon used only by others is
        // not listed. The columns are the local player's damage and the sum over all playing
        // parties.
        for (const auto& entry : gs->players[local].GetWeaponStat()) {
            float total = 0.0f;
            for (const Player& p : gs->players)
                if (playing(p))
                    total += p.GetWeaponDamage(entry.first);
            const char* name = Attribute::getWeaponName(entry.first);
            char line[200];
            std::snprintf(line, sizeof line, "%s   %f    %f  \n", name ? name : "",
                          double(gs->players[local].GetWeaponDamage(entry.first)), double(total));
            text(line, 300.0f, 1004.0f - 15.6f * float(i), 12, debug);
            ++i;
        }
    }
}

} // namespace

// Draws the world with the current camera, then the flat overlays with the same camera's matrices,
// then the debug texts. The order matters, since the overlays blend over the finished scene and
// the texts need the element's viewport back.
void RenderBattleView(MGraphicElement* element) {
    World* world = World::current();
    MCameraManager* cameras = MCameraManager::Existing();
    PolarCamera* camera = cameras ? cameras->GetCurrentCamera() : nullptr;
    MGuiInfoCollector* gui = MGuiInfoCollector::Existing();
    // All requirements are checked before the first push, so leaving here keeps the attribute and
    // viewport stacks balanced.
    if (!element || !world || !world->getScene() || !camera || !gui)
        return;
    sink()->pushAttributes();
    const MGraphicElement::Viewport v = element->ApplyViewport();
    sink()->pushViewport(v.x, v.y, v.width, v.height);
    world->getScene()->display(0, camera, true, gui->GetActivePlayerID(), v.x, v.y, v.width, v.height);
    sink()->enable(GuiDrawSink::CULL_FACE, false);
    // The overlays are see-through and must not write depth, or they could hide each other.
    // Writing is turned on again once the order lines are done.
    sink()->depthMask(false);
    sink()->enable(GuiDrawSink::LIGHTING, false);
    sink()->bindTexture(nullptr);
    float projection[16], modelview[16];
    // Taken from the same camera as the scene, so the grid, pedestals and lines land on the
    // objects they belong to.
    gui->GetCameraMatrices(camera, projection, modelview);
    sink()->loadMatrices(projection, modelview);
    if (gui->GetGridFlag() == 1)
        drawGrid(camera);
    // Flag 2 shows the pedestals in every fire mode; flag 1 hides them while the fire mode is 1.
    if (gui->GetFactionFlag() == 2 || (gui->GetFactionFlag() == 1 && gui->GetFireMode() != 1))
        drawPedestals(world);
    if (MCursor3d* cursor = gui->GetMoveCursor())
        cursor->draw3dCursor();
    drawOrderLines(*gui);
    sink()->depthMask(true);
    sink()->popViewport();
    // The element's viewport is reset and applied anew after the world viewport is popped, so the
    // texts are placed in GUI coordinates and not through the camera matrices.
    element->ResetViewport();
    element->ApplyViewport();
    drawDebugTexts(*gui, world);
    element->ResetViewport();
    sink()->popAttributes();
}

// Empties the two static handles, which would otherwise last until the program ends. Drawing again
// later is possible, as both are filled on demand.
void ReleaseResources() {
    debugFont() = ResourceHandle<Font>();
    pedestalTexture() = ResourceHandle<ITexture>();
}

} // namespace ingamedraw
} // namespace MsGUI
