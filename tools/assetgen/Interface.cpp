/*
 * Paints the interface pictures pixel by pixel from distance formulas and noise, then encodes them
 * as BMP or DDS for the output. The large pictures each have a painter of their own, while the
 * icons come from tables of names and colours fed to one shared painter. A seed counts up through
 * the tables and decides each icon's glyph and grain, so an icon's look depends on its place in
 * the tables as well as on its entry.
 */
#include "Interface.h"

#include "Noise.h"
#include "Picture.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Added light can push a channel past 1, so sums go through here before they are stored.
float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

// Deep space: a violet haze over black with scattered stars.
void space(Picture& p, uint32_t seed) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            float n = noise::fbm(x / 60.0f, y / 60.0f, 1.0f, 5, seed);
            // Noise up to 0.4 gives no haze and 0.9 or more gives full haze, which leaves black
            // gaps between the clouds.
            float haze = clamp01((n - 0.4f) * 2.0f);
            // Red grows with the square of the haze, so thin haze looks blue and only dense haze
            // turns violet: haze 0.5 gives red 0.075 and blue 0.2, haze 1 gives 0.24 and 0.35.
            float r = 0.02f + 0.22f * haze * haze, g = 0.02f + 0.05f * haze, b = 0.05f + 0.3f * haze;
            // A seed of its own keeps the stars from following the pattern of the haze.
            float star = noise::unit(x, y, 0, seed + 1);
            // The narrow range above the threshold is stretched to a brightness from 0.6 to 1, so
            // 0.9985 gives 0.8. A star replaces the haze colour instead of adding to it.
            if (star > 0.997f)
                r = g = b = 0.6f + 0.4f * (star - 0.997f) / 0.003f;
            p.set(x, y, r, g, b);
        }
}

// The splash: space with a bright horizon of a planet's rim and a band where
// the title would stand.
Picture splash() {
    Picture p(512, 256);
    // The sky must be painted first, because the loop below darkens and brightens the pixels
    // already there.
    space(p, 41);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // The planet is a circle of radius 420 centred far below the picture at (256, 620).
            // Its top touches row 200 in the middle column, and the arc leaves through the bottom
            // edge near columns 48 and 464.
            float dx = (x - 256.0f) / 420.0f, dy = (y - 620.0f) / 420.0f;
            float d = std::sqrt(dx * dx + dy * dy);
            // The glow fades to nothing at 1/40 of the radius, about 10 pixels, on both sides of
            // the circle.
            float rim = clamp01(1.0f - std::fabs(d - 1.0f) * 40.0f);
            float* c = p.at(x, y);
            // Darkening comes before the rim is added, so the inner half of the glow keeps its
            // full strength.
            if (d < 1.0f) { // the planet's night side
                c[0] *= 0.2f;
                c[1] *= 0.2f;
                c[2] = c[2] * 0.2f + 0.04f;
            }
            c[0] = clamp01(c[0] + rim * 0.5f);
            c[1] = clamp01(c[1] + rim * 0.8f);
            c[2] = clamp01(c[2] + rim);
            if (y >= 60 && y < 100) { // title band
                // Strongest on row 80 and fading to zero at row 60, so the band has no hard edges.
                float edge = 1.0f - std::fabs(y - 80.0f) / 20.0f;
                c[0] = clamp01(c[0] + 0.15f * edge);
                c[1] = clamp01(c[1] + 0.12f * edge);
                c[2] = clamp01(c[2] + 0.25f * edge);
            }
        }
    return p;
}

// The program icon: a ringed emblem.
Picture icon() {
    const int size = 32;
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Taken at pixel centres, so columns 0 and 31 lie at -0.97 and 0.97 and the emblem is
            // symmetrical.
            float dx = (x + 0.5f) / size * 2.0f - 1.0f, dy = (y + 0.5f) / size * 2.0f - 1.0f;
            float d = std::sqrt(dx * dx + dy * dy);
            // The ring spans distances 0.625 to 0.875 and the core ends near 0.45. They never
            // overlap, which is why the sums below stay within 1 without clamping.
            float ring = clamp01(1.0f - std::fabs(d - 0.75f) * 8.0f);
            float core = clamp01(1.0f - d * 2.2f);
            p.set(x, y, 0.1f + 0.5f * ring + 0.9f * core, 0.1f + 0.7f * ring + 0.5f * core,
                  0.2f + 0.8f * ring + 0.3f * core);
        }
    return p;
}

