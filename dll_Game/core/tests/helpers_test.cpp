// The vector helpers, the entity filters and the symbol sets.
#include "GeneticsFixture.h"

#include "core/EntityFilters.h"
#include "core/SymbolShapes.h"
#include "core/VectorHelpers.h"
#include "world/Entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Checks three small helpers: float vector arithmetic, filters that accept or reject an entity,
// and the loader that fills the symbol sets from files. The vector tests reuse one output array,
// so each check depends on the call just before it. The filters are applied to two spawned
// entities that differ in party and drawable state, first singly and then combined. The symbol
// test writes its whole directory tree first, loads it once and then inspects the global sets and
// the log.
void expectVector(const float* v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v[0], x);
    EXPECT_FLOAT_EQ(v[1], y);
    EXPECT_FLOAT_EQ(v[2], z);
}

TEST(VectorHelpers, ArithmeticAndItsEdges) {
    struct Round {
        float value, step, result;
    } rounds[] = {{-7, 5, -5}, {7.5f, 5, 10}, {7, 5, 5}, {-8, 5, -10}, {2.4f, 1, 2}, {0, 5, 0}};
    // The midpoint 7.5 goes up to 10, while 7 falls back to 5; negative values go to the nearest
    // step too, so -8 gives -10.
    for (const Round& r : rounds)
        EXPECT_FLOAT_EQ(roundToStep(r.value, r.step), r.result) << r.value << " " << r.step;
    EXPECT_FLOAT_EQ(floatAbs(-2.5f), 2.5f);
    EXPECT_FLOAT_EQ(floatSqrt(9), 3);

    const float a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
    // Starting from nines shows that a null source really writes zeros and does not just leave the
    // array alone.
    float out[3] = {9, 9, 9};
    vectorCopyOrZero(out, nullptr);
    expectVector(out, 0, 0, 0);
    vectorCopyOrZero(out, a);
    expectVector(out, 1, 2, 3);
    vectorAdd(out, a, b);
    expectVector(out, 5, 7, 9);
    vectorSubtract(out, b, a);
    expectVector(out, 3, 3, 3);
    vectorScale(out, a, 2);
    expectVector(out, 2, 4, 6);
    vectorAddScaled(out, a, b, 0.5f);
    expectVector(out, 3, 4.5f, 6);
    EXPECT_FLOAT_EQ(vectorLengthSquared(a), 14);
    EXPECT_FLOAT_EQ(vectorLength(b), std::sqrt(77.0f));
    vectorCross(out, a, b);
    expectVector(out, -3, 6, -3);
    float same[3] = {1, 2, 3};
    vectorCross(same, same, b); // the destination may be an operand
    // If x were stored before y was worked out, y would come to 3*4 - (-3)*6 = 30 instead of 3*4 -
    // 1*6 = 6.
    expectVector(same, -3, 6, -3);

    const float zero[3] = {0, 0, 0}, x[3] = {1, 0, 0}, minusX[3] = {-1, 0, 0}, twoX[3] = {2, 0, 0};
    float kept[3] = {7, 8, 9};
    // A vector of no length has no direction, so the destination keeps its old contents; callers
    // must not expect zeros.
    vectorNormalize(kept, zero);
    expectVector(kept, 7, 8, 9);
    vectorNormalize(kept, twoX);
    expectVector(kept, 1, 0, 0);
    EXPECT_FLOAT_EQ(vectorAngle(x, minusX), 3.1415927f);
    EXPECT_FLOAT_EQ(vectorAngle(x, twoX), 0);
    // An angle with a zero vector is defined as 0, where a plain division by the lengths would be
    // 0/0.
    EXPECT_FLOAT_EQ(vectorAngle(x, zero), 0);
    const float y[3] = {0, 1, 0};
    EXPECT_FLOAT_EQ(vectorAngle(x, y), std::acos(0.0f));

    const float v[3] = {1, 1, 0};
    float proj[3], rest[3];
    // The length of the axis cancels out: the dot product 2 over the squared length 4 is 0.5, and
    // 0.5 times (2, 0, 0) is (1, 0, 0). The rest is what remains of v.
    vectorProject(v, twoX, proj, rest);
    expectVector(proj, 1, 0, 0);
    expectVector(rest, 0, 1, 0);
    vectorProject(v, twoX, nullptr, rest);
    expectVector(rest, 0, 1, 0);
    vectorProject(zero, twoX, proj, rest);
    expectVector(proj, 0, 0, 0);
    expectVector(rest, 0, 0, 0);
}

