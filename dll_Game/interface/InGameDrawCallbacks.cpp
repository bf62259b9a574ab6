/*
 * Draws the GUI elements that show live game objects. A callback typically finds its unit through
 * the tag of the element's owner, gives up if something is missing, saves the GL enables for its
 * scope and then sends quads, lines and text to the current GuiDrawSink. Two vertical directions
 * meet here: element rectangles and projected points count y downwards, while the sink counts it
 * upwards from the bottom of a space 1024 high, hence the many subtractions from GUI_H. The sink's
 * colour holds until it is set again, so the order of calls within a callback matters.
 */
#include "interface/InGameDrawCallbacks.h"

#include "framework/Framework.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "graphics/ITexture.h"
#include "graphics/ITextureManager.h"
#include "graphics/Scene.h"
#include "graphics/physics/SimClock.h"
#include "view/PolarCamera.h"
#include "gui/GuiDrawSink.h"
#include "gui/MBaseControl.h"
#include "gui/MGUIInterface.h"
#include "gui/MGraphicElement.h"
#include "interface/MCameraManager.h"
#include "interface/MGameOrderDispatcher.h"
#include "interface/MGuiInfoCollector.h"
#include "core/Solid.h"
#include "core/GameState.h"
#include "shipai/ShipScript.h"
#include "core/Player.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace MsGUI {
namespace ingamedraw {

namespace {

constexpr float GUI_H = 1024.0f;
constexpr int ORDER_HARVEST = 19;

GuiDrawSink* sink() {
    return GuiDrawSink::current();
}

// The GL enable state around one callback's drawing.
struct SavedEnables {
    // Tied to the scope so that each push gets its pop. A sink has to be current for the whole of
    // that scope.
    SavedEnables() { sink()->pushAttributes(); }
    ~SavedEnables() { sink()->popAttributes(); }
};

ITexture* textureOf(const ResourceHandle<ITexture>& h) {
    // Null is a normal result: texturedRect then draws a plain rectangle in the current colour.
    return ITextureManager::manager && !h.isNull() ? ITextureManager::manager->getResource(h) : nullptr;
}

const Font* defaultFont() {
    MGuiInfoCollector* gui = MGuiInfoCollector::Existing();
    return gui && FontManager::manager ? FontManager::manager->getResource(gui->GetDefaultFont()) : nullptr;
}

Handle tagOf(const MGraphicElement* e) {
    Handle h;
    if (e && e->GetOwner())
        e->GetOwner()->GetTag(h);
    return h;
}

Entity* entityOf(Handle h) {
    World* world = World::current();
    return world ? world->getEntity(h) : nullptr;
}

Ship* shipOf(Entity* e) {
    // Null passes through, so lookups can be chained, and the type bit is tested before the entity
    // is taken as a ship.
    return e && (e->getType() & EntityType::SHIP) && e->getSpecific() ? Ship::of(e) : nullptr;
}

// The element's rectangle in GUI space (y down).
// The element's rectangle where the GUI pass draws it: its parent's origin
// is already the pass's translation, so only the control's own place counts
// (the absolute one would put a nested control's picture off by its
// parent's offset).
MRectangle rectOf(const MGraphicElement* e) {
    return e->m_ControlRect;
}

// An untextured rectangle in GL space.
void fillGL(float x0, float y0, float x1, float y1) {
    // The corners run top left, bottom left, bottom right, top right, with y0 the lower edge and
    // y1 the upper one.
    const GuiDrawSink::Vertex v[4] = {{x0, y1, 0, 1}, {x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1}};
    sink()->quad(v);
}

// A GUI rectangle showing a pixel rectangle of the texture (all of it when
// the rectangle is empty).
void texturedRect(const MRectangle& r, ITexture* texture, MRectangle part = MRectangle()) {
    float u0 = 0, v0 = 1, u1 = 1, v1 = 0;
    if (texture && part.GetWidth() > 0 && part.GetHeight() > 0) {
        const TexImageInfo size = texture->getInfo();
        if (size.width > 0 && size.height > 0) {
            // Pixel rows count from the top and v from the bottom. In a texture 256 high, rows 0
            // to 64 give v0 = 1 and v1 = 0.75.
            u0 = float(part.left) / float(size.width);
            u1 = float(part.right) / float(size.width);
            v0 = 1.0f - float(part.top) / float(size.height);
            v1 = 1.0f - float(part.bottom) / float(size.height);
        }
    }
    sink()->bindTexture(texture);
    const float top = GUI_H - float(r.top), bottom = GUI_H - float(r.bottom);
    const GuiDrawSink::Vertex v[4] = {{float(r.left), top, u0, v0},
                                      {float(r.left), bottom, u0, v1},
                                      {float(r.right), bottom, u1, v1},
                                      {float(r.right), top, u1, v0}};
    sink()->quad(v);
    // Unbound again because fillGL draws with whatever texture is bound and expects none.
    sink()->bindTexture(nullptr);
}

void text(const char* s, float x, float y, float size, const Font* font) {
    sink()->text(s, int(x), int(y), size, size, font);
}

// Black one pixel right and down, then in its colour.
void shadowText(const char* s, float x, float y, float size, const float* rgb, float alpha) {
    const Font* font = defaultFont();
    sink()->color(0, 0, 0, alpha);
    // Y grows upwards here, so subtracting 1 moves the shadow down.
    text(s, x + 1.0f, y - 1.0f, size, font);
    sink()->color(rgb[0], rgb[1], rgb[2], alpha);
    text(s, x, y, size, font);
}

// Where a unit lies on the GUI screen (y down); false off screen.
bool guiPoint(Entity* e, float& x, float& y, float* radius = nullptr, bool inclusive = false) {
    MGuiInfoCollector* gui = MGuiInfoCollector::Existing();
    PolarCamera* camera = gui ? gui->GetGameCamera() : nullptr;
    if (!camera || !e)
        return false;
    MGuiObjectInfo record;
    float p[3];
    e->interpPosition(p);
    record.position = MMath::MVector3(p[0], p[1], p[2]);
    record.radius = e->getRadius();
    // The test uses the fixed GUI space of 1280 by 1024, whatever size the window has.
    const MRectangle screen(0, 0, 1280, 1024);
    if (!gui->ProjectGameObjectToScreen(camera, record, &screen))
        return false;
    x = record.screen[0];
    // The projection counts y upwards, and callers get it downwards. The outputs are written
    // before the range test, so they may hold values even when the result is false.
    y = GUI_H - record.screen[1];
    if (radius)
        *radius = record.screenSize;
    // The two tests differ at the far edges alone: x = 1280 or y = 1024 passes only the inclusive
    // one.
    if (inclusive)
        return x >= 0.0f && x <= 1280.0f && y >= 0.0f && y <= GUI_H;
    return x >= 0.0f && x < 1280.0f && y >= 0.0f && y < GUI_H;
}

// A bar: black behind, the fill anchored at the right end.
void bar(float left, float top, float width, float height, float fraction, const float* rgb) {
    fraction = std::min(std::max(fraction, 0.0f), 1.0f);
    sink()->color(0, 0, 0, 1);
    fillGL(left, top - height - 0.9f, left + width, top + 0.9f);
    sink()->color(rgb[0], rgb[1], rgb[2], 1);
    // For a width of 100 and a fraction of 0.25 the fill runs from left + 75.9 to left + 99.1, so
    // a falling value empties the bar from the left. The 0.9 leaves a black rim.
    fillGL(left + (1.0f - fraction) * width + 0.9f, top - height, left + width - 0.9f, top);
}

struct BarPlace {
    float left, top, width, height;
};

BarPlace barAt(float x, float y, float r) {
    int w = 1280, h = 1024;
    sink()->windowSize(&w, &h);
    // The size is divided by the window's so that it keeps its pixels when the GUI space is
    // stretched. For r = 18 the bar is 36 by 4 units in a 1280 by 1024 window, and 18 units wide
    // in one of 2560. The lower limit of 1 keeps the division from failing on an empty window.
    return {x - r, GUI_H - (y - r - 15.0f), 2.0f * r * 1280.0f / float(std::max(w, 1)),
            4096.0f / float(std::max(h, 1))};
}

float hpFraction(const Ship& s) {
    // The result is not limited to 1; both bar drawings cap it themselves. Without maximum hit
    // points it is 0.
    const int maxHp = s.getDisplayMaxHP();
    return maxHp > 0 ? float(s.getDisplayHP()) / float(maxHp) : 0.0f;
}

} // namespace

const float* partyColour(int party) {
    static const float white[3] = {1, 1, 1};
    GameState* gs = GameState::current();
    if (!gs || party < 0 || party >= GameState::MAX_PARTIES)
        return white;
    // The pointer leads into the game state or to a static white, so callers never free it. A
    // colour index out of range also gives white.
    const int c = gs->players[party].color;
    return c >= 0 && c < GameState::MAX_COLORS ? gs->colors[c] : white;
}

void RenderDiplomacyRoomView(MGraphicElement* element) {
    World* world = World::current();
    MCameraManager* cameras = MCameraManager::Existing();
    PolarCamera* camera = cameras ? cameras->GetCurrentCamera() : nullptr;
    MGuiInfoCollector* gui = MGuiInfoCollector::Existing();
    if (!element || !world || !world->getScene() || !camera)
        return;
    SavedEnables saved;
    const MGraphicElement::Viewport v = element->ApplyViewport();
    world->getScene()->display(1, camera, false, gui ? gui->GetActivePlayerID() : -1, v.x, v.y, v.width,
                               v.height);
    // The viewport is put back before the saved enables, so later GUI drawing is not confined to
    // this element.
    element->ResetViewport();
}

void RenderCurrentEntityView(MGraphicElement* element) {
    World* world = World::current();
    MCameraManager* cameras = MCameraManager::Existing();
    if (!element || !world || !world->getScene() || !cameras || !cameras->GetCurrentCamera() ||
        !MGuiInfoCollector::Existing())
        return;
    Entity* e = entityOf(tagOf(element));
    if (!e)
        return;
    SavedEnables saved;
    float angle = element->GetDrawData(1);
    // The value 1000 in slot 1 is a marker for turning, not an angle; the running angle is then
    // kept in slot 0.
    if (angle == 1000.0f) {
        // A turning view: one turn a second.
        angle = element->GetDrawData(0);
        // A frame of 0.25 seconds adds a quarter turn, about 1.57. The new angle is stored for the
        // next frame in both element and owner, while this frame still draws the old one.
        const float dt = MGUIInterface::Instance()->m_FrameDeltaTime;
        element->SetDrawData(angle + dt * 2.0f * 3.14159265f, 0);
        if (MBaseControl* owner = element->GetOwner())
            owner->SetDrawData(angle + dt * 2.0f * 3.14159265f, 0);
    }
    // The angle has already advanced, so a view that is faded out keeps turning and reappears
    // further round.
    if (element->GetCurrOpacity() > 0.5f) {
        const MGraphicElement::Viewport v = element->ApplyViewport();
        world->getScene()->displayEntity(e, angle, element->GetDrawData(2), v.x, v.y, v.width, v.height,
                                         element->GetCurrOpacity());
        element->ResetViewport();
    }
}

void RenderShipInspectView(MGraphicElement* element) {
    Entity* e = entityOf(tagOf(element));
    float x = 0, y = 0;
    if (!e || !guiPoint(e, x, y))
        return;
    SavedEnables saved;
    sink()->blend(true);
    // Small or distant units still get a bar based on a radius of 18.
    const float r = std::max(element->GetDrawData(1), 18.0f);
    const BarPlace b = barAt(x, y, r);
    MGuiInfoCollector* gui = MGuiInfoCollector::Existing();
    const int local = gui ? gui->GetActivePlayerID() : -1;
    GameState* gs = GameState::current();
    static const float DEAD[3] = {0.8627451f, 0.38039216f, 0.72156864f}, FRIEND[3] = {0.02f, 0.81f, 0.46f},
                       NEUTRAL[3] = {0.4f, 0.6f, 1.0f}, HOSTILE[3] = {1, 0, 0}, OWN[3] = {0, 1, 0},
                       GREY[3] = {0.5f, 0.5f, 0.5f}, WHITE[3] = {1, 1, 1};
    // An entity that is no ship, solid or jumpgate keeps these defaults: white and a fraction of
    // 0.
    const float* colour = WHITE;
    float fraction = 0.0f;
    Ship* s = shipOf(e);
    const int owner = e->getPlayer();
    if (s) {
        fraction = hpFraction(*s);
        // Death is tested before ownership, so an own dead ship gets the dead colour too.
        if (s->isDead)
            colour = DEAD;
        else if (owner == local && local >= 0)
            colour = OWN;
        else {
            // The attitude table is read only when both party numbers are inside it; otherwise the
            // owner counts as hostile.
            const int a = gs && local >= 0 && local < GameState::MAX_PARTIES && owner >= 0 &&
                                  owner < GameState::MAX_PARTIES
                              ? gs->players[local].attitude[owner]
                              : Player::HOSTILE;
            colour = a == Player::FRIENDLY ? FRIEND : a == Player::NEUTRAL ? NEUTRAL : HOSTILE;
        }
    } else if (Solid* solid = (e->getType() & EntityType::SOLID) ? Solid::of(e) : nullptr) {
        colour = GREY;
        fraction = solid->startHP > 0 ? solid->hitPoints / float(solid->startHP) : 0.0f;
    } else if (e->getType() & EntityType::JUMPGATE) {
        // A jumpgate shows no hit points, so its bar is full.
        colour = GREY;
        fraction = 1.0f;
    }
    bar(b.left, b.top, b.width, b.height, fraction, colour);
    if (s && !s->isDead && s->invasionResistance > 0.0f) {
        static const float RED[3] = {0.9f, 0, 0};
        // Resistance runs to 100 and is divided down, so 50 fills half the bar. Invasion progress
        // below is already a fraction. Each has a fixed place, 5.8 and 11.6 under the hit points,
        // so neither moves when the other is missing.
        bar(b.left, b.top - 5.8f, b.width, b.height, s->invasionResistance / 100.0f, RED);
    }
    if (s && !s->isDead && s->invasionProgress > 0.0f) {
        static const float YELLOW[3] = {1, 1, 0};
        bar(b.left, b.top - 2.0f * 5.8f, b.width, b.height, s->invasionProgress, YELLOW);
    }
    if (element->GetDrawData(4) > 0.0f) {
        // Four corner brackets, each arm 0.4 r long.
        const float cx = x, cy = GUI_H - y, k = 0.6f * r;
        // Four corners with two arms of two points each make 16 points, or 32 floats.
        float xy[32];
        int n = 0;
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                const float px = cx + float(sx) * r, py = cy + float(sy) * r;
                const float seg[8] = {px, py, cx + float(sx) * k, py, px, py, px, cy + float(sy) * k};
                for (float v : seg)
                    xy[n++] = v;
            }
        sink()->color(colour[0], colour[1], colour[2], 1);
        sink()->lines(xy, 16, 0.5f, false);
    }
    // Names appear on ships of other parties, unless draw data 3 turns them off.
    if (s && element->GetDrawData(3) == 0.0f && owner != local && owner >= 0 && gs &&
        owner < GameState::MAX_PARTIES) {
        const Player& p = gs->players[owner];
        // The length is bounded by the array because a name that fills it may have no terminating
        // zero.
        const std::string name(p.name, strnlen(p.name, sizeof p.name));
        shadowText(name.c_str(), b.left, GUI_H - (y + r + 16.0f), 14.0f, partyColour(owner), 1.0f);
    }
    if (s && s->canCarryGoods && s->category != Ship::MOTHERSHIP && s->category != Ship::LABORATORY) {
        char blood[32];
        // The amount is cut to a whole number, so 12.9 shows as 12.
        std::snprintf(blood, sizeof blood, "%d", int(s->blood));
        static const float RED[3] = {1, 0, 0};
        shadowText(blood, x - r + r / 2.0f, GUI_H - (y - r - 17.4f - element->GetDrawData(2) - 1.0f), 15.0f,
                   RED, 1.0f);
    }
}

