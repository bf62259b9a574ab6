/*
 * Feeds short shader texts to ShaderParser and checks the ShaderDef it fills or the message boxes
 * it shows. passWith and techniqueWith wrap a fragment in legal surroundings, and Parse runs the
 * parser while capturing boxes, so a test reads ok, def and message() from one object. Four
 * outcomes are kept apart: plain success, success with a box for an undeclared texture parameter,
 * failure with a box, and failure without one. The tests move from parameters through the
 * statements of a pass to syntax errors, table limits and scanner overflow.
 */
#include "graphics/shader/ShaderParser.h"

#include "MessageCapture.h"

#include <gtest/gtest.h>

namespace {

// The smallest pass the grammar accepts, with room for more statements.
std::string passWith(const std::string& states, const std::string& textures = "",
                     const std::string& programs = "VP FIXED FP FIXED") {
    // The order is fixed by the grammar: render states stand before the stream map, and texture
    // statements after the programs. LIGHTING placed after either the stream map or the programs
    // is a syntax error, as the error cases further down show.
    return "PASS p { " + states + " STREAMMAP 0 { float3 POSITION } " + programs + " " + textures + " }";
}

std::string techniqueWith(const std::string& pass) {
    return "TECHNIQUE t { " + pass + " }";
}

// The capture is the first member, so its handler is in place before the constructor body parses.
// Its list is shared between captures: a second Parse in the same test empties what the first one
// showed, so read the first one's boxes before making another.
struct Parse {
    MessageCapture boxes;
    ShaderDef def;
    bool ok = false;
    explicit Parse(const std::string& text) { ok = ShaderParser().parse(text, "s.shader", def); }
    // The checked at() throws on a missing technique or pass, so a short result fails the test
    // instead of being read past its end.
    const PassDef& pass(size_t t = 0, size_t p = 0) const { return def.techniques.at(t).passes.at(p); }
    std::string message() const { return boxes.shown().empty() ? "" : boxes.shown()[0].text; }
};

} // namespace

TEST(ShaderParser, AnEmptyTextIsAnEmptyDefinition) {
    Parse p("  // nothing\n");
    EXPECT_TRUE(p.ok);
    // The name comes from the second argument of parse, not from the text, so even a text without
    // statements sets it.
    EXPECT_EQ(p.def.name, "s.shader");
    EXPECT_TRUE(p.def.parameters.empty());
    EXPECT_TRUE(p.def.techniques.empty());
}

TEST(ShaderParser, ParametersTakeTheirTypeNameSemanticValuesAndKind) {
    Parse p("FLOAT f = {2, 3}\n"
            "VECTOR v = {1, 2}\n"
            "VECTOR plain\n"
            "MATRIX m : MATVIEWPROJ0\n"
            "TEXTURE colorMap[3] < STRING UIName = \"Colour\"; BOOL show = true; >\n"
            "STRING s : SAmbient\n"
            "FLOAT caps : SAMBIENT\n"
            "FLOAT tmr : Timer = {2}\n"
            "FLOAT clock : Time = FSin(1, 0, 0, 0)\n"
            "FLOAT wave = FSin(2, 0, 0, 0)\n"
            "VECTOR scaled = v * {1, 1, 1, 1}\n"
            "VECTOR moved = f + {1}\n"
            "VECTOR minus = f - {1}\n"
            "VECTOR orphan = nothing * {1}\n"
            "FLOAT tri = FTriangle(1, 2, 3, 4)");
    ASSERT_TRUE(p.ok) << p.message();
    const auto& ps = p.def.parameters;
    ASSERT_EQ(ps.size(), 15u);
    for (size_t i = 0; i < ps.size(); ++i)
        EXPECT_EQ(ps[i].index, static_cast<int>(i));

    EXPECT_EQ(ps[0].type, PT_FLOAT);
    EXPECT_STREQ(ps[0].name, "f");
    EXPECT_FLOAT_EQ(ps[0].value[0], 2.0f);
    // Two constants are written, but a FLOAT takes only the first.
    EXPECT_EQ(ps[0].valueCount, 1);
    EXPECT_EQ(ps[0].kind, 0);
    // A vector takes four constants, zero beyond those written.
    EXPECT_EQ(ps[1].type, PT_VECTOR);
    EXPECT_EQ(ps[1].valueCount, 4);
    EXPECT_EQ(std::vector<float>(ps[1].value, ps[1].value + 4), (std::vector<float>{1, 2, 0, 0}));
    EXPECT_EQ(std::vector<float>(ps[2].value, ps[2].value + 4), (std::vector<float>{0, 0, 0, 0}));
    // Other types keep (0, 0, 0, 1).
    EXPECT_EQ(ps[3].type, PT_MATRIX);
    // The word is accepted after the colon, yet it leaves the matrix without a semantic.
    EXPECT_EQ(ps[3].semantic, PS_NONE);
    EXPECT_FLOAT_EQ(ps[3].value[3], 1.0f);
    EXPECT_EQ(ps[4].type, PT_TEXTURE);
    EXPECT_EQ(ps[4].arraySize, 3);
    ASSERT_EQ(ps[4].annotations.size(), 2u);
    EXPECT_STREQ(ps[4].annotations[0].name, "UIName");
    EXPECT_EQ(ps[4].annotations[0].type, PT_STRING);
    EXPECT_STREQ(ps[4].annotations[0].text, "Colour");
    EXPECT_EQ(ps[4].annotations[1].type, PT_BOOL);
    EXPECT_TRUE(ps[4].annotations[1].flag);
    EXPECT_TRUE(ps[5].annotations.empty()); // annotations attach to one parameter only
    EXPECT_EQ(ps[5].type, PT_STRING);
    EXPECT_EQ(ps[5].semantic, PS_AMBIENT);
    EXPECT_EQ(ps[6].semantic, PS_NONE); // semantic words are compared with case
    EXPECT_EQ(ps[7].kind, 4);           // Timer, whatever the expression
    EXPECT_FLOAT_EQ(ps[7].value[0], 2.0f);
    // FSin alone would give kind 6, as it does for wave below; the Time semantic wins over the
    // expression.
    EXPECT_EQ(ps[8].kind, 5); // Time
    EXPECT_EQ(ps[9].kind, 6);
    EXPECT_FLOAT_EQ(ps[9].value[0], 2.0f);
    EXPECT_EQ(ps[10].kind, 1);
    // The reference is kept as a position in the parameter list: v was declared second, so its
    // index is 1, and f below has index 0.
    EXPECT_EQ(ps[10].refIndex, 1);
    EXPECT_EQ(ps[11].kind, 2);
    EXPECT_EQ(ps[11].refIndex, 0);
    EXPECT_EQ(ps[12].kind, 2); // "-" reads as "+"
    EXPECT_EQ(ps[13].kind, 1);
    EXPECT_EQ(ps[13].refIndex, 0); // no such parameter
    EXPECT_EQ(ps[14].kind, 7);
    EXPECT_FLOAT_EQ(ps[14].value[0], 1.0f);
}

