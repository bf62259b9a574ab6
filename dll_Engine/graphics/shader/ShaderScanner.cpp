/*
 * Splits preprocessed shader text into tokens, one for each call of next(). A call first passes
 * over blanks and comments, then takes the longest run that fits the character it stands on: a
 * quoted text, a number, a word or a single sign. Words are sorted into keywords and identifiers
 * by classifyShaderWord, which ignores letter case. The position, the line number and the overflow
 * flag carry over between calls, so tokens come strictly in order and cannot be put back.
 */
#include "graphics/shader/ShaderScanner.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Indexed by token kind, so the order must match the TK_ values. A name left out in the middle
// shifts the later ones, and one left out at the end leaves a null pointer.
const char* const TOKEN_NAMES[TK_COUNT] = {
    "$",
    "LB",
    "RB",
    "LBC",
    "RBC",
    "LP",
    "RP",
    "LT",
    "GT",
    "EQ",
    "COLON",
    "SEMICOLON",
    "DOT",
    "COMMA",
    "ADD",
    "MUL",
    "NUMBER",
    "BOOL_VALUE",
    "TEXT",
    "INDENTIFIER",
    "TECHNIQUE",
    "PASS",
    "MATRIX",
    "VECTOR",
    "TEXTURE",
    "BOOL",
    "FLOAT",
    "SP_STRING",
    "SEMANTIC",
    "PARAM_FUNC_TYPE",
    "POINTSIZE",
    "LINEWIDTH",
    "LIGHTING",
    "SHADEMODE",
    "SPECULARENABLE",
    "NORMALIZENORMALS",
    "COLORMATERIAL",
    "LOCALVIEWER",
    "CULLING",
    "CULL_FACE",
    "FILLMODE",
    "ALPHATEST",
    "BLEND",
    "BLEND_FUNC",
    "Z",
    "ZWRITE",
    "ZFUNC",
    "STENCIL",
    "STENCIL_OP",
    "STENCIL_FUNC",
    "STENCILMASK",
    "FOG",
    "COLORMASK",
    "STREAM_MAP",
    "STREAM_MAP_TYPE",
    "STREAM_MAP_REG",
    "VP",
    "FP",
    "FIXED",
    "ASM",
    "COMPILE",
    "PROG_FILE",
    "PROG_SOURCE",
    "SET_TEXTURE",
    "TEX_FILTER_TYPE",
    "TEX_COORDINDEX",
    "TEX_LODBIAS",
    "TEX_ANISOTROPY",
    "SET_TEXENV",
    "TEXENV_RGB",
    "TEXENV_ALPHA",
    "TEXENV_OP",
    "REPLACE",
    "TEXENV_COLOR",
    "TEXENV_INVERT",
    "TEXENV_SCALE2X",
    "TEXENV_SCALE4X",
    "TEXENV_ARG",
    "SET_TEXGEN",
    "TEXGEN",
    "SET_TEXMATRIX",
    "TEX_TRANSLATE",
    "TEX_ROTATE",
    "TEX_SCALE",
    "TEX_STRETCH",
    "TEX_STRETCH_FUNC",
    "PROGRAM",
    "ENDPROGRAM",
};

// The word must be written in upper case, because the scanned word is converted to upper case
// before the comparison. Several words may share a kind; the token's text then tells them apart.
struct Keyword {
    const char* word;
    int kind;
};