void RenderShipInvadeBar(MGraphicElement* element) {
    Entity* e = entityOf(tagOf(element));
    float x = 0, y = 0;
    // Unlike the other callbacks, this one accepts a unit lying exactly on the far edge of the
    // screen.
    if (!e || !guiPoint(e, x, y, nullptr, true))
        return;
    Ship* s = shipOf(e);
    ShipScript* script = s ? ShipScript::of(e) : nullptr;
    // The progress is stored on the ship being invaded, so the invader's bar reads it from its
    // partner.
    Ship* partner = script ? shipOf(entityOf(script->invasionPartner())) : nullptr;
    const float fraction = partner ? partner->invasionProgress : 0.0f;
    // Written as a negation so that a value that is not a number also draws nothing.
    if (!(fraction > 0.0f))
        return;
    SavedEnables saved;
    const BarPlace b = barAt(x, y, std::max(element->GetDrawData(0), 18.0f));
    static const float YELLOW[3] = {1, 1, 0};
    bar(b.left, b.top, b.width, b.height, fraction, YELLOW);
}

void RenderTexts(MGraphicElement* element) {
    Entity* e = entityOf(tagOf(element));
    float x = 0, y = 0, radius = 0;
    if (!e || !guiPoint(e, x, y, &radius) || e->getPlayer() < 0)
        return;
    GameState* gs = GameState::current();
    if (!gs || e->getPlayer() >= GameState::MAX_PARTIES)
        return;
    SavedEnables saved;
    sink()->blend(true);
    // The projected radius is raised to 18 and then doubled. A radius of 10 gives r = 36, which
    // puts the name 36 left of the unit and 63 above it.
    const float r = 2.0f * std::max(radius, 18.0f);
    const Player& p = gs->players[e->getPlayer()];
    const std::string name(p.name, strnlen(p.name, sizeof p.name));
    shadowText(name.c_str(), x - r, GUI_H - y + r + 27.0f, 16.0f, partyColour(e->getPlayer()),
               element->GetCurrOpacity());
}

