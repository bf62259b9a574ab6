#include "Bodies.h"

#include "Mesh.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const char* const BODIES = "data/resources/bodies/";
// How the game reads them: relative to its working folder bin/.
const char* const RUN_PREFIX = "../";

// A tag's text is its name and then its typed keys, which the game reads
// (docking places, weapon mounts, lights, turrets, effect anchors and
// collision volumes; version-1 skeletons give volumes ten times larger).
const char* const TURRET = "turret Type:Turret;ThetaMin:-180;ThetaMax:180;PhiMin:0;PhiMax:60";
// Where the turret bone hangs on the hull.
const char* const MOUNT = "mount Type:Mount";

struct Tag {
    float pos[3];
    std::string name;
};

// A mesh animation of an organ: its object scaled from the first factor to
// the last over a second (the game shows a frame for each organ value).
struct Growth {
    std::string name;
    float from, to;
};

// An organ: a graphics object of the organ table's name on a bone of its
// own, hung on a root tag, with tags that its growth activates.
struct Organ {
    std::string name;
    float pos[3];
    float size;
    std::vector<Growth> anims;
    std::vector<Tag> tags;
};

struct BodySpec {
    std::string name;
    Mesh mesh;
    std::string texture; // under resources/textures
    std::string shader;
    std::vector<Tag> rootTags; // on bone 0
    bool turret = false;  // bone 1 on the root's tag 0 ("mount"): the turret, its object and "weapon_turret"
    bool spin = false;    // an animation turning the turret
    bool breathe = false; // mesh animations of the whole object (a prop's organs)
    std::vector<Organ> organs = {}; // bones 2 on (1 on without a turret)
};

int firstOrganBone(const BodySpec& b) {
    return b.turret ? 2 : 1;
}

int boneCount(const BodySpec& b) {
    return firstOrganBone(b) + int(b.organs.size());
}

std::string tagLine(const Tag& t) {
    return num(t.pos[0]) + " " + num(t.pos[1]) + " " + num(t.pos[2]) + " 1 0 0 0 \"" + t.name + "\"\n";
}

// The root's tags and then one mount for each organ.
std::vector<Tag> rootTagsOf(const BodySpec& b) {
    std::vector<Tag> all = b.rootTags;
    for (const Organ& o : b.organs)
        all.push_back({{o.pos[0], o.pos[1], o.pos[2]}, MOUNT});
    return all;
}

std::string skeleton(const BodySpec& b) {
    const std::vector<Tag> root = rootTagsOf(b);
    std::string s = "VER 1\n" + std::to_string(boneCount(b)) + "\n";
    s += "bone\n0\n-1\n0\n0 0 0 1 0 0 0 1 1 1\n" + std::to_string(root.size()) + "\n";
    for (const Tag& t : root)
        s += tagLine(t);
    s += "end\n";
    if (b.turret)
        s += "bone\n1\n0\n0\n0 0 0 1 0 0 0 1 1 1\n2\n0 0 0 1 0 0 0 \"" + std::string(TURRET) +
             "\"\n0 0 -0.3 1 0 0 0 \"weapon_turret "
             "Type:Weapon;Category:Firepower;Carrier:SmallProjectile;Organ:turret\"\nend\n";
    for (size_t i = 0; i < b.organs.size(); ++i) {
        const Organ& o = b.organs[i];
        // hung on its mount, the root's tag after the body's own
        s += "bone\n" + std::to_string(firstOrganBone(b) + int(i)) + "\n0\n" +
             std::to_string(b.rootTags.size() + i) + "\n0 0 0 1 0 0 0 1 1 1\n" +
             std::to_string(o.tags.size()) + "\n";
        for (const Tag& t : o.tags)
            s += tagLine(t);
        s += "end\n";
    }
    return s;
}

std::string physics(const BodySpec& b) {
    // Previous and current record at rest: position, velocity, orientation
    // w x y z, rotation, mass.
    const char* rest = "0 0 0  0 0 0  1 0 0 0  0 0 0  1";
    std::string ids = "0";
    for (int i = 1; i < boneCount(b); ++i)
        ids += " " + std::to_string(i);
    return "1\nphysicsSector\n0\n" + std::string(rest) + "    " + rest + "\n" + std::to_string(boneCount(b)) +
           "\n" + ids + "\nend\n0\n";
}

// One graphics object of the body: its ".gobj" in the body's folder, on one bone.
struct Part {
    std::string name;
    int bone;
};

