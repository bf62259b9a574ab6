/*
 * Draws a ship's signal lights as quads facing the camera, blinking with the ship's growth time.
 * create makes a prototype that owns the shader, and clones borrow it. isVisible prepares draw:
 * from the frustum and the camera distance it settles drawn, fading and far, which leaves only the
 * lights of colour 1. draw multiplies each light's blink by globalFade, which sets forceHidden
 * once a fade-out has run its course; the next isVisible reads that flag and keeps the lights
 * hidden.
 */
#include "effects/SignalLights.h"

#include "foundation/File.h"
#include "framework/Framework.h"
#include "graphics/Frustum.h"
#include "graphics/IRenderer.h"
#include "graphics/IShader.h"
#include "graphics/IShaderManager.h"
#include "graphics/ITextureManager.h"
#include "graphics/body/Body.h"
#include "graphics/body/Tag.h"
#include "graphics/particles/ParticleMesh.h"
#include "graphics/shader/Parameter.h"
#include "view/Camera.h"
#include "core/GameState.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "foundation/TextCut.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

int now() {
    return Framework::framework ? Framework::framework->getTickCount() : 0;
}

float tickLength() {
    return Framework::framework ? Framework::framework->getTickLength() : 1.0f / 15.0f;
}

const Plane* frustum() {
    IRenderer* r = Framework::framework ? Framework::framework->renderer : nullptr;
    return r ? r->getFrustumPlanes() : nullptr;
}

} // namespace

void* SignalLights::create(void* file) {
    SignalLights* s = new SignalLights;
    s->owner = true;
    if (File* f = static_cast<File*>(file))
        TextCut::copy(s->name, sizeof s->name, f->getName());
    if (IShaderManager::manager) {
        s->shader = IShaderManager::manager->createShader("Effect", nullptr);
        if (s->shader && ITextureManager::manager)
            if (Parameter* p = s->shader->getParameter("colorMap"))
                s->shader->setTexture(p, ITextureManager::manager->load(TEXTURE, true, true));
    }
    return static_cast<Effect*>(s);
}

SignalLights::~SignalLights() {
    if (owner)
        delete shader;
}

Effect* SignalLights::clone(Entity* entity, const CarriedParams*) {
    SignalLights* c = new SignalLights;
    c->shader = shader;
    c->ship = entity ? Ship::of(entity) : nullptr;
    const char* body = entity && entity->getBody() ? entity->getBody()->getName() : "";
    char text[2 * NAME_SIZE + 2];
    TextCut::format(text, sizeof text, "%s_%s", body, name);
    TextCut::copy(c->name, sizeof c->name, text);
    return c;
}

void SignalLights::isVisible(const float* camera) {
    Entity* e = ship ? ship->getEntity() : nullptr;
    if (!e) {
        drawn = false;
        return;
    }
    e->interpPosition(bounds.centre);
    bounds.radius = e->getRadius();
    const Plane* planes = frustum();
    drawn = !planes || sphereInFrustum(bounds, planes) != 2;
    far = false;
    if (!drawn) {
        fading = false;
    } else {
        float d2 = 0;
        for (int k = 0; k < 3; ++k)
            d2 += (bounds.centre[k] - camera[k]) * (bounds.centre[k] - camera[k]);
        // Distance counts in ship radii, with 20 as the least radius: a ship of radius 10 passes
        // the limit of 60 beyond 1200 units, one of radius 50 beyond 3000.
        const float ratio = std::sqrt(d2) / std::max(e->getRadius(), 20.0f);
        if (ship->category == Ship::STATION) {
            far = ratio >= 22.0f;
            fading = false;
        } else if (ratio > 60.0f) {
            far = true;
            if (!fading) {
                fading = true;
                fadeStartTick = now();
                // Lights that were not showing have nothing to fade out, so they are hidden at
                // once instead of flashing up at full strength.
                if (!wasVisible) {
                    forceHidden = true;
                    drawn = false;
                }
            }
        } else {
            far = ratio > 18.0f;
            fading = false;
        }
    }
    // The flag outlasts a single call: the lights stay hidden while fading holds, and it clears
    // when the ship comes nearer or leaves the view.
    if (forceHidden) {
        if (fading)
            drawn = false;
        else
            forceHidden = false;
    }
    if (drawn && !wasVisible)
        visibleSinceTick = now();
    wasVisible = drawn;
}

// Finds the place within one period and takes off each phase in turn. With delay 1, fade-in 0.5,
// stay 1, fade-out 0.5 and quiet time 2 the period is 4: growth time 5.25 gives t = 0.25 and
// opacity 0.5, growth time 7 falls in the quiet part and gives 0. A fade time of 0 fails its
// comparison, so it is never divided by.
float SignalLights::blink(const SignalLightTag& l, float growthTime) {
    if (growthTime < l.delay)
        return 0.0f;
    const float period = l.fadeInTime + l.stayTime + l.fadeOutTime + l.quietTime;
    if (period <= 0.0f)
        return 0.0f;
    float t = std::fmod(growthTime - l.delay, period);
    if (t < l.fadeInTime)
        return t / l.fadeInTime;
    t -= l.fadeInTime;
    if (t < l.stayTime)
        return 1.0f;
    t -= l.stayTime;
    if (t < l.fadeOutTime)
        return 1.0f - t / l.fadeOutTime;
    return 0.0f;
}