TEST(ShaderParser, TechniquesAndPassesComeInFileOrder) {
    Parse p("TECHNIQUE first < BOOL hot = false; > { PASS pa { STREAMMAP 0 { float3 POSITION } VP FIXED FP "
            "FIXED }"
            " PASS pb < STRING k = \"v\"; > { STREAMMAP 0 { float3 POSITION } VP FIXED FP FIXED } }\n"
            "TECHNIQUE second { PASS pc { STREAMMAP 0 { float3 POSITION } VP FIXED FP FIXED }"
            " PASS pd { STREAMMAP 0 { float3 POSITION } VP FIXED FP FIXED } }");
    ASSERT_TRUE(p.ok) << p.message();
    // Two techniques with two passes each, so that a list built in reverse at either level would
    // show up in the names below.
    ASSERT_EQ(p.def.techniques.size(), 2u);
    EXPECT_EQ(p.def.techniques[0].name, "first");
    ASSERT_EQ(p.def.techniques[0].annotations.size(), 1u);
    EXPECT_STREQ(p.def.techniques[0].annotations[0].name, "hot");
    EXPECT_EQ(p.def.techniques[1].name, "second");
    EXPECT_EQ(p.pass(0, 0).name, "pa");
    EXPECT_EQ(p.pass(0, 1).name, "pb");
    EXPECT_EQ(p.pass(0, 1).annotations.size(), 1u);
    EXPECT_EQ(p.pass(1, 0).name, "pc");
    EXPECT_EQ(p.pass(1, 1).name, "pd");
}