std::vector<Part> partsOf(const BodySpec& b) {
    std::vector<Part> parts{{b.name, 0}};
    if (b.turret)
        parts.push_back({"turret", 1});
    for (size_t i = 0; i < b.organs.size(); ++i)
        parts.push_back({b.organs[i].name, firstOrganBone(b) + int(i)});
    return parts;
}

std::string graphics(const BodySpec& b) {
    const std::vector<Part> parts = partsOf(b);
    std::string s = std::to_string(parts.size()) + "\n";
    for (size_t i = 0; i < parts.size(); ++i)
        s += "graphicsSector\n" + std::to_string(i) + "\n\t" + RUN_PREFIX + BODIES + b.name + "/" +
             parts[i].name + ".gobj\n1\n" + std::to_string(parts[i].bone) + "\nend\n";
    return s;
}

std::string gobj(const BodySpec& b, const std::string& part, const Mesh& mesh) {
    float min[3], max[3];
    mesh.bounds(min, max);
    std::string tex =
        b.texture.empty() ? "-" : std::string(RUN_PREFIX) + "data/resources/textures/" + b.texture;
    return "gobj 10\n" + part + "\n\t" + RUN_PREFIX + BODIES + b.name + "/" + part + ".geomb\n" + tex + "\n" +
           b.shader + "\n" + num(min[0]) + " " + num(min[1]) + " " + num(min[2]) + " " + num(max[0]) + " " +
           num(max[1]) + " " + num(max[2]) + "\n";
}

// One full turn of the turret about y in four seconds, looping.
const char* const TURRET_SPIN = "4\n1\nboneAnim\n1\nrotTrack\nEULER_LINEAR\n3\ntrue\n"
                                "0 0 0 0\n2 0 3.1415927 0\n4 0 6.2831853 0\nend\nend\n";

// A mesh animation of the object's positions and normals: one key a time,
// the mesh scaled about its centre by the key's factor.
std::string manim(const Mesh& mesh, const std::string& name, const std::vector<float>& times,
                  const std::vector<float>& factors) {
    return mesh.meshAnim(
        name, times,
        [](int k, float* p, const void* user) {
            const float f = (*static_cast<const std::vector<float>*>(user))[size_t(k)];
            for (int i = 0; i < 3; ++i)
                p[i] *= f;
        },
        &factors);
}

Mesh scaled(Mesh m, float k);

// A small ball sitting at its bone's origin.
Mesh organMesh(float size) {
    return scaled(meshes::sphere(6, 10), size);
}

void writeBody(Output& out, const BodySpec& b) {
    const std::string dir = std::string(BODIES) + b.name + "/";
    out.write(dir + b.name + ".body",
              b.name + ".skel\n" + b.name + ".phys\nnone\n" + b.name + ".graph\nall\n");
    out.write(dir + b.name + ".skel", skeleton(b));
    out.write(dir + b.name + ".phys", physics(b));
    out.write(dir + b.name + ".graph", graphics(b));
    out.write(dir + b.name + ".gobj", gobj(b, b.name, b.mesh));
    out.write(dir + b.name + ".geomb", b.mesh.geomb());
    if (b.turret) {
        const Mesh turret = organMesh(0.35f);
        out.write(dir + "turret.gobj", gobj(b, "turret", turret));
        out.write(dir + "turret.geomb", turret.geomb());
    }
    for (const Organ& o : b.organs) {
        const Mesh m = organMesh(o.size);
        out.write(dir + o.name + ".gobj", gobj(b, o.name, m));
        out.write(dir + o.name + ".geomb", m.geomb());
        for (const Growth& g : o.anims)
            out.write(dir + o.name + "_" + g.name + ".manim", manim(m, o.name, {0.0f, 1.0f}, {g.from, g.to}));
    }
    if (b.spin)
        out.write(dir + "turret_spin.anim", TURRET_SPIN);
    if (b.breathe) {
        out.write(dir + b.name + "_swell.manim",
                  manim(b.mesh, b.name, {0.0f, 0.8f, 1.6f}, {1.0f, 1.08f, 1.0f}));
        out.write(dir + b.name + "_shiver.manim",
                  manim(b.mesh, b.name, {0.0f, 0.3f, 0.6f, 0.9f}, {1.0f, 0.97f, 1.03f, 1.0f}));
    }
}

Mesh scaled(Mesh m, float k) {
    for (float& v : m.pos)
        v *= k;
    return m;
}

} // namespace