// Words that are keywords exactly as they stand (any letter case).
const Keyword KEYWORDS[] = {
    {"TECHNIQUE", TK_TECHNIQUE},
    {"PASS", TK_PASS},
    {"MATRIX", TK_MATRIX},
    {"VECTOR", TK_VECTOR},
    {"TEXTURE", TK_TEXTURE},
    {"BOOL", TK_BOOL},
    {"FLOAT", TK_FLOAT},
    {"STRING", TK_SP_STRING},
    {"TRUE", TK_BOOL_VALUE},
    {"FALSE", TK_BOOL_VALUE},
    {"SAMBIENT", TK_SEMANTIC},
    {"SDIFFUSE", TK_SEMANTIC},
    {"SSPECULAR", TK_SEMANTIC},
    {"SPOSITION", TK_SEMANTIC},
    {"SLIGHT", TK_SEMANTIC},
    {"TIMER", TK_SEMANTIC},
    {"TIME", TK_SEMANTIC},
    {"FSIN", TK_PARAM_FUNC_TYPE},
    {"FTRIANGLE", TK_PARAM_FUNC_TYPE},
    {"FSQUARE", TK_PARAM_FUNC_TYPE},
    {"FSAWTOOTH", TK_PARAM_FUNC_TYPE},
    {"FINVERSESAWTOOTH", TK_PARAM_FUNC_TYPE},
    {"POINTSIZE", TK_POINTSIZE},
    {"LINEWIDTH", TK_LINEWIDTH},
    {"LIGHTING", TK_LIGHTING},
    {"SHADEMODE", TK_SHADEMODE},
    {"SPECULARENABLE", TK_SPECULARENABLE},
    {"NORMALIZENORMALS", TK_NORMALIZENORMALS},
    {"COLORMATERIAL", TK_COLORMATERIAL},
    {"LOCALVIEWER", TK_LOCALVIEWER},
    {"CULLING", TK_CULLING},
    {"CULLFACE", TK_CULL_FACE},
    {"FILLMODE", TK_FILLMODE},
    {"ALPHATEST", TK_ALPHATEST},
    {"BLEND", TK_BLEND},
    {"BLENDFUNC", TK_BLEND_FUNC},
    {"Z", TK_Z},
    {"ZWRITE", TK_ZWRITE},
    {"ZFUNC", TK_ZFUNC},
    {"STENCIL", TK_STENCIL},
    {"STENCILOP", TK_STENCIL_OP},
    {"STENCILFUNC", TK_STENCIL_FUNC},
    {"STENCILMASK", TK_STENCILMASK},
    {"FOG", TK_FOG},
    {"COLORMASK", TK_COLORMASK},
    {"STREAMMAP", TK_STREAM_MAP},
    {"FLOAT1", TK_STREAM_MAP_TYPE},
    {"FLOAT2", TK_STREAM_MAP_TYPE},
    {"FLOAT3", TK_STREAM_MAP_TYPE},
    {"FLOAT4", TK_STREAM_MAP_TYPE},
    {"POSITION", TK_STREAM_MAP_REG},
    {"WEIGHT", TK_STREAM_MAP_REG},
    {"NORMAL", TK_STREAM_MAP_REG},
    {"COLOR0", TK_STREAM_MAP_REG},
    {"COLOR1", TK_STREAM_MAP_REG},
    {"FOGC", TK_STREAM_MAP_REG},
    {"TANGENT", TK_STREAM_MAP_REG},
    {"BINORMAL", TK_STREAM_MAP_REG},
    {"VP", TK_VP},
    {"FP", TK_FP},
    {"FIXED", TK_FIXED},
    {"ASM", TK_ASM},
    {"COMPILE", TK_COMPILE},
    {"FILE", TK_PROG_FILE},
    {"SOURCE", TK_PROG_SOURCE},
    {"SETTEXTURE", TK_SET_TEXTURE},
    {"NEAREST", TK_TEX_FILTER_TYPE},
    {"LINEAR", TK_TEX_FILTER_TYPE},
    {"BILINEAR", TK_TEX_FILTER_TYPE},
    {"TRILINEAR", TK_TEX_FILTER_TYPE},
    {"TEXCOORDINDEX", TK_TEX_COORDINDEX},
    {"LODBIAS", TK_TEX_LODBIAS},
    {"ANISOTROPY", TK_TEX_ANISOTROPY},
    {"SETTEXENV", TK_SET_TEXENV},
    {"RGB", TK_TEXENV_RGB},
    {"A", TK_TEXENV_ALPHA},
    {"ALPHA", TK_TEXENV_ALPHA},
    {"ADD", TK_TEXENV_OP},
    {"MODULATE", TK_TEXENV_OP},
    {"ADDSIGNED", TK_TEXENV_OP},
    {"INTERP", TK_TEXENV_OP},
    {"SUBTRACT", TK_TEXENV_OP},
    {"DOT3", TK_TEXENV_OP},
    {"DOT3_RGBA", TK_TEXENV_OP},
    {"REPLACE", TK_REPLACE},
    {"COLOR", TK_TEXENV_COLOR},
    {"INVERT", TK_TEXENV_INVERT},
    {"CONST", TK_TEXENV_ARG},
    {"DIFFUSE", TK_TEXENV_ARG},
    {"SPECULAR", TK_TEXENV_ARG},
    {"PREVIOUS", TK_TEXENV_ARG},
    {"SETTEXGEN", TK_SET_TEXGEN},
    {"NONE", TK_TEXGEN},
    {"OBJECT_LINEAR", TK_TEXGEN},
    {"EYE_LINEAR", TK_TEXGEN},
    {"SPHERE_MAP", TK_TEXGEN},
    {"REFLECTION_MAP", TK_TEXGEN},
    {"NORMAL_MAP", TK_TEXGEN},
    {"SETTEXMATRIX", TK_SET_TEXMATRIX},
    {"TRANSLATE", TK_TEX_TRANSLATE},
    {"ROTATE", TK_TEX_ROTATE},
    {"SCALE", TK_TEX_SCALE},
    {"STRETCH", TK_TEX_STRETCH},
    {"SIN", TK_TEX_STRETCH_FUNC},
    {"TRIANGLE", TK_TEX_STRETCH_FUNC},
    {"SQUARE", TK_TEX_STRETCH_FUNC},
    {"SAWTOOTH", TK_TEX_STRETCH_FUNC},
    {"PROGRAM", TK_PROGRAM},
    {"ENDPROGRAM", TK_ENDPROGRAM},
};