// Rises over one second from visibleSinceTick: at 15 ticks a second, tick 3 gives 0.2 and tick 15
// full strength. A fade-out falls over one second from fadeStartTick and begins at 1, however far
// the rise had come.
float SignalLights::globalFade() {
    float value = (float)(now() - visibleSinceTick) * tickLength();
    if (fading) {
        value = 1.0f - (float)(now() - fadeStartTick) * tickLength();
        if (value < 0.0f) {
            forceHidden = true;
            value = 0.0f;
        }
    }
    // The first ticks stay dark. This comes after the fade-out step so that a finished fade-out
    // still sets forceHidden.
    if (now() - visibleSinceTick <= 2)
        return 0.0f;
    return std::min(value, 1.0f);
}

void SignalLights::draw(Camera* camera, ParticleMesh* mesh) {
    if (state == FINISHED || !ship || int(ship->signalLights.size()) <= 0 || !mesh || !camera)
        return;
    Entity* e = ship->getEntity();
    // This count sizes the reservation, so its filter must match that of the drawing loop below; a
    // light drawn but not counted would write past the reserved vertices. Colour 0 takes one quad,
    // the others two.
    int quads = 0;
    for (int i = 0; i < int(ship->signalLights.size()); ++i) {
        const SignalLightTag& l = ship->signalLights[i];
        if (!l.on || !l.tag || (far && l.color != 1))
            continue;
        quads += l.color == 0 ? 1 : 2;
    }
    if (quads == 0)
        return;
    ParticleMesh::Vertex* v = nullptr;
    unsigned short* idx = nullptr;
    int firstVertex = 0, firstTriangle = 0;
    mesh->beginUpdate(shader, quads * 4, quads * 2, &v, &idx, &firstVertex, &firstTriangle);
    if (!v)
        return;
    const float fade = globalFade();
    float cam[3], right[3], up[3], back[3];
    camera->pose.interpPosition(cam);
    camera->interpCoordSystem(right, up, back);
    float party[3] = {1, 1, 1};
    GameState* gs = GameState::current();
    const int player = e->getPlayer();
    if (gs && player >= 0 && player < GameState::MAX_PARTIES) {
        const int c = gs->players[player].color;
        if (c >= 0 && c < GameState::MAX_COLORS)
            std::copy(gs->colors[c], gs->colors[c] + 3, party);
    }
    int q = 0;
    auto quad = [&](const float* at, const float* rgb, float alpha, float size, float u0, float lift) {
        static const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        static const unsigned short order[6] = {0, 1, 2, 2, 3, 0};
        ParticleMesh::Vertex* out = v + q * 4;
        for (int c = 0; c < 4; ++c) {
            for (int k = 0; k < 3; ++k)
                out[c].position[k] =
                    at[k] + (right[k] * corners[c][0] + up[k] * corners[c][1]) * size + back[k] * lift;
            std::copy(rgb, rgb + 3, out[c].color);
            out[c].color[3] = alpha;
            out[c].texCoords[0] = u0 + (corners[c][0] > 0 ? 0.125f : 0.0f);
            out[c].texCoords[1] = corners[c][1] > 0 ? 1.0f : 0.0f;
        }
        for (int k = 0; k < 6; ++k)
            idx[q * 6 + k] = (unsigned short)(firstVertex + q * 4 + order[k]);
        ++q;
    };
    static const float white[3] = {1, 1, 1};
    for (int i = 0; i < int(ship->signalLights.size()); ++i) {
        const SignalLightTag& l = ship->signalLights[i];
        if (!l.on || !l.tag || (far && l.color != 1))
            continue;
        const float* rgb = l.color == 0 ? white : l.color == 1 ? party : l.rgb;
        float at[3];
        Quaternion o;
        if (!l.tag->interpTransform(at, &o))
            e->interpPosition(at);
        float d2 = 0;
        for (int k = 0; k < 3; ++k)
            d2 += (at[k] - cam[k]) * (at[k] - cam[k]);
        // A distanceScaling of 0 makes the size independent of distance; 1 makes it grow in
        // proportion, which keeps the light about equally large on screen.
        const float size =
            std::pow(std::sqrt(d2), l.distanceScaling) * l.size * std::sqrt(e->getInstScaling()) * 0.09f;
        const float alpha = blink(l, ship->creation.growthTime) * fade;
        const float u0 = (float)l.image / IMAGES;
        quad(at, rgb, alpha, size, u0, l.size * 0.1f);
        // The white core stays opaque and shrinks with the blink instead: at alpha 0.5 it is a
        // quarter of the light's size.
        if (l.color != 0)
            quad(at, white, 1.0f, size * 0.5f * alpha, u0, l.size * 0.1f);
    }
    mesh->endUpdate();
}