namespace bodies {

void writeAll(Output& out) {
    std::vector<BodySpec> all;
    {
        // A small fast dart with wings.
        meshes::HullProfile p{
            6, {-2.0f, -1.0f, 0.5f, 2.0f}, {0.2f, 0.5f, 0.6f, 0.45f}, {0.15f, 0.35f, 0.4f, 0.3f}, 2.2f, 0.8f};
        all.push_back(
            {"scout",
             meshes::hull(p),
             "hull_scout.dds",
             "ship",
             {{{0, 0.45f, 0.2f}, MOUNT},
              {{-1.6f, 0, 1.0f}, "weapon_left Type:Weapon;Category:Firepower;Carrier:SmallProjectile"},
              {{1.6f, 0, 1.0f}, "weapon_right Type:Weapon;Category:Firepower;Carrier:SmallProjectile"},
              {{0, 0, 2.1f}, "engine_glow Type:Motor"},
              {{0, 0.5f, -1.0f}, "light Type:SignalLight;Color:1;RGB:0.4:1:0.6;FadeInTime:0.1"},
              // where a harvester or an invader settles on the hull (its carcass too)
              {{0, 0.6f, 0.8f}, "surface Type:Surface"},
              {{0, 0, 0}, "hull Type:CollisionElipsoid;A:8;B:5;C:22"}},
             true,
             true});
    }
    {
        // A long warship of octagonal sections.
        meshes::HullProfile p{8,
                              {-4.0f, -3.0f, -1.0f, 1.5f, 3.5f, 4.0f},
                              {0.3f, 0.9f, 1.1f, 1.2f, 1.0f, 0.8f},
                              {0.3f, 0.6f, 0.8f, 0.9f, 0.8f, 0.7f},
                              1.8f,
                              2.5f};
        all.push_back(
            {"cruiser",
             meshes::hull(p),
             "hull_cruiser.dds",
             "ship",
             {{{0, 0.9f, -1.0f}, MOUNT},
              {{-1.2f, 0, -2.0f}, "weapon_left Type:Weapon;Category:Artillery;Carrier:BigProjectile"},
              {{1.2f, 0, -2.0f}, "weapon_right Type:Weapon;Category:Disabler;Carrier:Beam"},
              {{-0.5f, 0, 4.1f}, "engine_glow Type:Motor"},
              {{0.5f, 0, 4.1f}, "engine_glow Type:Motor"},
              // the way in leads to the inner dock, the way out back to the outer point
              {{0, -1.5f, 6.0f}, "approach Type:Waypoint;NextIn:6;Location:Outer"},
              {{0, -0.6f, 2.0f}, "dock Type:Docking;NextOut:5;Location:Inner;ActivatesOn:Garage"},
              {{0, 1.3f, 0}, "light Type:SignalLight;Color:2;RGB:1:0.4:0.2;FadeInTime:0.1;StayTime:0.6"},
              {{0, 1.2f, -2.5f}, "surface Type:Surface"},
              {{0, 0, 0}, "hull Type:CollisionElipsoid;A:12;B:10;C:42"},
              {{0, 0.2f, 3.5f}, "smoke Type:Smoke"}},
             true,
             true});
        BodySpec& cruiser = all.back();
        // grows with the ship's artillery; its light shows once it is full grown
        cruiser.organs.push_back(
            {"artillery",
             {0, 1.0f, 2.0f},
             0.5f,
             {{"grow", 0.3f, 1.0f}},
             {{{0, 0.6f, 0}, "artillery_light Type:SignalLight;Color:1;ActivatesOn:7;Size:1.5"}}});
        // The mothership of that hull: a bay under its belly that smokes while open.
        BodySpec ark = cruiser;
        ark.name = "ark";
        ark.organs = {{"mil_mothership",
                       {0, -1.3f, 1.0f},
                       1.0f,
                       {{"open", 1.0f, 1.6f}},
                       {{{0, -0.5f, 0}, "bay_smoke Type:Smoke;ActivatesOn:1"}}}};
        // a ship flying in asks for the bay to open (its "open" effects play), one leaving to close it
        for (Tag& t : ark.rootTags)
            if (t.name.rfind("dock ", 0) == 0)
                t.name += ";DockingRequest:open;LaunchingRequest:close";
        // The laboratory: two garages on its flanks.
        BodySpec hive = cruiser;
        hive.name = "hive";
        hive.organs = {{"def_laboratory_garage_left",
                        {-1.3f, -0.4f, 0.5f},
                        0.6f,
                        {{"garage", 1.0f, 1.3f}, {"open", 1.0f, 1.5f}},
                        {}},
                       {"def_laboratory_garage_right",
                        {1.3f, -0.4f, 0.5f},
                        0.6f,
                        {{"garage", 1.0f, 1.3f}, {"open", 1.0f, 1.5f}},
                        {}}};
        all.push_back(ark);
        all.push_back(hive);
    }
    {
        // A boxy freighter: four sides, no wings.
        meshes::HullProfile p{
            4, {-3.0f, -2.2f, 2.2f, 3.0f}, {0.8f, 1.6f, 1.6f, 1.2f}, {0.7f, 1.3f, 1.3f, 1.0f}, 0.0f, 0.0f};
        all.push_back({"hauler",
                       meshes::hull(p),
                       "hull_hauler.dds",
                       "ship",
                       {{{0, 1.0f, 0}, MOUNT},
                        {{0, 0, 3.1f}, "engine_glow Type:Motor"},
                        {{0, -1.0f, -2.0f}, "harvest Type:Harvesting;Location:Outer"},
                        // the pipe it docks by at a carcass or a store, from its root to its mouth
                        {{0, -0.8f, -2.6f}, "pipe_root Type:PipakStart"},
                        {{0, -0.8f, -3.6f}, "pipe_mouth Type:PipakEnd"},
                        {{0, -0.8f, 2.5f}, "birth Type:Birth"},
                        {{0, 0.9f, 0}, "surface Type:Surface"},
                        {{0, 1.2f, 1.0f}, "heal Type:Heal"},
                        {{0, 0, 0}, "hull Type:CollisionElipsoid;CollisionType:BoundingBox;A:9;B:9;C:30"}},
                       true,
                       false});
        // its blood tank swells with the blood it carries
        all.back().organs.push_back({"mehur", {0, -0.9f, 0.5f}, 0.8f, {{"swell", 0.6f, 1.3f}}, {}});
    }
    // Solids: a surface for effects and one collision volume (version-1
    // radii, read at a tenth).
    all.push_back({"planet",
                   scaled(meshes::sphere(32, 48), 50.0f),
                   "planet.dds",
                   "planet",
                   {{{0, 50.0f, 0}, "surface Type:Surface"},
                    {{0, 0, 0}, "core Type:CollisionElipsoid;A:500;B:500;C:500"}},
                   false,
                   false});
    all.push_back(
        {"asteroid",
         scaled(meshes::asteroid(5), 3.0f),
         "asteroid.dds",
         "rock",
         {{{0, 3.0f, 0}, "surface Type:Surface"}, {{0, 0, 0}, "core Type:CollisionElipsoid;A:30;B:27;C:30"}},
         false,
         false});
    // The jump gate: a broad disc the ships fly through along its z axis.
    all.push_back({"gate", scaled(meshes::sphere(8, 24), 40.0f), "asteroid.dds", "rock", {}, false, false});
    // Start positions, regions, quakers and carriers: a small sphere the
    // editor shows and play hides.
    all.push_back({"marker", scaled(meshes::sphere(6, 8), 10.0f), "asteroid.dds", "rock", {}, false, false});
    // A prop: a rock altar with a valve and a vent for its smoke.
    all.push_back({"altar",
                   scaled(meshes::asteroid(9), 2.0f),
                   "asteroid.dds",
                   "rock",
                   {{{0.8f, 1.0f, 0}, "valve Type:Valve"}, {{0, 2.0f, 0}, "vent Type:AltarSmoke"}},
                   false,
                   false,
                   true});
    all.push_back({"shot", meshes::shot(), "shot.dds", "shot", {}, false, false});
    for (const BodySpec& b : all)
        writeBody(out, b);

    // A small shard that bursts of geometry 2 throw as particles of its shape.
    const BodySpec shard{"particles", scaled(meshes::sphere(2, 4), 0.5f), "shot.dds", "shot", {}, false,
                         false};
    out.write(std::string(BODIES) + "particles/shard.gobj", gobj(shard, "shard", shard.mesh));
    out.write(std::string(BODIES) + "particles/shard.geomb", shard.mesh.geomb());

    // What a body file's "default" entries read: one bone in one sector, no graphics.
    BodySpec fallback;
    const std::string dir = std::string(BODIES) + "default/";
    out.write(dir + "default.skel", skeleton(fallback));
    out.write(dir + "default.phys", physics(fallback));
    out.write(dir + "default.graph", "0\n");
    // The body of entities made without a prototype (sentinels): the defaults.
    out.write(dir + "default/default.body", "default\ndefault\nnone\ndefault\nnone\n");

    static const char* const FACES[6] = {"bright", "bleft", "btop", "bbottom", "bfront", "bback"};
    for (int f = 0; f < 6; ++f)
        out.write(std::string(BODIES) + "backgrounds/" + FACES[f] + ".geom",
                  meshes::skyFace(f, 100.0f).geomText(FACES[f]));
}

} // namespace bodies