TEST(ShaderParser, RenderStatesSetValuesAndIdsInOrder) {
    Parse p(techniqueWith(
        passWith("POINTSIZE 2 LINEWIDTH 3 LIGHTING true SHADEMODE Flat SPECULARENABLE true "
                 "NORMALIZENORMALS true COLORMATERIAL false LOCALVIEWER true CULLING true "
                 "CULLFACE cw FILLMODE Wireframe ALPHATEST true GEqual 0.5 BLEND true "
                 "BLENDFUNC SrcAlpha OneMinusSrcAlpha STENCIL true STENCILOP Keep replace Invert "
                 "STENCILFUNC Equal 3 255 STENCILMASK true FOG false "
                 "COLORMASK true false true false Z false ZWRITE false ZFUNC Less")));
    ASSERT_TRUE(p.ok) << p.message();
    const RenderState& rs = p.pass().renderState;
    std::vector<int> ids(rs.ids, rs.ids + rs.count);
    // Ids are added in the order the statements are written. ALPHATEST with a function adds two of
    // them, 25 and 26, so the 23 statements give 24 ids.
    EXPECT_EQ(ids, (std::vector<int>{1,  3,  7,  10, 13, 9,  14, 12, 18, 19, 16, 25,
                                     26, 31, 32, 27, 29, 28, 30, 20, 34, 22, 24, 23}));
    EXPECT_FLOAT_EQ(rs.pointSizeValue, 2.0f);
    EXPECT_FLOAT_EQ(rs.lineWidthValue, 3.0f);
    EXPECT_TRUE(rs.lightingValue);
    EXPECT_EQ(rs.shadeModeValue, 5);
    EXPECT_EQ(rs.cullFaceValue, 9);
    EXPECT_EQ(rs.fillModeValue, 7);
    EXPECT_TRUE(rs.alphaTestValue);
    EXPECT_EQ(rs.alphaFuncValue, 17);
    EXPECT_FLOAT_EQ(rs.alphaReference, 0.5f);
    EXPECT_EQ(rs.blendSource, 24);
    EXPECT_EQ(rs.blendDestination, 25);
    EXPECT_EQ(std::vector<int>(rs.stencilOps, rs.stencilOps + 3), (std::vector<int>{29, 30, 33}));
    EXPECT_EQ(rs.stencilFuncValue, 14);
    EXPECT_EQ(rs.stencilReference, 3);
    EXPECT_EQ(rs.stencilFuncMask, 255);
    // STENCILMASK is written with true or false, not a number, and true is stored as 1.
    EXPECT_EQ(rs.stencilWriteMask, 1);
    EXPECT_TRUE(rs.colorMaskValue[0]);
    EXPECT_FALSE(rs.colorMaskValue[1]);
    EXPECT_FALSE(rs.depthTestValue);
    EXPECT_FALSE(rs.depthMaskValue);
    EXPECT_EQ(rs.depthFuncValue, 12);
}

TEST(ShaderParser, UnknownStateWordsFailQuietlyOrStoreMinusOne) {
    for (const char* bad : {"SHADEMODE Wobbly", "CULLFACE Both", "FILLMODE Dots"}) {
        Parse p(techniqueWith(passWith(bad)));
        EXPECT_FALSE(p.ok) << bad;
        // No box appears here, unlike for a syntax error, so the return value is the only sign
        // that the word was refused.
        EXPECT_TRUE(p.boxes.shown().empty()) << bad;
    }
    Parse p(techniqueWith(passWith("ZFUNC Sometimes BLENDFUNC One Many STENCILOP Keep Keep Explode")));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.pass().renderState.depthFuncValue, -1);
    // Only the second word, Many, is unknown. It costs that one field its value, and the parse
    // still succeeds.
    EXPECT_EQ(p.pass().renderState.blendDestination, -1);
    EXPECT_EQ(p.pass().renderState.stencilOps[2], -1);
}

TEST(ShaderParser, StreamMapsCollectElements) {
    Parse p(
        "TECHNIQUE t { PASS p { STREAMMAP 7 { float3 POSITION float3 NORMAL float4 COLOR0 float2 TEXCOORD1 }"
        " STREAMMAP 1 { float1 ATTR6 float2 TEXCOORD9 } VP FIXED FP FIXED } }");
    ASSERT_TRUE(p.ok) << p.message();
    const PassDef& pass = p.pass();
    ASSERT_EQ(pass.streamMapCount, 2);
    // The number after STREAMMAP does not choose the slot: map 7 is written first and so lands at
    // index 0.
    const StreamMapDef& m = pass.streamMaps[0];
    ASSERT_EQ(m.elementCount, 4);
    // The register follows from the semantic word and the component count from the type. NORMAL
    // gives 2, COLOR0 gives 3, TEXCOORD1 gives 9 and ATTR6 gives 6, while float3 gives three
    // components.
    EXPECT_EQ(m.elements[1].reg, 2);
    EXPECT_EQ(m.elements[1].components, 3);
    EXPECT_EQ(m.elements[1].reserved, 0);
    EXPECT_EQ(m.elements[2].reg, 3);
    EXPECT_EQ(m.elements[3].reg, 9);
    EXPECT_EQ(m.elements[4].reg, -1); // fresh
    EXPECT_EQ(m.elements[4].components, 1);
    EXPECT_EQ(pass.streamMaps[1].elements[0].reg, 6);
    EXPECT_EQ(pass.streamMaps[1].elements[1].reg, -1); // TEXCOORD9 has no register
    // The type must be written in lower case.
    Parse caps(techniqueWith("PASS p { STREAMMAP 0 { FLOAT3 POSITION } VP FIXED FP FIXED }"));
    // The scanner matches keywords without regard to case, so FLOAT3 gets past the grammar and is
    // refused afterwards, without a syntax message.
    EXPECT_FALSE(caps.ok);
    EXPECT_TRUE(caps.boxes.shown().empty());
}

