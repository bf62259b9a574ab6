/*
 * Checks the text parameters of the light and camera kinds and the making of engine kinds by name.
 * initInstance reads a text buffer and answers -1, or the index of the first line it could not
 * accept; formInstanceParams writes lines that initInstance reads back. The factory part depends
 * on order: the classes are registered first, objects are created from a SpecificParams that
 * carries the owner and an optional extra, and after unregistering the same names create nothing.
 */
#include "WorldFixture.h"

#include "foundation/TextBuffer.h"
#include "world/CameraEntity.h"
#include "world/EngineClasses.h"
#include "world/LightEntity.h"
#include "world/Trajectory.h"
#include "world/TrajectoryParams.h"

#include <cstring>

namespace {
TextBuffer linesOf(const std::vector<const char*>& lines) {
    TextBuffer b;
    // An empty list gives a count of 0, which the case with no lines kept depends on.
    b.setLines(lines.data(), int(lines.size()));
    return b;
}

std::vector<std::string> textOf(const TextBuffer& b) {
    std::vector<std::string> out;
    for (int i = 0; i < b.getNumLines(); ++i)
        out.push_back(b.getLine(i));
    return out;
}

// The position of each line matters, since the tests replace lines by index and expect that index
// back: 0 is castsShadows, 8 is spotSoftness. constantAttenuation, shadowMapNear and shadowMapFar
// are left out because they are optional.
const std::vector<const char*> NINE_LINES = {
    "castsShadows yes",       "color 0.5 0.25 1",     "diffuseIntensity 0.75",
    "specularIntensity 0.5",  "ambientIntensity 0.3", "linearAttenuation 2",
    "quadraticAttenuation 3", "spotAngle 45",         "spotSoftness 10",
};
} // namespace

class KindTest : public WorldTest {
protected:
    // The caller owns the result and has to mark it DEAD and delete it, as the tests below do.
    Entity* owner() {
        EntityParams p;
        p.type = EntityType::LIGHT;
        p.protoName = "lamp";
        return world->createPrototype(&p, nullptr);
    }
};

TEST_F(KindTest, LightWithoutOptionalLinesTakesTheirDefaults) {
    Entity* e = owner();
    LightEntity light(e);
    TextBuffer params = linesOf(NINE_LINES);
    EXPECT_EQ(light.initInstance(&params), -1);
    EXPECT_TRUE(light.castsShadows);
    EXPECT_FLOAT_EQ(light.color[1], 0.25f);
    EXPECT_FLOAT_EQ(light.ambientIntensity, 0.3f);
    // This line and the two shadow map lines are absent from the nine, so the defaults 1, 15 and
    // 1500 show through without counting as errors.
    EXPECT_FLOAT_EQ(light.constantAttenuation, 1.0f);
    EXPECT_FLOAT_EQ(light.linearAttenuation, 2.0f);
    EXPECT_FLOAT_EQ(light.quadraticAttenuation, 3.0f);
    EXPECT_FLOAT_EQ(light.spotAngle, 45.0f);
    EXPECT_FLOAT_EQ(light.spotSoftness, 10.0f);
    EXPECT_FLOAT_EQ(light.shadowMapNear, 15.0f);
    EXPECT_FLOAT_EQ(light.shadowMapFar, 1500.0f);
    // Outside edit mode lights are not drawn.
    EXPECT_FALSE(e->isDrawable());
    e->setState(Entity::DEAD);
    delete e;
}