// The same kind of sky as the splash, with another seed for a different pattern of haze and stars.
Picture loading() {
    Picture p(256, 256);
    space(p, 73);
    return p;
}

// A dark translucent panel with a thin light border.
Picture announceBackground() {
    const int w = 256, h = 64;
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Distance in pixels to the nearest side; values 0 and 1 form the two-pixel border.
            // Inside it the opacity falls from 0.7 at the top to about 0.4 at the bottom.
            int edge = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
            if (edge < 2)
                p.set(x, y, 0.6f, 0.7f, 0.9f, 0.9f);
            else
                p.set(x, y, 0.05f, 0.07f, 0.12f, 0.7f - 0.3f * y / h);
        }
    return p;
}

// The menu frame: a bevelled border around a clear middle.
Picture menuFrame() {
    const int size = 256, border = 16;
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int edge = std::min(std::min(x, size - 1 - x), std::min(y, size - 1 - y));
            // Everything 16 or more pixels from the sides gets zero alpha, so whatever is drawn
            // behind the frame shows through.
            if (edge >= border) {
                p.set(x, y, 0.0f, 0.0f, 0.0f, 0.0f);
                continue;
            }
            float t = static_cast<float>(edge) / border;
            // The bevel peaks halfway across the border, at 8 pixels in. Pixels with x less than y
            // start from the brighter base, which makes two sides look lit: there light runs from
            // 0.55 at the outside to 0.95 at the ridge, and on the other sides from 0.35 to 0.75.
            float light = (x < y ? 0.55f : 0.35f) + 0.4f * (1.0f - std::fabs(t - 0.5f) * 2.0f);
            float grain = 0.9f + 0.1f * noise::fbm(x / 8.0f, y / 8.0f, 3.0f, 3, 5);
            p.set(x, y, 0.35f * light * grain, 0.45f * light * grain, 0.6f * light * grain, 1.0f);
        }
    return p;
}

// An order-panel icon: a rounded tile of one hue with a lighter glyph whose
// shape the seed picks (rings, bars or a diamond), so icons tell apart.
Picture attributeIcon(uint32_t seed, float r, float g, float b) {
    const int size = 32;
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The centre lies between pixels 15 and 16, so the outermost pixels map exactly to -1
            // and 1.
            float dx = (x - 15.5f) / 15.5f, dy = (y - 15.5f) / 15.5f;
            // The larger of the two offsets measures distance in squares, not circles. Only the
            // outermost line of pixels, at 1.0, exceeds 0.98; the next one in is at 0.935. The
            // tile therefore has a clear margin one pixel wide.
            float corner = std::max(std::fabs(dx), std::fabs(dy));
            if (corner > 0.98f) {
                p.set(x, y, 0.0f, 0.0f, 0.0f, 0.0f);
                continue;
            }
            float d = std::sqrt(dx * dx + dy * dy);
            float glyph = 0;
            // Consecutive seeds cycle through the three shapes, so neighbours in a table differ.
            // The first ability has seed 100 and gets bars, the second a diamond, the third a
            // ring.
            switch (seed % 3) {
            case 0:
                glyph = clamp01(1.0f - std::fabs(d - 0.55f) * 8.0f);
                break;
            case 1:
                // A vertical and a horizontal bar. The seed also lifts the horizontal one by up to
                // 0.4, so that icons with bars differ among themselves: seed 103 puts its centre
                // at dy -0.3, near row 11.
                glyph = std::fabs(dx) < 0.18f || std::fabs(dy + 0.1f * (seed % 5)) < 0.14f ? 1.0f : 0.0f;
                break;
            default:
                glyph = std::fabs(dx) + std::fabs(dy) < 0.6f ? 1.0f : 0.0f;
                break;
            }
            // Lighter towards the middle: before the noise, the shade is 0.8 at the centre and
            // 0.55 at distance 1.
            float shade = 0.55f + 0.25f * (1.0f - d) + 0.1f * noise::fbm(x / 6.0f, y / 6.0f, 1.0f, 2, seed);
            // Catches just the pixels at 0.935, since the next ones in are at 0.871, and so draws
            // a darker rim one pixel wide inside the clear margin.
            float edge = corner > 0.88f ? 0.6f : 1.0f;
            float k = shade * edge;
            // The glyph adds the same amount to all three channels, which lightens the tile's hue
            // towards white.
            p.set(x, y, clamp01(r * k + glyph * 0.45f), clamp01(g * k + glyph * 0.45f),
                  clamp01(b * k + glyph * 0.45f), 1.0f);
        }
    return p;
}