TEST(ShaderParser, ProgramsRecordLanguageEntryParametersAndIds) {
    Parse p("TECHNIQUE tech { PASS one { STREAMMAP 0 { float3 POSITION }"
            " VP COMPILE glsl gl110 vmain ( world, tint ) < STRING note = \"n\"; > { \"void main() {}\" }"
            " FP COMPILE FILE glsl gl110 fmain () { \"prog.frag\" } } }"
            "TECHNIQUE old { PASS two { STREAMMAP 0 { float3 POSITION }"
            " VP ASM { \"a b\" \"!!ARBvp1.0\" } FP ASM FILE { \"p\" \"f.asm\" } } }");
    ASSERT_TRUE(p.ok) << p.message();
    const ProgramDef& vp = p.pass().vertexProgram;
    EXPECT_EQ(vp.kind, ProgramDef::VERTEX);
    EXPECT_EQ(vp.language, "glsl");
    EXPECT_EQ(vp.profile, "gl110");
    // Each name is followed by a blank, the last one too. The ASM form below instead keeps its
    // quoted text as written, without a blank at the end.
    EXPECT_EQ(vp.paramList, "world tint ");
    EXPECT_EQ(vp.source, "void main() {}");
    EXPECT_FALSE(vp.fromFile);
    // For source written in place the id is put together from the file name, technique, pass,
    // program suffix and entry, so programs in different passes get different ids.
    EXPECT_EQ(vp.id, "s.shader_tech_one_vp::vmain");
    ASSERT_EQ(vp.annotations.size(), 1u);
    const ProgramDef& fp = p.pass().fragmentProgram;
    EXPECT_EQ(fp.kind, ProgramDef::FRAGMENT);
    EXPECT_TRUE(fp.fromFile);
    EXPECT_EQ(fp.paramList, "");
    // For a program read from a file the id is only that file and the entry. Passes that name the
    // same file and entry therefore get the same id.
    EXPECT_EQ(fp.id, "prog.frag::fmain");
    const ProgramDef& asmv = p.pass(1).vertexProgram;
    EXPECT_EQ(asmv.language, "asm");
    EXPECT_EQ(asmv.profile, "");
    EXPECT_EQ(asmv.paramList, "a b");
    EXPECT_EQ(asmv.source, "!!ARBvp1.0");
    // ASM has no entry name in the text, so main takes its place in the id.
    EXPECT_EQ(asmv.id, "s.shader_old_two_vp::main");
    EXPECT_EQ(p.pass(1).fragmentProgram.id, "f.asm::main");
}

TEST(ShaderParser, TexturesTakeUnitParameterFilterWrapAndNumbers) {
    Parse p(
        "TEXTURE diffuseMap TEXTURE bump\n" +
        techniqueWith(passWith("", "SETTEXTURE 0 diffuseMap ccr nearest TEXCOORDINDEX(1) LODBIAS(-0.5) "
                                   "ANISOTROPY(4) SETTEXTURE 2 bump cecece bilinear SETTEXTURE 1 bump crcr "
                                   "SETTEXTURE 3 ghost")));
    ASSERT_TRUE(p.ok) << p.message();
    const PassDef& pass = p.pass();
    ASSERT_EQ(pass.textureCount, 4);
    const TextureDef& t0 = pass.textures[0];
    EXPECT_EQ(t0.parameterName, "diffuseMap");
    EXPECT_EQ(t0.unit, 0);
    EXPECT_EQ(t0.filter, 32);
    EXPECT_EQ(t0.coordIndex, 1);
    EXPECT_FLOAT_EQ(t0.lodBias, -0.5f);
    EXPECT_FLOAT_EQ(t0.anisotropy, 4.0f);
    // The wrap word is read from the left: c gives 48 and r gives 49, so ccr sets S, T and R to
    // 48, 48 and 49. Q, for which no letter is written, is 48.
    EXPECT_EQ(std::vector<int>({t0.wrapS, t0.wrapT, t0.wrapR, t0.wrapQ}), (std::vector<int>{48, 48, 49, 48}));
    const TextureDef& t1 = pass.textures[1];
    // Textures are stored in the order they are written, not by unit: the second statement names
    // unit 2 and sits at index 1.
    EXPECT_EQ(t1.unit, 2);
    EXPECT_EQ(t1.filter, 34);
    // Here each pair ce stands for one direction and gives 50, so six letters fill the three.
    EXPECT_EQ(std::vector<int>({t1.wrapS, t1.wrapT, t1.wrapR}), (std::vector<int>{50, 50, 50}));
    const TextureDef& t2 = pass.textures[2];
    EXPECT_EQ(t2.filter, 35); // default
    EXPECT_EQ(t2.coordIndex, -1);
    // Taken letter by letter, crcr would start 48, 49, 48; the word ends with 48 in all three
    // places instead.
    EXPECT_EQ(std::vector<int>({t2.wrapS, t2.wrapT, t2.wrapR}), (std::vector<int>{48, 48, 48}));
    // An undeclared parameter is reported and the texture kept.
    EXPECT_EQ(pass.textures[3].parameterName, "ghost");
    // The parse has already succeeded at this point, so a box does not mean failure. Its caption
    // is also different from the one used for syntax errors.
    ASSERT_EQ(p.boxes.shown().size(), 1u);
    EXPECT_EQ(p.boxes.shown()[0].text, "Undeclared parameter : ghost\n");
    EXPECT_EQ(p.boxes.shown()[0].caption, "Error");
}