TEST_F(KindTest, LightValuesAreClampedAsRead) {
    struct Case {
        const char* line;
        int index;
        // A pointer to member lets one table check different fields; it is applied to the light as
        // light.*c.field.
        float LightEntity::*field;
        float expected;
    };
    // Angles above 90 do not stop at 90 but become 180, so 95 gives 180 while 90 stays. A value
    // that is not a number ends up as 0. Softness is held to 0 to 128, the intensities to 0 to 1,
    // and a negative attenuation becomes 0.
    const Case cases[] = {
        {"spotAngle 95", 7, &LightEntity::spotAngle, 180.0f},
        {"spotAngle 90", 7, &LightEntity::spotAngle, 90.0f},
        {"spotAngle -5", 7, &LightEntity::spotAngle, 0.0f},
        {"spotAngle nan", 7, &LightEntity::spotAngle, 0.0f},
        {"spotSoftness 200", 8, &LightEntity::spotSoftness, 128.0f},
        {"spotSoftness -1", 8, &LightEntity::spotSoftness, 0.0f},
        {"diffuseIntensity 3", 2, &LightEntity::diffuseIntensity, 1.0f},
        {"specularIntensity -2", 3, &LightEntity::specularIntensity, 0.0f},
        {"linearAttenuation -4", 5, &LightEntity::linearAttenuation, 0.0f},
        {"quadraticAttenuation -4", 6, &LightEntity::quadraticAttenuation, 0.0f},
    };
    for (const Case& c : cases) {
        std::vector<const char*> lines = NINE_LINES;
        lines[std::size_t(c.index)] = c.line;
        // Reading parameters works without an owning entity.
        LightEntity light(nullptr);
        TextBuffer params = linesOf(lines);
        EXPECT_EQ(light.initInstance(&params), -1) << c.line;
        // Exact comparison will do, because the expected numbers are limits that a float holds
        // exactly.
        EXPECT_EQ(light.*c.field, c.expected) << c.line;
    }
    std::vector<const char*> lines = NINE_LINES;
    // Each channel is limited on its own: 2 becomes 1, -1 becomes 0 and 0.5 stays.
    lines[1] = "color 2 -1 0.5";
    // The optional shadow map lines may follow the nine. Both values lie below 1 and are raised to
    // 1.
    lines.push_back("shadowMapNear 0.5");
    lines.push_back("shadowMapFar -3");
    LightEntity light(nullptr);
    TextBuffer params = linesOf(lines);
    EXPECT_EQ(light.initInstance(&params), -1);
    EXPECT_FLOAT_EQ(light.color[0], 1.0f);
    EXPECT_FLOAT_EQ(light.color[1], 0.0f);
    EXPECT_FLOAT_EQ(light.color[2], 0.5f);
    EXPECT_FLOAT_EQ(light.shadowMapNear, 1.0f);
    EXPECT_FLOAT_EQ(light.shadowMapFar, 1.0f);
}

TEST_F(KindTest, ABadOrMissingLightLineAnswersItsIndexAndKeepsWhatWasRead) {
    struct Case {
        int cut;     // lines kept (-1: all)
        int replace; // line replaced by a wrong name (-1: none)
        int expected;
    };
    const Case cases[] = {
        {0, -1, 0}, {1, -1, 1}, {5, -1, 5}, {8, -1, 8}, {-1, 0, 0}, {-1, 1, 1}, {-1, 4, 4}, {-1, 6, 6},
    };
    for (const Case& c : cases) {
        std::vector<const char*> lines = NINE_LINES;
        if (c.cut >= 0)
            lines.resize(std::size_t(c.cut));
        if (c.replace >= 0)
            lines[std::size_t(c.replace)] = "brightness 1";
        LightEntity light(nullptr);
        TextBuffer params = linesOf(lines);
        EXPECT_EQ(light.initInstance(&params), c.expected) << c.cut << " " << c.replace;
        // A failure past index 2 comes after diffuseIntensity was read, so the light holds 0.75
        // and not the default 1: a failed read does not roll back.
        if (c.expected > 2) {
            EXPECT_FLOAT_EQ(light.diffuseIntensity, 0.75f);
        }
    }
    // A named optional line with a bad value is bad too.
    std::vector<const char*> lines = NINE_LINES;
    // The line goes between ambientIntensity and linearAttenuation, its proper place, but has no
    // value. It must be reported as index 5, not passed over as if it were absent.
    lines.insert(lines.begin() + 5, "constantAttenuation");
    LightEntity light(nullptr);
    TextBuffer params = linesOf(lines);
    EXPECT_EQ(light.initInstance(&params), 5);
}

TEST_F(KindTest, ALightWrittenAndReadBackKeepsItsValues) {
    LightEntity light(nullptr);
    TextBuffer params = linesOf(NINE_LINES);
    ASSERT_EQ(light.initInstance(&params), -1);
    // Changing the field after the read shows that the writer takes the object's current values
    // and not the text it was read from.
    light.shadowMapFar = 700.0f;
    TextBuffer written;
    light.formInstanceParams(&written);
    // The writer puts out the optional lines too, twelve in all, with two decimals for each
    // number.
    EXPECT_EQ(textOf(written),
              (std::vector<std::string>{"castsShadows yes", "color 0.50 0.25 1.00", "diffuseIntensity 0.75",
                                        "specularIntensity 0.50", "ambientIntensity 0.30",
                                        "constantAttenuation 1.00", "linearAttenuation 2.00",
                                        "quadraticAttenuation 3.00", "spotAngle 45.00", "spotSoftness 10.00",
                                        "shadowMapNear 15.00", "shadowMapFar 700.00"}));
    LightEntity back(nullptr);
    EXPECT_EQ(back.initInstance(&written), -1);
    EXPECT_FLOAT_EQ(back.ambientIntensity, 0.3f);
    EXPECT_FLOAT_EQ(back.shadowMapFar, 700.0f);
    EXPECT_TRUE(back.castsShadows);
    // No parameters at all: the defaults.
    EXPECT_EQ(back.initInstance(nullptr), -1);
    EXPECT_FALSE(back.castsShadows);
    EXPECT_FLOAT_EQ(back.spotAngle, 180.0f);
    EXPECT_FLOAT_EQ(back.diffuseIntensity, 1.0f);
}