// Matrix semantics that take one digit after them ("MATVIEW0").
const char* const MATRIX_WORDS[] = {
    "MATMVIEW",    "MATMVIEWI",    "MATMVIEWT",     "MATMVIEWIT", "MATVIEW",  "MATVIEWI",
    "MATVIEWT",    "MATVIEWIT",    "MATPROJ",       "MATPROJI",   "MATPROJT", "MATPROJIT",
    "MATVIEWPROJ", "MATVIEWPROJI", "MATVIEWPROJIT", "MATTEXTURE",
};

// The cast keeps toupper defined for bytes above 127 where char is signed.
std::string upper(const std::string& s) {
    std::string u = s;
    for (char& c : u)
        c = (char)toupper((unsigned char)c);
    return u;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isWordChar(char c) {
    return isalnum((unsigned char)c) || c == '_';
}

// word is prefix followed by exactly one digit.
bool prefixAndDigit(const std::string& word, const char* prefix) {
    // "MATVIEW0" matches "MATVIEW" because its size is 7 + 1 and the last character is a digit.
    // "MATVIEWI0" has 9 characters and matches only the longer "MATVIEWI", so the order of the
    // prefixes does not matter. The size test also keeps word[n] in range.
    size_t n = strlen(prefix);
    return word.size() == n + 1 && word.compare(0, n, prefix) == 0 && isDigit(word[n]);
}

} // namespace

// Accepts any number, so a kind outside the table still gives printable text.
const char* shaderTokenName(int kind) {
    return kind >= 0 && kind < TK_COUNT ? TOKEN_NAMES[kind] : "$undefined";
}

// Tries the exact keywords first, then the patterns that contain a number, and falls back to an
// identifier. A name in a shader file that equals a keyword in any letter case, such as "color" or
// "z", therefore never comes out as an identifier.
int classifyShaderWord(const std::string& word) {
    std::string u = upper(word);
    for (const Keyword& k : KEYWORDS)
        if (u == k.word)
            return k.kind;
    for (const char* m : MATRIX_WORDS)
        if (prefixAndDigit(u, m))
            return TK_SEMANTIC;
    // Takes "TEXTURE", one digit and an operation, as in "TEXTURE0ROTATE". The size test makes
    // u[7] and the rest after it exist; "TEXTURE0" alone fails it and ends up as an identifier.
    if (u.size() > 8 && u.compare(0, 7, "TEXTURE") == 0 && isDigit(u[7])) {
        std::string rest = u.substr(8);
        if (rest == "TRANSLATE" || rest == "ROTATE" || rest == "SCALE" || rest == "STRETCH")
            return TK_SEMANTIC;
    }
    if (prefixAndDigit(u, "TEXCOORD"))
        return TK_STREAM_MAP_REG;
    // Only four-character words such as "TEX0" fit, so this cannot catch "TEXCOORD0" or
    // "TEXTURE0".
    if (prefixAndDigit(u, "TEX"))
        return TK_TEXENV_ARG;
    // Accepts "ATTR0" to "ATTR15" without leading zeros: "ATTR07" and "ATTR16" become identifiers.
    // The size test guarantees that n has one or two characters, so n[0] exists.
    if (u.size() >= 5 && u.size() <= 6 && u.compare(0, 4, "ATTR") == 0) {
        std::string n = u.substr(4);
        bool digits = isDigit(n[0]) && (n.size() == 1 || isDigit(n[1]));
        if (digits && atoi(n.c_str()) <= 15 && (n.size() == 1 || n[0] != '0'))
            return TK_STREAM_MAP_REG;
    }
    return TK_INDENTIFIER;
}

ShaderScanner::ShaderScanner(const std::string& t) : text(t) {}

// Adds the newlines from from up to but not including to. It is needed for spans that are jumped
// over in one step, such as block comments and quoted texts.
void ShaderScanner::count(size_t from, size_t to) {
    for (size_t i = from; i < to && i < text.size(); ++i)
        if (text[i] == '\n')
            ++lineNo;
}