TEST(ShaderParser, TextureEnvironmentsBuildCombiners) {
    Parse p("VECTOR tint\n" +
            techniqueWith(
                passWith("", "SETTEXENV 0 RGB(modulate, tex0, diffuse) "
                             "SETTEXENV 1 COLOR(0.5, 0.25, 1, 0) RGB(interp, INVERT(tex1.A), previous.RGB, "
                             "const) 2X A(replace, invert(tex1)) 4x "
                             "SETTEXENV 2 COLOR(tint) A(add, Tex2.a) "
                             "SETTEXENV 1 COLOR(missing)")));
    ASSERT_TRUE(p.ok) << p.message();
    const PassDef& pass = p.pass();
    // The records are indexed by unit, but the count goes up with each statement. Units 0, 1, 2
    // and 1 again make four statements for three records, so the count is not the number of units
    // in use.
    EXPECT_EQ(pass.texEnvCount, 4); // the second unit-1 statement replaces the record and still counts
    const TexEnvState& e0 = pass.texEnv[0];
    EXPECT_EQ(e0.unit, 0);
    EXPECT_EQ(std::vector<float>(e0.constColor, e0.constColor + 4), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(e0.rgb.operation, 2);
    EXPECT_EQ(e0.rgb.source0, 22);
    EXPECT_EQ(e0.rgb.operand0, 48);
    EXPECT_EQ(e0.rgb.source1, 20);
    EXPECT_EQ(e0.rgb.source2, 16); // missing argument
    EXPECT_EQ(e0.rgb.operand2, 48);
    // A combiner written without 2X or 4X has scale 1, while one that is not written at all has
    // scale 0.
    EXPECT_FLOAT_EQ(e0.rgb.scale, 1.0f);
    EXPECT_EQ(e0.alpha.operation, 0); // absent combiner: all zero
    EXPECT_EQ(e0.alpha.source0, 0);
    EXPECT_FLOAT_EQ(e0.alpha.scale, 0.0f);
    EXPECT_EQ(e0.constColorParam, -1);

    const TexEnvState& e2 = pass.texEnv[2];
    // COLOR with a name stores the position of the parameter, and tint is the first one declared.
    // The value -1 means that no parameter is tied to the colour.
    EXPECT_EQ(e2.constColorParam, 0);
    EXPECT_EQ(e2.alpha.operation, 3);
    EXPECT_EQ(e2.alpha.source0, 24);
    EXPECT_EQ(e2.alpha.operand0, 50);
    EXPECT_EQ(e2.alpha.source1, 16);
    EXPECT_EQ(e2.alpha.operand1, 50); // missing alpha arguments read alpha

    const TexEnvState& e1 = pass.texEnv[1];
    // The later unit-1 statement names a parameter that does not exist, which gives -1. It also
    // starts the record afresh, so the interp combiner written earlier for this unit is gone.
    EXPECT_EQ(e1.constColorParam, -1);
    EXPECT_EQ(e1.rgb.operation, 0);

    // The first unit-1 statement is parsed again on its own, since in the text above the later one
    // has replaced its record before it can be checked.
    Parse q(techniqueWith(passWith("", "SETTEXENV 1 COLOR(0.5, 0.25, 1, 0) RGB(interp, INVERT(tex1.A), "
                                       "previous.RGB, const) 2X A(replace, invert(tex1)) 4x")));
    ASSERT_TRUE(q.ok) << q.message();
    const TexEnvState& e = q.pass().texEnv[1];
    EXPECT_EQ(std::vector<float>(e.constColor, e.constColor + 4), (std::vector<float>{0.5f, 0.25f, 1, 0}));
    EXPECT_EQ(e.rgb.operation, 5);
    EXPECT_EQ(e.rgb.source0, 23);
    // The operand codes combine two choices: 48 is colour, 49 inverted colour, 50 alpha and 51
    // inverted alpha. INVERT around tex1.A therefore gives 51.
    EXPECT_EQ(e.rgb.operand0, 51);
    EXPECT_EQ(e.rgb.source1, 19);
    EXPECT_EQ(e.rgb.operand1, 48);
    EXPECT_EQ(e.rgb.source2, 18);
    // A scale belongs to the combiner just before it: 2X to RGB here, 4x to A below.
    EXPECT_FLOAT_EQ(e.rgb.scale, 2.0f);
    EXPECT_EQ(e.alpha.operation, 1);
    // Without a .A suffix the inverted argument is 49 even in an alpha combiner, not 51.
    EXPECT_EQ(e.alpha.operand0, 49);
    EXPECT_FLOAT_EQ(e.alpha.scale, 4.0f);
}

TEST(ShaderParser, TexGenAndTexMatrixStatements) {
    Parse p("FLOAT spin VECTOR offset\n" +
            techniqueWith(passWith("", "SETTEXGEN 1 sphere_map SPHERE_MAP none Normal_Map "
                                       "SETTEXMATRIX 2 TRANSLATE(0.5, 0.25) ROTATE(1.5) SCALE(2, 3) "
                                       "STRETCH(sin, 1, 2, 3, 4) "
                                       "SETTEXMATRIX 0 TRANSLATE(offset) ROTATE(spin) SCALE(nobody)")));
    ASSERT_TRUE(p.ok) << p.message();
    const PassDef& pass = p.pass();
    ASSERT_EQ(pass.texGens.size(), 1u);
    // The four words after the unit fill mode[0] to mode[3]. Both spellings of sphere_map give 3,
    // so case does not matter here.
    EXPECT_EQ(pass.texGens[0].unit, 1);
    EXPECT_EQ(std::vector<int>(pass.texGens[0].mode, pass.texGens[0].mode + 4),
              (std::vector<int>{3, 3, 0, 5}));
    ASSERT_EQ(pass.texMatrices.size(), 2u);
    // Matrices too are kept in written order: unit 2 comes first and unit 0 second.
    const TexMatTransform& m = pass.texMatrices[0];
    EXPECT_EQ(m.unit, 2);
    EXPECT_FLOAT_EQ(m.translate[0], 0.5f);
    EXPECT_FLOAT_EQ(m.translate[1], 0.25f);
    // The single ROTATE number is read back at index 1, not at index 0.
    EXPECT_FLOAT_EQ(m.rotation[1], 1.5f);
    EXPECT_FLOAT_EQ(m.scale[0], 2.0f);
    EXPECT_FLOAT_EQ(m.scale[1], 3.0f);
    // SCALE was given two numbers, and the third factor stays at 1 so that it changes nothing.
    EXPECT_FLOAT_EQ(m.scale[2], 1.0f);
    EXPECT_EQ(m.translateParam, -1);
    const TexMatTransform& n = pass.texMatrices[1];
    // spin is parameter 0 and offset is parameter 1. The undeclared nobody gives -1, the same as a
    // transform written with plain numbers.
    EXPECT_EQ(n.translateParam, 1);
    EXPECT_EQ(n.rotateParam, 0);
    EXPECT_EQ(n.scaleParam, -1);
}

TEST(ShaderParser, APassStartsFreshButKeepsStreamAndEnvironmentRecords) {
    Parse p("TECHNIQUE t { " + passWith("LIGHTING true", "SETTEXENV 3 RGB(add, tex0)") +
            " PASS q { STREAMMAP 0 { float2 NORMAL } VP FIXED FP FIXED } }");
    ASSERT_TRUE(p.ok) << p.message();
    const PassDef& second = p.pass(0, 1);
    EXPECT_EQ(second.renderState.count, 0);
    EXPECT_EQ(second.texEnvCount, 0);
    // This is left over from pass p, where add was stored as operation 3. Since texEnvCount is 0
    // here, a reader has to go by the count and not by what a record contains.
    EXPECT_EQ(second.texEnv[3].rgb.operation, 3);
    EXPECT_EQ(second.streamMapCount, 1);
    // The first element is written over by this pass's own NORMAL, which gives register 2.
    EXPECT_EQ(second.streamMaps[0].elements[0].reg, 2);
}

TEST(ShaderParser, SyntaxErrorsShowTheMessageWithTheLine) {
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"FLOAT", "parse error, unexpected $, expecting INDENTIFIER, but found  in line 1"},
        {"FLOAT x = 3",
         "parse error, unexpected NUMBER, expecting LB or INDENTIFIER or PARAM_FUNC_TYPE, but found 3 "
         "in line 1"},
        {"VECTOR v = {1 2}", "parse error, unexpected NUMBER, expecting RB or COMMA, but found 2 in line 1"},
        {"VECTOR v = w / {1}", "parse error, unexpected LB, expecting ADD or MUL, but found { in line 1"},
        {"\n\nPASS", "parse error, unexpected PASS, but found PASS in line 3"},
        {"TECHNIQUE t { }", "parse error, unexpected RB, expecting PASS, but found } in line 1"},
        {"TECHNIQUE t PASS", "parse error, unexpected PASS, expecting LB or LT, but found PASS in line 1"},
        {"FLOAT f < >", "parse error, unexpected GT, expecting BOOL or SP_STRING, but found > in line 1"},
        {"TECHNIQUE t { PASS p { VP FIXED FP FIXED } }",
         "parse error, unexpected VP, but found VP in line 1"},
        {"TECHNIQUE t { PASS p { STREAMMAP 0 { float3 POSITION } FP FIXED } }",
         "parse error, unexpected FP, expecting STREAM_MAP or VP, but found FP in line 1"},
        {"TECHNIQUE t { PASS p { STREAMMAP 0 { float3 POSITION } LIGHTING true VP FIXED FP FIXED } }",
         "parse error, unexpected LIGHTING, expecting STREAM_MAP or VP, but found LIGHTING in line 1"},
        {"TECHNIQUE t { PASS p { STREAMMAP 0 { float3 POSITION } VP FIXED } }",
         "parse error, unexpected RB, expecting FP, but found } in line 1"},
        {"TECHNIQUE t { PASS p { STREAMMAP 0 { float3 POSITION } VP COMPILE \"x\" } }",
         "parse error, unexpected TEXT, expecting INDENTIFIER or PROG_FILE, but found \"x\" in line 1"},
        {"TECHNIQUE t { PASS p { STREAMMAP 0 { } } }",
         "parse error, unexpected RB, expecting STREAM_MAP_TYPE, but found } in line 1"},
        {"TECHNIQUE t { PASS p {\nSTREAMMAP 0 { float3 POSITION }\nVP FIXED FP FIXED\nSETTEXENV 0 RGB(add "
         "tex0) } }",
         "parse error, unexpected TEXENV_ARG, expecting COMMA, but found tex0 in line 4"},
        {"TECHNIQUE t { PASS p { STREAMMAP 0 { float3 POSITION } VP FIXED FP FIXED SETTEXENV 0 RGB(add, "
         "INVERT tex0) } }",
         "parse error, unexpected TEXENV_ARG, expecting LP, but found tex0 in line 1"},
        {"TECHNIQUE t { PASS p { STREAMMAP 0 { float3 POSITION } VP FIXED FP FIXED LIGHTING true } }",
         "parse error, unexpected LIGHTING, but found LIGHTING in line 1"},
        {"TECHNIQUE t { PASS p { LIGHTING 1 } }",
         "parse error, unexpected NUMBER, expecting BOOL_VALUE, but found 1 in line 1"},
    };
    for (const Case& c : cases) {
        Parse p(c.text);
        EXPECT_FALSE(p.ok) << c.text;
        // Exactly one box: the parser stops at the first error and does not try to go on from
        // there.
        ASSERT_EQ(p.boxes.shown().size(), 1u) << c.text;
        EXPECT_EQ(p.boxes.shown()[0].text, std::string("Shader Parser : ") + c.message + "\n") << c.text;
        EXPECT_EQ(p.boxes.shown()[0].caption, "ShaderParser Error");
    }
}