// A ship's icon sheet for the fleet panel: 174 x 60, the normal icon in the
// left half and the selected one, lighter and framed, in the right.
Picture shipIconSheet(uint32_t seed, float r, float g, float b) {
    // Painted once and sampled for both halves, so the normal and the selected icon show the same
    // picture.
    const Picture icon = attributeIcon(seed, r, g, b);
    const int w = 174, h = 60, half = w / 2;
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool selected = x >= half;
            // Counted from the left side of its own half: x 100 becomes 13, which samples icon
            // column 4.
            const int lx = selected ? x - half : x;
            // The icon stretched over the half, sampled nearest.
            const int sx = std::min(31, lx * 32 / half), sy = std::min(31, y * 32 / h);
            const float* c = icon.at(sx, sy);
            // The frame is opaque and replaces the icon's pixels, covering the clear margin there
            // as well.
            const bool frame = selected && (lx < 3 || lx >= half - 3 || y < 3 || y >= h - 3);
            if (frame) {
                p.set(x, y, 0.95f, 0.9f, 0.4f, 1.0f);
                continue;
            }
            const float lift = selected ? 0.25f : 0.0f;
            // The icon's alpha is passed on unchanged, so lifting the colours does not make its
            // clear margin visible.
            p.set(x, y, clamp01(c[0] + lift), clamp01(c[1] + lift), clamp01(c[2] + lift), c[3]);
        }
    return p;
}

// The name becomes the file name and the colour tints the tile. The glyph is not stored here; it
// follows from the seed the entry receives in writeAll.
struct IconSpec {
    const char* name;
    float r, g, b;
};

// The six abilities and the weapons of data/objects/weapons.
const IconSpec ABILITY_ICONS[] = {{"speed", 0.2f, 0.6f, 0.9f},       {"perception", 0.3f, 0.8f, 0.4f},
                                  {"stealth", 0.35f, 0.3f, 0.5f},    {"invasion", 0.8f, 0.3f, 0.6f},
                                  {"harvesting", 0.8f, 0.15f, 0.1f}, {"armor", 0.55f, 0.55f, 0.6f}};
// These share an output folder with MODIFIER_WEAPON_ICONS, so a name may stand in only one of the
// two tables; otherwise both would be written to the same path.
const IconSpec WEAPON_ICONS[] = {{"needle", 0.9f, 0.7f, 0.2f},     {"lance", 0.8f, 0.4f, 0.1f},
                                 {"ray", 1.0f, 0.9f, 0.4f},        {"mortar", 0.6f, 0.35f, 0.2f},
                                 {"snare", 0.3f, 0.7f, 0.7f},      {"surge", 0.3f, 0.9f, 0.9f},
                                 {"repulse", 0.5f, 0.5f, 1.0f},    {"leech", 0.6f, 0.0f, 0.1f},
                                 {"spore_mine", 0.5f, 0.7f, 0.2f}, {"heal", 0.2f, 0.85f, 0.3f}};

// The order buttons of data/objects/orders and the ship prototypes of
// data/objects/entities (with the icon shown for a ship without its own).
const IconSpec ORDER_ICONS[] = {{"stop", 0.7f, 0.2f, 0.2f},
                                {"move", 0.2f, 0.5f, 0.8f},
                                {"attack", 0.8f, 0.3f, 0.1f},
                                {"follow", 0.3f, 0.6f, 0.7f},
                                {"guard", 0.5f, 0.6f, 0.3f},
                                {"hold_position", 0.5f, 0.5f, 0.5f},
                                {"hold_fire", 0.6f, 0.4f, 0.4f},
                                {"dock", 0.3f, 0.4f, 0.6f},
                                {"harvest", 0.7f, 0.1f, 0.15f},
                                {"store", 0.6f, 0.2f, 0.3f},
                                {"heal", 0.2f, 0.8f, 0.35f},
                                {"invade", 0.8f, 0.3f, 0.6f},
                                {"clone", 0.4f, 0.7f, 0.5f},
                                {"fire_snare", 0.3f, 0.7f, 0.7f},
                                {"fire_mortar", 0.6f, 0.35f, 0.2f},
                                {"lay_mine", 0.5f, 0.7f, 0.2f},
                                {"produce", 0.7f, 0.6f, 0.2f},
                                {"back", 0.4f, 0.4f, 0.55f},
                                {"abort_creation", 0.75f, 0.25f, 0.3f}};