// Stops at the start of a token or at the end of the text. A character that can start no token,
// such as "#" or "%", is passed over like a blank and causes no error.
void ShaderScanner::skipBlanksAndComments() {
    size_t n = text.size();
    while (pos < n) {
        char c = text[pos];
        if (c == '/' && pos + 1 < n && text[pos + 1] == '*') {
            size_t end = text.find("*/", pos + 2);
            // An unclosed block comment runs to the end of the text.
            end = end == std::string::npos ? n : end + 2;
            count(pos, end);
            pos = end;
        } else if (c == '/' && pos + 1 < n && text[pos + 1] == '/') {
            // Stops in front of the newline so that the last branch counts it.
            while (pos < n && text[pos] != '\n')
                ++pos;
        } else if (c == '"') {
            // A quote without its closing quote starts no token.
            if (text.find('"', pos + 1) != std::string::npos)
                return;
            // Only the quote itself is dropped; the characters after it are scanned as ordinary
            // tokens.
            ++pos;
        } else if (isWordChar(c) || strchr("{}[]()<>=:;.,+*-", c)) {
            return;
        } else {
            if (c == '\n')
                ++lineNo;
            ++pos;
        }
    }
}

// Returns a default token carrying just the line once the text is used up, and does so again on
// each further call.
ShaderToken ShaderScanner::next() {
    ShaderToken t;
    // After a token that was too long, no more input is read, so the caller cannot carry on with
    // text from behind it.
    if (overflow) {
        t.line = lineNo;
        return t;
    }
    skipBlanksAndComments();
    size_t n = text.size();
    if (pos >= n) {
        t.line = lineNo;
        return t;
    }
    size_t start = pos;
    char c = text[pos];
    if (c == '"') {
        // The closing quote is known to exist, because skipBlanksAndComments stops at a quote only
        // when another one follows. The token's text keeps both quotes.
        size_t end = text.find('"', pos + 1) + 1;
        pos = end;
        t.kind = TK_TEXT;
    } else if (isDigit(c) || (c == '-' && pos + 1 < n && isDigit(text[pos + 1]))) {
        // "2X" and "4X" are longer than the number "2" or "4".
        if ((c == '2' || c == '4') && pos + 1 < n && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
            // Takes two characters whatever follows, so "2xy" gives the scale token and then the
            // word "y". The test looks at the first character only, so "-2x" is the number -2 and
            // the word "x".
            pos += 2;
            t.kind = c == '2' ? TK_TEXENV_SCALE2X : TK_TEXENV_SCALE4X;
        } else {
            // Steps over the first digit or the minus sign. A minus directly before a digit always
            // belongs to the number, so "1-2" gives the numbers 1 and -2 with no sign between
            // them.
            ++pos;
            while (pos < n && isDigit(text[pos]))
                ++pos;
            // Digits after the point are optional, so "1." is a number. One that starts with the
            // point is not: ".5" gives a dot and the number 5. Exponents are not read either:
            // "1e5" gives 1 and the word "e5".
            if (pos < n && text[pos] == '.') {
                ++pos;
                while (pos < n && isDigit(text[pos]))
                    ++pos;
            }
            t.kind = TK_NUMBER;
        }
    } else if (isWordChar(c)) {
        while (pos < n && isWordChar(text[pos]))
            ++pos;
        // Marks a word whose kind is still to be found. Classification waits until the length has
        // been checked and the text copied.
        t.kind = -1;
    } else {
        ++pos;
        switch (c) {
        case '{':
            t.kind = TK_LB;
            break;
        case '}':
            t.kind = TK_RB;
            break;
        case '[':
            t.kind = TK_LBC;
            break;
        case ']':
            t.kind = TK_RBC;
            break;
        case '(':
            t.kind = TK_LP;
            break;
        case ')':
            t.kind = TK_RP;
            break;
        case '<':
            t.kind = TK_LT;
            break;
        case '>':
            t.kind = TK_GT;
            break;
        case '=':
            t.kind = TK_EQ;
            break;
        case ':':
            t.kind = TK_COLON;
            break;
        case ';':
            t.kind = TK_SEMICOLON;
            break;
        case '.':
            t.kind = TK_DOT;
            break;
        case ',':
            t.kind = TK_COMMA;
            break;
        case '*':
            t.kind = TK_MUL;
            break;
        default:
            t.kind = TK_ADD;
            break; // '+' or a '-' before no digit
        }
    }
    // The length includes the quotes of a quoted text. The token is thrown away, and its newlines
    // are not counted, so the reported line is the one where it began.
    if (pos - start > MAX_TOKEN) {
        overflow = true;
        pos = n;
        t = ShaderToken();
        t.line = lineNo;
        return t;
    }
    t.text.assign(text, start, pos - start);
    // Runs before the line is stored, so a quoted text that spans several lines reports the line
    // it ends on.
    count(start, pos);
    if (t.kind == -1)
        t.kind = classifyShaderWord(t.text);
    // The token's text holds only an optional minus, digits and at most one point, so strtof needs
    // no check for leftover characters.
    if (t.kind == TK_NUMBER)
        t.number = strtof(t.text.c_str(), nullptr);
    else if (t.kind == TK_BOOL_VALUE)
        t.flag = t.text == "true";
    t.line = lineNo;
    return t;
}
