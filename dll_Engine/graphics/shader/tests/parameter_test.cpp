/*
 * Tests Parameter on its own, then DefinedShader objects built from short parsed texts. The first
 * part covers writing, copying and the choice getResult() makes between value, track value and
 * animated result. The second covers lookups by name, index and type, and animate(), which
 * advances the result arrays by a step t and so depends on what earlier calls left there. The
 * expected numbers in the animation tests are therefore tied to the order of the animate() calls.
 */
#include "graphics/shader/DefinedShader.h"
#include "graphics/shader/ShaderParser.h"

#include "MessageCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A failed parse is only recorded, not fatal here, so the caller still gets a definition and the
// test goes on with whatever it holds.
std::shared_ptr<const ShaderDef> parse(const std::string& text) {
    MessageCapture boxes;
    auto def = std::make_shared<ShaderDef>();
    EXPECT_TRUE(ShaderParser().parse(text, "p.shader", *def)) << boxes.texts();
    return def;
}

int calls = 0;
void countCall(Parameter*) {
    ++calls;
}

const std::string PASS = "PASS p { STREAMMAP 0 { float3 POSITION } VP FIXED FP FIXED }";

} // namespace

TEST(Parameter, SetFloatWritesOnlyWhenEditableAndRunsTheCallback) {
    Parameter p(PT_VECTOR, 4);
    calls = 0;
    p.changeCallback = countCall;
    p.setFloat(5.0f);
    EXPECT_FLOAT_EQ(p.getFloat(), 5.0f);
    const float two[] = {7, 8};
    p.setFloat(two, 2);
    p.setFloat(nullptr, 3);
    // Two numbers replace the first two values only: 5 becomes 7, the second becomes 8, and the
    // starting 0 and 1 stay behind them. The null array changes nothing.
    EXPECT_EQ(std::vector<float>(p.getFloatv(), p.getFloatv() + 4), (std::vector<float>{7, 8, 0, 1}));
    p.setFloat(1, 2, 3, 4);
    // Four setFloat calls so far, the one with the null array included: it writes no value but
    // still runs the callback.
    EXPECT_EQ(calls, 4);
    float out[4] = {};
    p.getFloat(out, 3);
    p.getFloat(nullptr, 3);
    // Three values are copied out, so out[3] keeps its 0 although the parameter's fourth value is
    // 4.
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{1, 2, 3, 0}));

    p.setEditable(false);
    p.setFloat(9.0f);
    p.setFloat(9, 9, 9, 9);
    EXPECT_FLOAT_EQ(p.getFloat(), 1.0f);
    EXPECT_EQ(calls, 4);
}

TEST(Parameter, GetResultPrefersAnimationThenTheTrackValue) {
    Parameter p(PT_FLOAT, 1);
    EXPECT_EQ(p.getResult(), p.value);
    float track[4] = {3, 3, 3, 3};
    p.setTrackValue(track);
    EXPECT_EQ(p.getResult(), track);
    // Writing the value does not displace a track value that is already set.
    p.setFloat(2.0f);
    EXPECT_EQ(p.getResult(), track);
    // A parameter with an animation kind answers with its result array, even while a track value
    // is present.
    p.kind = 4;
    EXPECT_EQ(p.getResult(), p.result);
}

TEST(Parameter, CopiesCarryNameValuesAndAnnotations) {
    Parameter p(PT_TEXTURE, 1);
    p.setName(std::string(100, 'x').c_str());
    // The 100 characters are cut to 63, leaving room for the terminating zero.
    EXPECT_EQ(strlen(p.getName()), 63u);
    Annotation a;
    snprintf(a.name, sizeof a.name, "UIName");
    a.type = PT_STRING;
    p.annotations.push_back(a);
    p.value[2] = 6;
    Parameter q(p);
    Parameter r(PT_BOOL, 1);
    r = p;
    for (const Parameter* c : {&q, &r}) {
        EXPECT_STREQ(c->getName(), p.getName());
        EXPECT_FLOAT_EQ(c->value[2], 6.0f);
        ASSERT_EQ(c->getNumAnnotations(), 1);
        // The pointer must lie inside the copy's own annotations, which shows that the lookup does
        // not lead back to p; the match is exact in case.
        EXPECT_EQ(c->getAnnotation("UIName"), &c->annotations[0]);
        EXPECT_EQ(c->getAnnotation("uiname"), nullptr);
    }
    EXPECT_EQ(r.type, PT_TEXTURE);
}

TEST(Shader, ParametersByNameIndexAndType) {
    DefinedShader s(parse("TEXTURE ta FLOAT b TEXTURE c"), nullptr);
    EXPECT_EQ(s.parameterCount, 3);
    EXPECT_STREQ(s.getParameter("c")->getName(), "c");
    EXPECT_EQ(s.getParameter("C"), nullptr);
    EXPECT_EQ(s.getParameter(1), s.getParameter("b"));
    EXPECT_EQ(s.getParameter(3), nullptr);
    EXPECT_EQ(s.getParameter(-1), nullptr);
    std::list<Parameter*> textures;
    s.listParameters(PT_TEXTURE, textures);
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_STREQ(textures.front()->getName(), "ta");
    // An instance has its own parameters.
    IShader* copy = s.instance(nullptr);
    copy->getParameter("b")->setFloat(4.0f);
    EXPECT_FLOAT_EQ(s.getParameter("b")->getFloat(), 0.0f);
    EXPECT_FLOAT_EQ(copy->getParameter("b")->getFloat(), 4.0f);
    copy->upcount();
    copy->downcount();
}