TEST(ShaderParser, AFailedParseLeavesTheDefinitionAlone) {
    MessageCapture boxes;
    ShaderDef def;
    def.name = "kept";
    // The single technique marks the old content, so both a cleared and an overwritten definition
    // would be noticed.
    def.techniques.resize(1);
    EXPECT_FALSE(ShaderParser().parse("FLOAT a TECHNIQUE t { }", "x", def));
    EXPECT_EQ(def.name, "kept");
    EXPECT_EQ(def.techniques.size(), 1u);
    // FLOAT a is valid and is read before the error, so results written straight into the caller's
    // definition would leave a parameter here.
    EXPECT_TRUE(def.parameters.empty());
}

// The tables of a pass are fixed; what does not fit is refused with a message
// instead of being written past them.
TEST(ShaderParser, WhatExceedsAPassTableIsRefused) {
    // The counts are one more than a pass takes: nine stream maps, seventeen elements or textures,
    // thirty-three render states.
    std::string maps, elements, textures, states;
    for (int i = 0; i < 9; ++i)
        maps += "STREAMMAP 0 { float3 POSITION } ";
    for (int i = 0; i < 17; ++i)
        elements += "float1 ATTR1 ";
    for (int i = 0; i < 17; ++i)
        textures += "SETTEXTURE 0 t ";
    // One state with its blank is nine characters, so cutting this string at 31 * 9 leaves 31
    // states. ALPHATEST with a function then needs two places in a table of 32 where only one is
    // left.
    for (int i = 0; i < 33; ++i)
        states += "FOG true ";
    // 64 names of 7 characters, each with its blank: the 64th passes 511.
    std::string longParams;
    // The filler keeps each name at seven characters, n0xxxxx as well as n10xxxx. With a blank
    // after each, 63 names take 504 characters and the 64th brings the list to 512.
    for (int i = 0; i < 64; ++i)
        longParams += std::string(i ? ", " : "") + "n" + std::to_string(i) + (i < 10 ? "xxxxx" : "xxxx");
    std::string constants = "{0";
    for (int i = 0; i < 68; ++i)
        constants += ", 1";
    constants += "}";
    struct Case {
        std::string text;
        std::string message;
    };
    // The text found shows when a limit is noticed: the ninth stream map is refused at its closing
    // brace, but the seventeenth element already at its type word. For lengths, the cases use the
    // first size refused for parameter and annotation names and annotation texts: 64, 32 and 256
    // characters.
    const Case cases[] = {
        {"TECHNIQUE t { PASS p { " + maps + "VP FIXED FP FIXED } }",
         "too many stream maps, but found } in line 1"},
        {"TECHNIQUE t { PASS p { STREAMMAP 0 { " + elements + "} VP FIXED FP FIXED } }",
         "too many stream elements, but found float1 in line 1"},
        {"TEXTURE t " + techniqueWith(passWith("", textures)),
         "too many textures, but found SETTEXTURE in line 1"},
        {techniqueWith(passWith(states)), "too many render states, but found FOG in line 1"},
        {techniqueWith(passWith(states.substr(0, 31 * 9) + "ALPHATEST true Less 1")),
         "too many render states, but found ALPHATEST in line 1"},
        {"VECTOR v = " + constants, "too many constants, but found 1 in line 1"},
        {techniqueWith(passWith("", "SETTEXENV 16 RGB(add, tex0)")),
         "texture unit out of range, but found 16 in line 1"},
        {techniqueWith(passWith("", "SETTEXENV -1")), "texture unit out of range, but found -1 in line 1"},
        {"FLOAT " + std::string(64, 'n'),
         "parameter name too long, but found " + std::string(64, 'n') + " in line 1"},
        {techniqueWith(passWith("", "", "VP COMPILE glsl p main (" + longParams + ") { \"\" } FP FIXED")),
         "program parameter list too long, but found n63xxxx in line 1"},
        {"FLOAT f < BOOL " + std::string(32, 'a') + " = true; >",
         "annotation name too long, but found " + std::string(32, 'a') + " in line 1"},
        {"FLOAT f < STRING an = \"" + std::string(256, 'x') + "\"; >",
         "annotation text too long, but found \"" + std::string(256, 'x') + "\" in line 1"},
    };
    for (const Case& c : cases) {
        Parse p(c.text);
        EXPECT_FALSE(p.ok) << c.message;
        ASSERT_EQ(p.boxes.shown().size(), 1u) << c.message;
        EXPECT_EQ(p.boxes.shown()[0].text, "Shader Parser : " + c.message + "\n");
    }
    // The largest of each still fits.
    std::string seven, sixteen, full;
    for (int i = 0; i < 7; ++i)
        seven += "STREAMMAP 0 { float3 POSITION } ";
    for (int i = 0; i < 16; ++i)
        sixteen += "float1 ATTR1 ";
    for (int i = 0; i < 32; ++i)
        full += "FOG true ";
    // Seven plain maps and one with sixteen elements fill the map table and one element table,
    // together with all 32 render states, in a single pass.
    Parse fits("TECHNIQUE t { PASS p { " + full + seven + "STREAMMAP 0 { " + sixteen +
               "} VP FIXED FP FIXED } }");
    ASSERT_TRUE(fits.ok) << fits.message();
    EXPECT_EQ(fits.pass().streamMapCount, 8);
    EXPECT_EQ(fits.pass().streamMaps[7].elementCount, 16);
    EXPECT_EQ(fits.pass().renderState.count, 32);
}