// Written directly into the icons folder, not into a subfolder as the other icon tables are.
const IconSpec SOLID_ICONS[] = {{"planet", 0.3f, 0.5f, 0.8f}, {"asteroid", 0.55f, 0.5f, 0.45f}};
const IconSpec SHIP_ICONS[] = {
    {"default", 0.4f, 0.45f, 0.5f},  {"dart", 0.3f, 0.6f, 0.9f},    {"lancer", 0.4f, 0.5f, 0.9f},
    {"warden", 0.3f, 0.35f, 0.7f},   {"mender", 0.3f, 0.8f, 0.4f},  {"shaper", 0.7f, 0.6f, 0.3f},
    {"hive", 0.7f, 0.3f, 0.6f},      {"bastion", 0.5f, 0.5f, 0.6f}, {"ark", 0.6f, 0.6f, 0.65f},
    {"menhir", 0.55f, 0.45f, 0.35f}, {"rime", 0.7f, 0.9f, 1.0f}};

// The modifiers of data/objects/modifiers and the weapons that put them on.
const IconSpec MODIFIER_ICONS[] = {{"amplify", 0.9f, 0.5f, 0.9f},
                                   {"armorincrease", 0.6f, 0.6f, 0.7f},
                                   {"bluefog", 0.2f, 0.3f, 0.9f},
                                   {"cooldown", 0.3f, 0.8f, 1.0f},
                                   {"fog", 0.7f, 0.7f, 0.75f},
                                   {"invulnerability", 1.0f, 1.0f, 0.6f},
                                   {"speed", 0.2f, 0.7f, 0.95f},
                                   {"tranquilizer", 0.5f, 0.4f, 0.7f},
                                   {"armoraura", 0.5f, 0.55f, 0.8f},
                                   {"churchbellaura", 0.9f, 0.8f, 0.3f},
                                   {"temperaturemod", 0.95f, 0.4f, 0.2f},
                                   {"modifyinrange", 0.4f, 0.8f, 0.6f},
                                   {"bloodrain", 0.8f, 0.1f, 0.2f},
                                   {"oneforall", 0.5f, 0.05f, 0.05f},
                                   {"breeder", 0.6f, 0.2f, 0.3f},
                                   {"freezer", 0.6f, 0.85f, 1.0f},
                                   {"parasites", 0.5f, 0.6f, 0.2f},
                                   {"punisher", 0.85f, 0.2f, 0.1f},
                                   {"soften", 0.9f, 0.45f, 0.5f},
                                   {"return", 0.8f, 0.7f, 0.2f},
                                   {"hybernate", 0.3f, 0.3f, 0.55f},
                                   {"embrace", 0.45f, 0.25f, 0.55f},
                                   {"sacrifice", 0.95f, 0.85f, 0.85f},
                                   {"obey", 0.65f, 0.3f, 0.8f},
                                   {"forbidden", 0.9f, 0.2f, 0.5f},
                                   {"petrifier", 0.5f, 0.48f, 0.45f},
                                   {"exchange", 0.3f, 0.9f, 0.9f},
                                   {"intruder", 0.75f, 0.6f, 0.1f},
                                   {"mirrorimage", 0.85f, 0.9f, 0.95f},
                                   {"reconstruct", 0.4f, 0.7f, 0.3f},
                                   {"genetherapy", 0.3f, 0.9f, 0.5f},
                                   {"placenta", 0.9f, 0.6f, 0.55f},
                                   {"purify", 0.95f, 0.95f, 1.0f},
                                   {"ironwill", 0.4f, 0.4f, 0.45f},
                                   {"stabilizer", 0.55f, 0.65f, 0.75f}};