TEST(Shader, TechniquesByName) {
    DefinedShader s(
        parse("TECHNIQUE hi { " + PASS + " } TECHNIQUE lo { " + PASS + " } TECHNIQUE lo { " + PASS + " }"),
        nullptr);
    EXPECT_EQ(s.techniqueCount, 3);
    s.setTechnique("lo");
    // Two techniques are called lo, at indexes 1 and 2, and the first one wins.
    EXPECT_EQ(s.currentTechnique, 1);
    EXPECT_EQ(s.getTechniqueDesc("lo"), s.getTechniqueDesc(1));
    s.setTechnique("nothing");
    // An unknown name selects technique 0, whereas getTechniqueDesc answers null for it.
    EXPECT_EQ(s.currentTechnique, 0);
    EXPECT_EQ(s.getTechniqueDesc("nothing"), nullptr);
    EXPECT_EQ(s.getTechniqueDesc("LO"), nullptr);
}

TEST(Shader, AnimationKindsOverTime) {
    DefinedShader s(parse("FLOAT tmr : Timer = {2}\n"       // 0: kind 4
                          "FLOAT clock : Time\n"            // 1: kind 5
                          "FLOAT wave = FSin(2, 0, 0, 0)\n" // 2: kind 6
                          "FLOAT tri = FTriangle(0, 0, 0, 0)\n"
                          "FLOAT saw = FSawtooth(0, 0, 0, 0)\n"
                          "VECTOR base = {1, 2, 3, 4}\n"         // 5: kind 0
                          "VECTOR times = base * {2, 2, 2, 2}\n" // 6: kind 1
                          "VECTOR plus = base + {1, 1, 1, 1}\n"  // 7: kind 2
                          "FLOAT sq = FSquare(0, 0, 0, 0)"),     // 8: kind 8
                    nullptr);
    Parameter* timer = s.getParameter("tmr");
    Parameter* tri = s.getParameter("tri");
    Parameter* saw = s.getParameter("saw");
    Parameter* base = s.getParameter("base");
    base->result[0] = 1;
    base->result[1] = 2;
    tri->result[0] = -1;
    s.animate(0.5f, 100.0f);
    // Kind 4 gains 0.1 * t * value per update.
    EXPECT_FLOAT_EQ(timer->result[0], 0.1f);
    // The fourth result starts at 1 and gains 0.1 * 0.5 * 1 = 0.05. The first starts at 0 and
    // gains 0.1 * 0.5 * 2 = 0.1.
    EXPECT_FLOAT_EQ(timer->result[3], 1.05f); // a float's value is (2, 0, 0, 1)
    // Kind 5 takes the second argument of animate as it is, not the step.
    EXPECT_FLOAT_EQ(s.getParameter("clock")->result[2], 100.0f);
    EXPECT_FLOAT_EQ(s.getParameter("wave")->result[0], std::sin(2.0f));
    // Kind 7 from -1 with t = 0.5: x = -0.5, x + (x - |x|) = -1.5.
    EXPECT_FLOAT_EQ(tri->result[0], -1.5f);
    EXPECT_FLOAT_EQ(saw->result[1], 0.5f);
    Parameter* times = s.getParameter("times");
    EXPECT_FLOAT_EQ(times->result[0], 0 + 2 * 1);
    EXPECT_FLOAT_EQ(times->result[1], 0 + 2 * 2);
    Parameter* plus = s.getParameter("plus");
    EXPECT_FLOAT_EQ(plus->result[1], 0 + 1 + 2);
    // Kind 8 copies the result into the value.
    Parameter* square = s.getParameter("sq");
    square->result[2] = 7;
    s.animate(0.25f, 101.0f);
    EXPECT_FLOAT_EQ(square->value[2], 7.0f);
    // The second step is 0.25 long and adds 0.1 * 0.25 * 2 = 0.05 to the earlier 0.1.
    EXPECT_FLOAT_EQ(timer->result[0], 0.1f + 0.05f);
    EXPECT_FLOAT_EQ(times->result[0], 4.0f); // kinds 1 and 2 accumulate
}

TEST(Shader, SawtoothRisesToOneThenSwingsAroundIt) {
    DefinedShader s(parse("FLOAT saw = FSawtooth(0, 0, 0, 0)"), nullptr);
    Parameter* saw = s.getParameter(0);
    // Each step moves by 0.3. Once the result is above 1 the next step goes down, 1.2 to 0.9, and
    // from below 1 it goes up again, so it swings between those two.
    const float expected[] = {0.3f, 0.6f, 0.9f, 1.2f, 0.9f, 1.2f, 0.9f};
    for (float e : expected) {
        s.animate(0.3f, 0.0f);
        EXPECT_NEAR(saw->result[0], e, 1e-5f);
    }
    // From -2 the same step leaves the result where it is.
    saw->result[0] = -2;
    s.animate(0.3f, 0.0f);
    EXPECT_FLOAT_EQ(saw->result[0], -2.0f);
}