void RenderShipIcon(MGraphicElement* element) {
    Entity* e = entityOf(tagOf(element));
    Ship* s = shipOf(e);
    if (!s)
        return;
    SavedEnables saved;
    sink()->blend(true);
    const float o = element->GetCurrOpacity();
    const MRectangle r = rectOf(element);
    const int state = element->GetState();
    // 1. The icon: the normal left half, or the selected right half.
    if (ITexture* icon = textureOf(element->GetTexture(0))) {
        MRectangle part = element->GetTextureRect(0);
        // An empty texture rectangle stands for the whole texture, so its size has to be filled in
        // before it can be halved.
        if (part.GetWidth() <= 0) {
            const TexImageInfo size = icon->getInfo();
            part = MRectangle(0, 0, size.width, size.height);
        }
        // With a width of 128 the normal icon is columns 0 to 64 and the selected one 64 to 128.
        const int half = part.GetWidth() / 2;
        part = MRectangle(state == 1 ? part.left + half : part.left, part.top, half, part.GetHeight());
        const MColor& c = element->m_Color;
        // A disabled ship's grey replaces the element's own tint and does not mix with it.
        if (s->disabled)
            sink()->color(0.4f, 0.4f, 0.4f, o);
        else
            sink()->color(c.r, c.g, c.b, c.a * o);
        texturedRect(r, icon, part);
    }
    // 2. The hit points, green, flashing for 30 ticks after a hit.
    const int now = SimClock::tickCount();
    float red = 0.0f, green = 1.0f;
    // A tick of 0 means no hit yet. Without that test, the first 30 ticks of the clock would
    // flash.
    if (s->lastDamageTick > 0 && now - s->lastDamageTick < 30) {
        // Red climbs from 0 to 0.875 over eight ticks, drops back and climbs again in the next
        // eight: phase 4 is half red and half green, and phase 8 is pure green.
        const int phase = now % 16;
        if (phase <= 7) {
            red = float(phase) / 8.0f;
            green = 1.0f - red;
        } else {
            green = float(16 - phase) / 8.0f;
            red = 1.0f - green;
        }
    }
    const MRectangle hpRect = element->GetTextureRect(1);
    if (hpRect.GetHeight() > 0) {
        MRectangle hp = hpRect;
        // The texture rectangle also gives the place inside the element, so adding the element's
        // origin turns it into the target.
        hp.MoveRect(r.left, r.top);
        const float f = std::min(hpFraction(*s), 1.0f);
        const int shown = int(float(hpRect.GetHeight()) * f);
        // Target and texture lose the same rows at the top, so the picture is cut and not
        // squeezed. At a height of 40 and a fraction of 0.25 the lowest 10 rows remain.
        hp.top = hp.bottom - shown;
        MRectangle part = hpRect;
        part.top = part.bottom - shown;
        sink()->color(red, green, 0, o);
        texturedRect(hp, textureOf(element->GetTexture(1)), part);
    }
    MRectangle third = element->GetTextureRect(2);
    // The third rectangle is the shared area for the warning sign, the progress bars, the gene
    // bars and the blood bar.
    third.MoveRect(r.left, r.top);
    // 3. The warning of a ship that should carry genes.
    if (s->genes && s->genes->getSize() == 0 && s->category != Ship::RESERVOIR &&
        s->technology == Ship::ORGANID)
        if (ITexture* sign = textureOf(element->GetTexture(3))) {
            sink()->color(1, 1, 1, o);
            texturedRect(MRectangle(third.left, third.top, 20, 20), sign);
        }
    // 4. Progress bars: the ship's creation, an invasion of it, and how
    // well it resists one.
    auto progress = [&](float fraction, float red, float green, float blue) {
        if (!(fraction > 0.0f))
            return;
        // The bars grow from the left over the same area at half opacity, so several at once
        // overlap and the later call lies on top.
        MRectangle p = third;
        p.right = p.left + int(float(third.GetWidth()) * std::min(fraction, 1.0f));
        sink()->color(red, green, blue, 0.5f * o);
        texturedRect(p, nullptr);
    };
    // With a duration of 8 and 2 left, the bar is 0.75 full. The duration is tested first because
    // it is the divisor.
    if (s->lifeState == Ship::BEING_CREATED && s->creation.duration > 0.0f)
        progress((s->creation.duration - s->creation.timeLeft) / s->creation.duration, 0, 0, 1);
    if (s->beingInvaded)
        progress(s->invasionProgress, 1, 1, 0);
    progress(s->invasionResistance / 100.0f, 0.98828125f, 0.39453125f, 0);
    // 5. One bar a gene on its way in or out, from the right edge leftwards.
    int right = third.right;
    for (int i = 0; s->genes && i < s->genes->getSize(); ++i) {
        const Gene* g = s->genes->getGene(i);
        if (!g || (g->state != Gene::LEAVING && g->state != Gene::ARRIVING))
            continue;
        // A gene without a cloning duration counts as complete and gets a bar of full height.
        const float f = g->cloningDuration > 0.0f
                            ? std::min(std::max(g->transferTime / g->cloningDuration, 0.0f), 1.0f)
                            : 1.0f;
        const int h = int(float(third.GetHeight()) * f);
        sink()->color(0.0f, 0.87890625f, 0.953125f, o);
        texturedRect(MRectangle(right - 7, third.bottom - h, 7, h), nullptr);
        // Bars are 7 wide with a gap of 1. Genes that are not moving skip this step and take up no
        // room.
        right -= 8;
    }
    // 6. Docked ships are greyed.
    if (s->docked && s->dockState == 1) {
        // The grey goes over everything drawn so far; the blood bar, harvest sprite and group
        // number come later and keep their brightness.
        sink()->color(0.5f, 0.5f, 0.5f, 0.5f * o);
        texturedRect(r, nullptr);
    }
    // 7. Workers: their carried blood, and the harvest sprite while harvesting.
    if (s->category == Ship::RESERVOIR) {
        // A capacity of zero gives an empty bar and avoids the division.
        const float f =
            s->bloodCapacity > 0.0f ? std::min(std::max(s->blood / s->bloodCapacity, 0.0f), 1.0f) : 0.0f;
        MRectangle b(third.right - 7, third.bottom - int(float(third.GetHeight()) * f), 7,
                     int(float(third.GetHeight()) * f));
        sink()->color(1, 0, 0, o);
        texturedRect(b, nullptr);
        if (s->publishedOrder.code == ORDER_HARVEST)
            if (ITexture* sprite = textureOf(element->GetTexture(2))) {
                const TexImageInfo size = sprite->getInfo();
                // Eight frames lie side by side and each lasts 3 ticks, so the cycle takes 24:
                // tick 10 shows frame 3.
                const int frame = (now % 24) / 3;
                const int fw = size.width / 8;
                sink()->color(0.7647059f, 0.02745098f, 0.8980392f, o);
                texturedRect(r, sprite, MRectangle(frame * fw, 0, fw, size.height));
            }
    }
    // 8. The selection group number.
    if (element->GetDrawData(0) > 0.0f && element->GetDrawData(2) == 0.0f) {
        char group[16];
        std::snprintf(group, sizeof group, "%d", int(element->GetDrawData(0)));
        sink()->color(1, 1, 1, o);
        // This is GUI_H less 20, so the number sits 20 below the icon's top edge.
        text(group, float(r.right) - 15.0f, 1004.0f - float(r.top), 15.0f, defaultFont());
    }
}