TEST(ShaderParser, LongFilesAndLongProgramsParse) {
    // Thousands of statements and a program text far above 16 KB.
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "FLOAT p" + std::to_string(i) + " = {" + std::to_string(i) + "}\n";
    std::string source(40000, ' ');
    text += techniqueWith(passWith("", "", "VP COMPILE glsl p main() { \"" + source + "\" } FP FIXED"));
    Parse p(text);
    ASSERT_TRUE(p.ok) << p.message();
    EXPECT_EQ(p.def.parameters.size(), 5000u);
    // The value of a parameter equals its position, so the last one shows that none was lost or
    // shifted on the way.
    EXPECT_FLOAT_EQ(p.def.parameters[4999].value[0], 4999.0f);
    EXPECT_EQ(p.pass().vertexProgram.source.size(), source.size());
}

TEST(ShaderParser, RunawayListsStopWithAStackOverflow) {
    std::string text;
    text.reserve(ShaderParser::MAX_LIST * 10);
    // The loop runs one time more than the bound, with one statement on each line. The overflow is
    // thus reported at p in line MAX_LIST + 1, which ties the message to the exact limit.
    for (int i = 0; i <= ShaderParser::MAX_LIST; ++i)
        text += "FLOAT p\n";
    Parse p(text);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.message(), "Shader Parser : parser stack overflow, but found p in line " +
                               std::to_string(ShaderParser::MAX_LIST + 1) + "\n");
}

TEST(ShaderParser, ATokenBeyondTheScannerBoundFailsTheParse) {
    // One character more than the bound even before the quotes are counted, so the scanner gives
    // up inside the token.
    const std::string big = "\"" + std::string(ShaderScanner::MAX_TOKEN + 1, 'x') + "\"";
    // The first text has the long token where a string is expected, the second where none may
    // stand. After an overflow the scanner answers with the end of the text, and FLOAT f followed
    // by the end is a complete parameter. The parser has to ask whether the scanner failed, or the
    // second text would pass as valid.
    for (const std::string& text : {"STRING s < STRING t = " + big + "; >", "FLOAT f " + big}) {
        Parse p(text);
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.message(),
                  "Shader Parser : input buffer overflow, can't enlarge buffer because scanner uses "
                  "REJECT, but found  in line 1\n");
    }
}
