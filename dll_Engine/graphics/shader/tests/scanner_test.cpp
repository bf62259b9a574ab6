/*
 * Checks how ShaderScanner cuts shader text into ShaderTokens, each with a kind, its text, a line
 * and, where it applies, a number or a flag. The scanner keeps its position, line count and
 * failure state between calls, so next() must be called in order until it returns TK_END. Tests of
 * single words or token sequences use the helpers first and kinds; those that look at lines or
 * failure drive a scanner directly.
 */
#include "graphics/shader/ShaderScanner.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// TK_END is left out of the list. It also comes back when the scanner gives up on an overlong
// token, so a short list alone does not prove that the whole text was read.
std::vector<int> kinds(const std::string& text) {
    ShaderScanner s(text);
    std::vector<int> out;
    for (ShaderToken t = s.next(); t.kind != TK_END; t = s.next())
        out.push_back(t.kind);
    return out;
}

ShaderToken first(const std::string& text) {
    ShaderScanner s(text);
    return s.next();
}

struct WordCase {
    const char* text;
    int kind;
};

} // namespace

// A keyword must match the whole word, so "techniques" is an ordinary identifier and not an error.
// Numbered names have their own limits: TEXCOORD9 and ATTR15 are registers, TEXCOORD10 and ATTR16
// are not.
TEST(ShaderScanner, WordsBecomeTheirTokensInAnyLetterCase) {
    const WordCase cases[] = {
        {"TECHNIQUE", TK_TECHNIQUE},
        {"technique", TK_TECHNIQUE},
        {"TechNique", TK_TECHNIQUE},
        {"techniques", TK_INDENTIFIER},
        {"PASS2", TK_INDENTIFIER},
        {"FLOAT", TK_FLOAT},
        {"float3", TK_STREAM_MAP_TYPE},
        {"FLOAT5", TK_INDENTIFIER},
        {"TEXTURE", TK_TEXTURE},
        {"Texture1Rotate", TK_SEMANTIC},
        {"TEXTURE1", TK_INDENTIFIER},
        {"MATVIEWPROJ0", TK_SEMANTIC},
        {"MATTEXTURE3", TK_SEMANTIC},
        {"MATTEXTURE12", TK_INDENTIFIER},
        {"MATVIEW", TK_INDENTIFIER},
        {"TEXCOORD7", TK_STREAM_MAP_REG},
        {"TEXCOORD9", TK_STREAM_MAP_REG},
        {"TEXCOORD10", TK_INDENTIFIER},
        {"ATTR15", TK_STREAM_MAP_REG},
        {"ATTR16", TK_INDENTIFIER},
        {"normal", TK_STREAM_MAP_REG},
        {"SAmbient", TK_SEMANTIC},
        {"Timer", TK_SEMANTIC},
        {"FSin", TK_PARAM_FUNC_TYPE},
        {"CULLFACE", TK_CULL_FACE},
        {"BlendFunc", TK_BLEND_FUNC},
        {"z", TK_Z},
        {"STREAMMAP", TK_STREAM_MAP},
        {"file", TK_PROG_FILE},
        {"source", TK_PROG_SOURCE},
        {"bilinear", TK_TEX_FILTER_TYPE},
        {"a", TK_TEXENV_ALPHA},
        {"Alpha", TK_TEXENV_ALPHA},
        {"add", TK_TEXENV_OP},
        {"dot3_rgba", TK_TEXENV_OP},
        {"replace", TK_REPLACE},
        {"tex3", TK_TEXENV_ARG},
        {"TEX3", TK_TEXENV_ARG},
        {"tex", TK_INDENTIFIER},
        {"previous", TK_TEXENV_ARG},
        {"sphere_map", TK_TEXGEN},
        {"none", TK_TEXGEN},
        {"sawtooth", TK_TEX_STRETCH_FUNC},
        {"program", TK_PROGRAM},
        {"ENDPROGRAM", TK_ENDPROGRAM},
        {"_x9", TK_INDENTIFIER},
        {"glsl", TK_INDENTIFIER},
        {"string", TK_SP_STRING},
    };
    for (const WordCase& c : cases)
        EXPECT_EQ(first(c.text).kind, c.kind) << c.text;
}