void RenderWeaponGene(MGraphicElement* element) {
    const Handle unit = tagOf(element);
    Entity* e = entityOf(unit);
    if (!e)
        return;
    MBaseControl* owner = element->GetOwner();
    MRectangle r = rectOf(element);
    const float anchorX = element->GetDrawData(3), anchorY = element->GetDrawData(4);
    // Slots 3 and 4 hold the unit's screen position from when the icon was placed; 0 and -1 in
    // slot 3 mean there is none.
    if (anchorX != -1.0f && anchorX != 0.0f) {
        // A unit row's icon follows its unit between two updates.
        float x = 0, y = 0;
        if (guiPoint(e, x, y))
            r.MoveRect(int(x - anchorX), int(-((GUI_H - y) - anchorY)));
    }
    const int state = element->GetState();
    const int weapon = owner->GetPrimaryKey();
    MGameOrderDispatcher* orders = MGameOrderDispatcher::Instance();
    Handle ownerShip;
    int ownerWeapon = -1;
    orders->GetOrderOwner(ownerShip, ownerWeapon);
    // True while the player is choosing a target for this very weapon of this unit, so of several
    // icons just that one is marked.
    const bool picked =
        orders->GetOrderState() == MOS_FIRE_SPECIAL && ownerShip == unit && ownerWeapon == weapon;
    ITexture* background = textureOf(element->GetTexture(1));
    if (!background)
        return;
    SavedEnables saved;
    sink()->blend(true);
    // The state resizes the background alone; the icon is drawn at r in each state.
    MRectangle back = r;
    if (state == 1)
        back.ScaleRecti(3, 3);
    else if (state == 2)
        back.ScaleRecti(-1, -1);
    sink()->color(1, 1, 1, 1);
    texturedRect(back, background);
    texturedRect(r, textureOf(element->GetTexture(0)));
    if (state == 1 || state == 2 || picked) {
        // The highlight is based on r, so it does not follow the resized background.
        MRectangle frame = r;
        frame.ScaleRecti(3, 3);
        sink()->color(0.4f, 0.8f, 0.95f, 0.8f);
        texturedRect(frame, textureOf(element->GetTexture(3)));
    }
    if (element->GetDrawData(5) > 0.0f) {
        sink()->color(0, 0, 0, 0.5f);
        // Drawing the background texture again in half-transparent black lets the dimming follow
        // its shape.
        texturedRect(r, background);
    }
    const float cooldown = element->GetDrawData(1);
    if (cooldown > 0.0f)
        if (ITexture* strip = textureOf(element->GetTexture(2))) {
            const TexImageInfo size = strip->getInfo();
            // The frame number rises as the cooldown falls: 1 gives frame 0, 0.5 gives 16 and 0.25
            // gives 24. The frames are square, so the strip's height is also the width of one.
            const int frame = int((1.0f - cooldown) * 32.0f);
            sink()->color(0, 0, 1, 0.4f);
            texturedRect(r, strip, MRectangle(frame * size.height, 0, size.height, size.height));
        }
    // The blue or black of the overlays would otherwise carry over to the label.
    sink()->color(1, 1, 1, 1);
    text(owner->GetText().GetString(), float(r.right) - 7.0f, 1022.0f - float(r.bottom), 11.0f,
         defaultFont());
}