TEST_F(KindTest, CameraFieldOfView) {
    CameraEntity camera(nullptr);
    TextBuffer out;
    camera.formInstanceParams(&out);
    EXPECT_EQ(textOf(out), std::vector<std::string>{"fieldOfView 60.0"});

    TextBuffer params = linesOf({"fieldOfView 42.5"});
    EXPECT_EQ(camera.initInstance(&params), -1);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 42.5f);
    TextBuffer empty;
    // An empty buffer is not the same as no buffer. Here the required line is missing, so the
    // answer is index 0; null below means the default of 60 and succeeds.
    EXPECT_EQ(camera.initInstance(&empty), 0);
    TextBuffer wrong = linesOf({"zoom 3"});
    EXPECT_EQ(camera.initInstance(&wrong), 0);
    EXPECT_EQ(camera.initInstance(nullptr), -1);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 60.0f);

    camera.fieldOfView = 33.0f;
    // The clone carries the changed field over and belongs to the caller.
    SpecificEntity* copy = camera.clone(nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(static_cast<CameraEntity*>(copy)->fieldOfView, 33.0f);
    delete copy;
}

TEST_F(KindTest, TheFourEngineKindsAreCreatedByName) {
    // The names are unknown to the factory until this call, so it has to come before the first
    // create.
    registerEngineClasses();
    ObjectFactory* f = ObjectFactory::instance();
    Entity* e = owner();
    SpecificParams params;
    params.entity = e;
    void* camera = f->create("CameraEntity", &params);
    void* light = f->create("LightEntity", &params);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(light, nullptr);
    // create answers a bare void*, on which dynamic_cast cannot work, so the pointer is first
    // taken as a SpecificEntity.
    EXPECT_NE(dynamic_cast<CameraEntity*>(static_cast<SpecificEntity*>(camera)), nullptr);
    EXPECT_NE(dynamic_cast<LightEntity*>(static_cast<SpecificEntity*>(light)), nullptr);
    delete static_cast<SpecificEntity*>(camera);
    delete static_cast<SpecificEntity*>(light);

    // A trajectory is made from its file; without one there is none.
    tree.write("worlds/w/trajectories/swoop.trj",
               "no\n1\nno\n2\n0\n0 0 0\n1 0 0 0\n0\n10\n10 0 0\n1 0 0 0\n0\n");
    TrajectoryParams tp;
    // The file was written as swoop.trj, so finding it must not depend on upper or lower case. The
    // owner's instance name keeps the spelling given in this path.
    std::snprintf(tp.path, sizeof tp.path, "../worlds/w/trajectories/Swoop.trj");
    params.extra = &tp;
    SpecificEntity* path = static_cast<SpecificEntity*>(f->create("Trajectory", &params));
    ASSERT_NE(dynamic_cast<Trajectory*>(path), nullptr);
    EXPECT_STREQ(e->getInstanceName(), "Swoop.trj");
    delete path;
    // The same params with a path to no file: create answers null instead of an empty trajectory.
    std::snprintf(tp.path, sizeof tp.path, "../worlds/w/trajectories/missing.trj");
    EXPECT_EQ(f->create("Trajectory", &params), nullptr);

    // The script language supplies the sequence kind.
    params.extra = nullptr;
    // createSequenceEntity is a global hook shared with everything else in the program, so its
    // value is kept here and put back after the check.
    void* (*const installed)(void*) = createSequenceEntity;
    // With no hook installed the kind is still registered, but creating it answers null.
    createSequenceEntity = nullptr;
    EXPECT_EQ(f->create("Sequence", &params), nullptr);
    // A lambda without captures converts to the plain function pointer the hook needs. It gets the
    // SpecificParams as void*, and a camera is enough to show that the hook was called.
    createSequenceEntity = [](void* p) -> void* {
        return new CameraEntity(static_cast<SpecificParams*>(p)->entity);
    };
    void* sequence = f->create("Sequence", &params);
    EXPECT_NE(sequence, nullptr);
    delete static_cast<SpecificEntity*>(sequence);
    createSequenceEntity = installed;

    for (const char* name : {"CameraEntity", "LightEntity", "Sequence", "Trajectory"})
        EXPECT_EQ(f->queryIndex("SpecificEntity", name) >= 0, true) << name;
    unregisterEngineClasses();
    for (const char* name : {"CameraEntity", "LightEntity", "Sequence", "Trajectory"})
        EXPECT_EQ(f->create(name, &params), nullptr) << name;
    // The owner goes last, after the objects that were created for it.
    e->setState(Entity::DEAD);
    delete e;
}