TEST(ShaderScanner, PunctuationNumbersAndScales) {
    // Both "+" and "-" yield TK_ADD, so the kind alone does not tell the sign.
    EXPECT_EQ(kinds("{}[]()<>=:;.,+*"),
              (std::vector<int>{TK_LB, TK_RB, TK_LBC, TK_RBC, TK_LP, TK_RP, TK_LT, TK_GT, TK_EQ, TK_COLON,
                                TK_SEMICOLON, TK_DOT, TK_COMMA, TK_ADD, TK_MUL}));
    // A minus before a digit belongs to the number; elsewhere it is ADD.
    EXPECT_EQ(kinds("a -1 - 2 -x"),
              (std::vector<int>{TK_TEXENV_ALPHA, TK_NUMBER, TK_ADD, TK_NUMBER, TK_ADD, TK_INDENTIFIER}));
    EXPECT_FLOAT_EQ(first("-2.5").number, -2.5f);
    // The dot belongs to the number even with no digit after it, and the token's text keeps that
    // spelling.
    EXPECT_FLOAT_EQ(first("3.").number, 3.0f);
    EXPECT_EQ(first("3.").text, "3.");
    // Unlike keywords, a scale needs no word end after it: "2Xy" splits into the scale 2X and the
    // identifier y.
    EXPECT_EQ(kinds("2X 4x 2 2Xy"), (std::vector<int>{TK_TEXENV_SCALE2X, TK_TEXENV_SCALE4X, TK_NUMBER,
                                                      TK_TEXENV_SCALE2X, TK_INDENTIFIER}));
    // "1.5.5": a number, a dot, a number.
    EXPECT_EQ(kinds("1.5.5"), (std::vector<int>{TK_NUMBER, TK_DOT, TK_NUMBER}));
}

// Any letter case gives TK_BOOL_VALUE, but the flag is set for exactly "true". A shader that says
// TRUE gets false, so comparing without regard to case here would change its meaning.
TEST(ShaderScanner, BoolValueIsTrueOnlyForLowercaseTrue) {
    EXPECT_EQ(first("true").kind, TK_BOOL_VALUE);
    EXPECT_TRUE(first("true").flag);
    EXPECT_EQ(first("True").kind, TK_BOOL_VALUE);
    EXPECT_FALSE(first("True").flag);
    EXPECT_FALSE(first("TRUE").flag);
    EXPECT_FALSE(first("false").flag);
}

TEST(ShaderScanner, TextKeepsItsQuotesAndSpansLines) {
    ShaderScanner s("\"a\nb // not a comment\" x");
    ShaderToken t = s.next();
    EXPECT_EQ(t.kind, TK_TEXT);
    // The quotes stay in the token's text, so whoever uses the content has to strip them. The line
    // is the one where the token ends, 2 here, not where it starts.
    EXPECT_EQ(t.text, "\"a\nb // not a comment\"");
    EXPECT_EQ(t.line, 2);
    EXPECT_EQ(s.next().kind, TK_INDENTIFIER);
}

TEST(ShaderScanner, CommentsAndStrayCharactersAreSkippedAndLinesCounted) {
    ShaderScanner s("// one\n/* two\nthree */ pass # $ @ \n\n  x \"unclosed");
    ShaderToken pass = s.next();
    EXPECT_EQ(pass.kind, TK_PASS);
    EXPECT_EQ(pass.line, 3);
    ShaderToken x = s.next();
    EXPECT_EQ(x.kind, TK_INDENTIFIER);
    EXPECT_EQ(x.line, 5);
    // The unclosed quote starts no token; what follows it still scans.
    ShaderToken u = s.next();
    EXPECT_EQ(u.kind, TK_INDENTIFIER);
    EXPECT_EQ(u.text, "unclosed");
    EXPECT_EQ(s.next().kind, TK_END);
    // Stray characters and an unclosed quote do not count as failure.
    EXPECT_FALSE(s.failed());
}

// After an overlong token the scan does not resume, even though an x follows. Callers see TK_END
// either way and must ask failed() to tell a stopped scan from a finished one.
TEST(ShaderScanner, TokensLongerThanTheBoundStopTheScan) {
    std::string big = "\"" + std::string(ShaderScanner::MAX_TOKEN + 10, 'a') + "\" x";
    ShaderScanner s(big);
    EXPECT_EQ(s.next().kind, TK_END);
    EXPECT_TRUE(s.failed());
    EXPECT_EQ(s.next().kind, TK_END);
    // Long program texts below the bound are fine (the old limit was 16 KB).
    std::string source = "\"" + std::string(100000, 'b') + "\"";
    ShaderScanner ok(source);
    EXPECT_EQ(ok.next().text.size(), source.size());
    EXPECT_FALSE(ok.failed());
}