TEST(EntityFilters, EachTestAndTheirCombinations) {
    SimFramework sim;
    TestWorld testWorld(sim.fw());
    Entity& ship = *testWorld.spawn("ship", 3);
    Entity& shot = *testWorld.spawn("shot", 2);
    ship.setVisibility(1, 0.5f);
    ship.setVisibility(2, 0);
    ship.setDrawable(true);
    shot.setDrawable(false);

    EntityHandleFilter byHandle(ship.getHandle());
    PartyFilter party3(3), party2(2);
    VisibleToPartyFilter seenBy1(1), seenBy2(2);
    EntityTypeFilter regions(0x400), beams(0x20);
    DrawableFilter drawable;
    EXPECT_TRUE(byHandle.applyTo(&ship));
    EXPECT_FALSE(byHandle.applyTo(&shot));
    EXPECT_TRUE(party3.applyTo(&ship));
    EXPECT_FALSE(party3.applyTo(&shot));
    EXPECT_TRUE(seenBy1.applyTo(&ship));
    EXPECT_FALSE(seenBy2.applyTo(&ship));
    EXPECT_TRUE(regions.applyTo(&ship));
    EXPECT_FALSE(beams.applyTo(&ship));
    EXPECT_TRUE(drawable.applyTo(&ship));
    EXPECT_FALSE(drawable.applyTo(&shot));
    // A null entity is refused, not dereferenced.
    EXPECT_FALSE(party3.applyTo(nullptr));

    // The combinations take pointers to their parts and ask them at each call, so the parts must
    // outlive them.
    AnyOfFilter any(&party2, &beams);
    AnyOfFilter anyThird(&party2, &beams, &regions);
    AllOfFilter all(&party3, &regions);
    AllOfFilter allThird(&party3, &regions, &beams);
    EXPECT_FALSE(any.applyTo(&ship));
    EXPECT_TRUE(anyThird.applyTo(&ship));
    EXPECT_TRUE(all.applyTo(&ship));
    EXPECT_FALSE(allThird.applyTo(&ship));
    all.negate();
    EXPECT_FALSE(all.applyTo(&ship));
    party2.negate(); // a negated part counts negated inside a combination
    // This combination was built before party2 was negated, yet its answer changes from false to
    // true.
    EXPECT_TRUE(any.applyTo(&ship));
}

TEST(SymbolShapes, SetsCountEntriesAndReadSegments) {
    SimFramework sim;
    sim.tree().write("data/symbols/special/cross.sym", "2\n-1 -1 1 1\n-1 1\t1 -1\n");
    // Writing a file inside it makes folder.sym a directory whose name looks like a symbol file.
    sim.tree().write("data/symbols/special/folder.sym/inside.txt", "x\n");
    sim.tree().write("data/symbols/special/dot.sym", "0\n");
    std::string many = "30\n";
    for (int i = 0; i < 30; ++i)
        many += "0 0 1 1\n";
    sim.tree().write("data/symbols/ship/many.sym", many);
    for (int i = 0; i < 9; ++i)
        sim.tree().write("data/symbols/team/t" + std::to_string(i) + ".sym", "1\n0 0 1 0\n");
    // The files have to be in place by now, since the sets are filled from them here.
    loadSymbolShapes();

    EXPECT_EQ(symbolSets[0].count, 3); // the sub-folder takes a slot
    int filled = 0;
    // Entries are recognised by name because the order of the files in the set is not assumed.
    for (int i = 0; i < symbolSets[0].count; ++i) {
        const SymbolShape& s = specialSymbols[i];
        if (std::string(s.name) == "cross") {
            ++filled;
            EXPECT_EQ(s.pointCount, 4);
            EXPECT_FLOAT_EQ(s.points[2][0], -1);
            EXPECT_FLOAT_EQ(s.points[3][1], -1);
        } else if (std::string(s.name) == "dot") {
            ++filled;
            EXPECT_EQ(s.pointCount, 0);
        } else {
            EXPECT_STREQ(s.name, "");
        }
    }
    // The loop would also pass if every slot were blank; this count makes sure that both symbols
    // were found.
    EXPECT_EQ(filled, 2);
    EXPECT_EQ(symbolSets[1].count, 1);
    // Of the 30 segments 25 are kept, at two points each.
    EXPECT_EQ(shipSymbols[0].pointCount, 50);
    // Nine files were written for a set of eight, so one is left out and logged.
    EXPECT_EQ(symbolSets[2].count, 8);
    std::string log = sim.log();
    EXPECT_NE(log.find("has more than 25 segments"), std::string::npos);
    EXPECT_NE(log.find("Too many symbols in ../data/symbols/team (at most 8)"), std::string::npos);
}

} // namespace