void RenderGene(MGraphicElement* element) {
    MBaseControl* owner = element ? element->GetOwner() : nullptr;
    if (!owner)
        return;
    SavedEnables saved;
    sink()->blend(true);
    MMath::MVector2 scale = owner->GetScale();
    // Slot 3 shrinks the height, so 0.25 leaves three quarters of it. It applies only when the
    // owner has no scale of its own, and the cap at 1 keeps the height from turning negative.
    if (element->GetDrawData(3) > 0.0f && scale.x == 1.0f && scale.y == 1.0f)
        scale.y = 1.0f - std::min(element->GetDrawData(3), 1.0f);
    const MRectangle r = rectOf(element);
    MQuad2D quad;
    quad.SetQuadRectangle(&r);
    quad.Scale(scale);
    const float alpha = element->m_Color.a * element->GetCurrOpacity();
    const bool active = MGUIInterface::Instance()->m_ActiveGroup == int(element->GetDrawData(0));
    auto drawQuad = [&](ITexture* t) {
        sink()->bindTexture(t);
        GuiDrawSink::Vertex v[4];
        // The quad's vertices go to the sink unchanged, without the flip that texturedRect makes,
        // as they already count y upwards.
        for (int i = 0; i < 4; ++i)
            v[i] = {quad.v[i].x, quad.v[i].y, quad.v[i].u, quad.v[i].v};
        sink()->quad(v);
        sink()->bindTexture(nullptr);
    };
    // Taking the blue away turns the background yellow for the active group; the icon is then
    // drawn in white.
    sink()->color(1, 1, active ? 0.0f : 1.0f, alpha);
    drawQuad(textureOf(element->GetTexture(1)));
    sink()->color(1, 1, 1, alpha);
    drawQuad(textureOf(element->GetTexture(0)));
    // With slot 1 set, the label follows the bottom right corner of the scaled quad. Otherwise it
    // stays at the corner of the unscaled rectangle.
    if (element->GetDrawData(1) > 0.0f)
        text(owner->GetText().GetString(), quad.v[2].x - 7.0f, quad.v[2].y, 11.0f, defaultFont());
    else
        text(owner->GetText().GetString(), float(r.right) - 7.0f, GUI_H - float(r.bottom), 11.0f,
             defaultFont());
}