// Some names, such as "breeder" and "freezer", also stand in MODIFIER_ICONS. Those go to another
// folder, and each entry has its own seed and colour, so the pictures differ.
const IconSpec MODIFIER_WEAPON_ICONS[] = {
    {"weapon_frenzy", 0.95f, 0.3f, 0.2f}, {"haste", 0.3f, 0.75f, 0.95f},  {"shroud", 0.75f, 0.75f, 0.8f},
    {"sting", 0.45f, 0.3f, 0.8f},         {"rally", 0.45f, 0.85f, 0.55f}, {"martyr", 0.7f, 0.05f, 0.15f},
    {"breeder", 0.6f, 0.25f, 0.35f},      {"freezer", 0.55f, 0.8f, 1.0f}, {"return", 0.8f, 0.65f, 0.25f},
    {"forbidden", 0.85f, 0.25f, 0.5f},    {"blight", 0.5f, 0.55f, 0.2f},  {"lull", 0.35f, 0.35f, 0.6f},
    {"cocoon", 0.5f, 0.3f, 0.6f},         {"offering", 0.9f, 0.8f, 0.8f}, {"enthrall", 0.7f, 0.35f, 0.8f},
    {"swap", 0.35f, 0.85f, 0.85f},        {"mirror", 0.8f, 0.85f, 0.9f},  {"revive", 0.45f, 0.75f, 0.35f},
    {"genesis", 0.35f, 0.85f, 0.55f},     {"cleanse", 0.9f, 0.9f, 0.95f}};

} // namespace

namespace interfaceart {

void writeAll(Output& out) {
    out.write("data/bitmaps/111.bmp", encodeBmp(splash()));
    out.write("data/bitmaps/102.bmp", encodeBmp(icon()));
    const std::string t = "data/resources/textures/";
    // The loading picture is opaque throughout and is stored without alpha; the pictures after it
    // have clear or translucent parts and need BGRA32.
    out.write(t + "loading.dds", encodeDds(loading(), DdsKind::BGR24, true));
    out.write(t + "interface/announce_bgr.dds", encodeDds(announceBackground(), DdsKind::BGRA32, true));
    out.write(t + "interface/menu_frame.dds", encodeDds(menuFrame(), DdsKind::BGRA32, true));
    // One counter runs through all the loops: abilities take 100 to 105, weapons 106 to 115,
    // orders 116 to 134 and so on. Inserting, removing or moving an entry, or reordering the
    // loops, changes the glyphs of all icons after it. Only an addition at the end of the last
    // table leaves the others as they are.
    uint32_t seed = 100;
    for (const IconSpec& i : ABILITY_ICONS)
        out.write(t + "interface/icons/abilities/" + i.name + ".dds",
                  encodeDds(attributeIcon(seed++, i.r, i.g, i.b), DdsKind::BGRA32, true));
    for (const IconSpec& i : WEAPON_ICONS)
        out.write(t + "interface/icons/weapons/" + i.name + ".dds",
                  encodeDds(attributeIcon(seed++, i.r, i.g, i.b), DdsKind::BGRA32, true));
    for (const IconSpec& i : ORDER_ICONS)
        out.write(t + "interface/icons/orders/" + i.name + ".dds",
                  encodeDds(attributeIcon(seed++, i.r, i.g, i.b), DdsKind::BGRA32, true));
    for (const IconSpec& i : SHIP_ICONS) {
        // the production menu's button of a ship shows the picture of its icon
        if (std::string(i.name) != "default")
            out.write(t + "gui/product_icons/" + i.name + ".dds",
                      encodeDds(attributeIcon(seed, i.r, i.g, i.b), DdsKind::BGRA32, true));
        // The seed advances only here, after both pictures of the ship, so the product icon above
        // matches the sheet. The "default" entry uses up a seed too.
        out.write(t + "gui/ship_icons/" + i.name + ".dds",
                  encodeDds(shipIconSheet(seed++, i.r, i.g, i.b), DdsKind::BGRA32, true));
    }
    // The minimap symbols of the solids.
    for (const IconSpec& i : SOLID_ICONS)
        out.write(t + "interface/icons/" + i.name + ".dds",
                  encodeDds(attributeIcon(seed++, i.r, i.g, i.b), DdsKind::BGRA32, true));
    for (const IconSpec& i : MODIFIER_ICONS)
        out.write(t + "interface/icons/modifiers/" + i.name + ".dds",
                  encodeDds(attributeIcon(seed++, i.r, i.g, i.b), DdsKind::BGRA32, true));
    for (const IconSpec& i : MODIFIER_WEAPON_ICONS)
        out.write(t + "interface/icons/weapons/" + i.name + ".dds",
                  encodeDds(attributeIcon(seed++, i.r, i.g, i.b), DdsKind::BGRA32, true));
}

} // namespace interfaceart