namespace {

void backgroundAndIcon(MGraphicElement* element, bool projectile) {
    MBaseControl* owner = element ? element->GetOwner() : nullptr;
    if (!owner)
        return;
    SavedEnables saved;
    sink()->blend(true);
    const MRectangle r = rectOf(element);
    // A projectile's icon also fades with its element's alpha and turns its background red when
    // selected; a modifier's ignores both alpha and state.
    const float alpha =
        projectile ? element->m_Color.a * element->GetCurrOpacity() : element->GetCurrOpacity();
    const bool selected = projectile && element->GetState() == 1;
    sink()->color(1, selected ? 0.0f : 1.0f, selected ? 0.0f : 1.0f, alpha);
    texturedRect(r, textureOf(element->GetTexture(1)));
    sink()->color(1, 1, 1, alpha);
    texturedRect(r, textureOf(element->GetTexture(0)));
}

} // namespace

void RenderModifier(MGraphicElement* element) {
    backgroundAndIcon(element, false);
}

void RenderProjectile(MGraphicElement* element) {
    backgroundAndIcon(element, true);
}

void RenderBuildUnitButton(MGraphicElement* element) {
    MBaseControl* owner = element ? element->GetOwner() : nullptr;
    ITexture* button = element ? textureOf(element->GetTexture(0)) : nullptr;
    if (!owner || !button)
        return;
    SavedEnables saved;
    sink()->blend(true);
    MRectangle r = rectOf(element);
    float alpha = element->m_Color.a * element->GetCurrOpacity();
    // State 3 halves the alpha as well as changing the size. The element's own colour stays the
    // same in each state.
    switch (element->GetState()) {
    case 1:
        r.ScaleRecti(4, 4);
        break;
    case 2:
        r.ScaleRecti(-2, -2);
        break;
    case 3:
        r.ScaleRecti(-1, -1);
        alpha *= 0.5f;
        break;
    default:
        break;
    }
    sink()->color(element->m_Color.r, element->m_Color.g, element->m_Color.b, alpha);
    texturedRect(r, button);
}

} // namespace ingamedraw
} // namespace MsGUI
