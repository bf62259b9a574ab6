/*
 * Parses shader text by recursive descent, with one method for each construct and one token of
 * lookahead in tok. parse() sets up the scanner and the working members, and file() sends each
 * declaration to parameter() or technique(), which calls pass() and its parts. A finished pass
 * goes from current into tech, and a finished technique from tech into work; annotations wait in
 * pending until their owner takes them. A method answers false to stop the parse, mostly after
 * showing a message, and the callers hand that false straight up. The caller's definition is
 * replaced only after full success.
 */
#include "graphics/shader/ShaderParser.h"

#include "drivers/ISystem.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// A number from the file as an int, saturated so no float is out of range.
int toInt(float f) {
    // NaN needs its own test because every comparison below is false for it, and converting it to
    // int is undefined.
    if (std::isnan(f))
        return 0;
    // As a float this constant rounds to 2147483648, the first value past the int range, so
    // everything below it converts without overflow.
    if (f >= 2147483647.0f)
        return 2147483647;
    // The lowest int is written as a difference because 2147483648 alone doesn't fit an int.
    if (f <= -2147483648.0f)
        return -2147483647 - 1;
    // The fraction is cut off towards zero: 2.9 becomes 2 and -2.9 becomes -2.
    return static_cast<int>(f);
}

// A TEXT token without its quotes.
std::string unquote(const std::string& text) {
    // Drops the first and last character whatever they are, so a five-character "abc" with quotes
    // gives abc. Callers may pass a token before checking its kind; a text too short for two
    // quotes gives an empty string.
    return text.size() >= 2 ? text.substr(1, text.size() - 2) : "";
}

const char* const OVERFLOW_MESSAGE =
    "input buffer overflow, can't enlarge buffer because scanner uses REJECT";

// The tokens that can begin a parameter. TK_BOOL is not among them, since bool is accepted for
// annotations alone.
bool isTypeToken(int k) {
    return k == TK_MATRIX || k == TK_VECTOR || k == TK_TEXTURE || k == TK_SP_STRING || k == TK_FLOAT;
}

// Relies on the render state tokens being numbered without a gap between these two. A new one must
// lie inside this range and also get a case in renderState().
bool isRenderStateToken(int k) {
    return k >= TK_POINTSIZE && k <= TK_COLORMASK;
}

void showError(const std::string& error, const ShaderToken& found) {
    std::string text = "Shader Parser : " + error + ", but found " + found.text + " in line " +
                       std::to_string(found.line) + "\n";
    ISystem::showMsgBox(text.c_str(), "ShaderParser Error", MB_OK | MB_ICONERROR);
}

} // namespace

// The answer is false in every case, so that a caller can report and fail in one return statement.
bool ShaderParser::syntaxError(std::initializer_list<int> expected) {
    // The end of the text the parser met is the scanner's giving up.
    if (scanner->failed())
        return limitError(OVERFLOW_MESSAGE);
    std::string error = std::string("parse error, unexpected ") + shaderTokenName(tok.kind);
    // With no expected kinds, or with five or more, the message names just the unexpected token.
    if (expected.size() > 0 && expected.size() < 5) {
        // Sorting by kind makes the wording independent of the order in which the caller lists
        // them.
        std::vector<int> sorted(expected);
        std::sort(sorted.begin(), sorted.end());
        for (size_t i = 0; i < sorted.size(); ++i)
            error += std::string(i ? " or " : ", expecting ") + shaderTokenName(sorted[i]);
    }
    showError(error, tok);
    return false;
}

bool ShaderParser::limitError(const char* what) {
    showError(what, tok);
    return false;
}

// Steps past the token when it has the wanted kind; otherwise tok stays where it is for the
// message. The second argument names further tokens that would have been valid at this point, and
// when empty the message asks for kind alone.
bool ShaderParser::take(int kind, std::initializer_list<int> expected) {
    if (tok.kind != kind)
        return expected.size() ? syntaxError(expected) : syntaxError({kind});
    advance();
    return true;
}

// The value is copied first because take() moves tok on to the next token. After a failure the
// output holds whatever the wrong token carried and must not be used. takeName() and takeBool()
// work the same way.
bool ShaderParser::takeNumber(float& value) {
    value = tok.number;
    return take(TK_NUMBER);
}

bool ShaderParser::takeName(std::string& name) {
    name = tok.text;
    return take(TK_INDENTIFIER);
}

bool ShaderParser::takeBool(bool& flag) {
    flag = tok.flag;
    return take(TK_BOOL_VALUE);
}

// The map is filled as declarations are parsed, so a name is found only when its parameter stands
// earlier in the file. Callers choose what an unknown name yields.
int ShaderParser::parameterIndex(const std::string& name, int otherwise) const {
    auto it = parameterIndexes.find(name);
    return it == parameterIndexes.end() ? otherwise : it->second;
}

// On failure def is left as it was. The working state lives in members, so one parser object can
// run one parse at a time.
bool ShaderParser::parse(const std::string& text, const std::string& shaderName, ShaderDef& def) {
    ShaderScanner s(text);
    // Points to a local object, so it has to be reset before returning.
    scanner = &s;
    work = ShaderDef();
    work.name = shaderName;
    tech = TechniqueDef();
    current = PassDef();
    pending.clear();
    parameterIndexes.clear();
    // Loads the first token; each rule from here on expects tok to hold the token it starts with.
    advance();
    bool ok = file();
    // file() answers true when the scanner gives up, which leaves that error to be shown here.
    if (ok && s.failed())
        ok = limitError(OVERFLOW_MESSAGE);
    if (ok)
        def = std::move(work);
    scanner = nullptr;
    work = ShaderDef();
    tech = TechniqueDef();
    current = PassDef();
    pending.clear();
    parameterIndexes.clear();
    return ok;
}

// Parameters and techniques may be mixed in any order, and an empty text is a valid file with
// neither.
bool ShaderParser::file() {
    for (;;) {
        if (scanner->failed())
            return true; // reported by parse
        if (is(TK_END))
            return true;
        if (isTypeToken(tok.kind)) {
            if (!parameter())
                return false;
        } else if (is(TK_TECHNIQUE)) {
            if (!technique())
                return false;
        } else {
            // Seven kinds are too many for syntaxError() to list, so the message gives only the
            // token found.
            return syntaxError(
                {TK_END, TK_TECHNIQUE, TK_MATRIX, TK_VECTOR, TK_TEXTURE, TK_FLOAT, TK_SP_STRING});
        }
    }
}

// Reads a braced list of numbers separated by commas. At least one number is needed, and a comma
// must be followed by another.
bool ShaderParser::constants(std::vector<float>& values) {
    if (!take(TK_LB))
        return false;
    for (;;) {
        // The limit is reported only when one more number really follows; a wrong token here gets
        // the syntax error from takeNumber() instead.
        if (values.size() >= MAX_CONSTANTS && is(TK_NUMBER))
            return limitError("too many constants");
        float f;
        if (!takeNumber(f))
            return false;
        values.push_back(f);
        if (is(TK_RB))
            break;
        if (!take(TK_COMMA, {TK_COMMA, TK_RB}))
            return false;
    }
    return take(TK_RB);
}

// Reads a type, a name, then in this fixed order an optional array size, semantic, annotations and
// initial value. The Parameter is built at the end, once every part has been parsed.
bool ShaderParser::parameter() {
    // file() comes here with one of the five type tokens, so what is left after four tests is the
    // string type.
    ParameterType type = is(TK_MATRIX)    ? PT_MATRIX
                         : is(TK_VECTOR)  ? PT_VECTOR
                         : is(TK_TEXTURE) ? PT_TEXTURE
                         : is(TK_FLOAT)   ? PT_FLOAT
                                          : PT_STRING;
    advance();
    if (work.parameters.size() >= MAX_LIST)
        return limitError("parser stack overflow");
    std::string name;
    // Tested while tok still holds the name, so that the message can show it. The longest name
    // accepted has NAME_SIZE - 1 characters.
    if (is(TK_INDENTIFIER) && tok.text.size() >= Parameter::NAME_SIZE)
        return limitError("parameter name too long");
    if (!takeName(name))
        return false;
    int arraySize = 0;
    if (is(TK_LBC)) {
        advance();
        float n;
        if (!takeNumber(n) || !take(TK_RBC))
            return false;
        arraySize = toInt(n);
    }
    int semantic = PS_NONE;
    if (is(TK_COLON)) {
        advance();
        // The code is read before take() moves on; if the token isn't a semantic, the parse fails
        // and the code is dropped.
        semantic = shadercodes::semantic(tok.text);
        if (!take(TK_SEMANTIC))
            return false;
    }
    if (is(TK_LT) && !annotations())
        return false;

    std::vector<float> values;
    // How the value is made: 0 for plain constants, 1 for multiplying and 2 for adding to another
    // parameter, 4 and 5 for the timer and time semantics, 6 to 10 for the wave functions.
    int kind = 0;
    int refIndex = 0;
    if (is(TK_EQ)) {
        advance();
        if (is(TK_LB)) {
            if (!constants(values))
                return false;
        } else if (is(TK_INDENTIFIER)) {
            refIndex = parameterIndex(tok.text, 0);
            advance();
            if (is(TK_ADD))
                kind = 2;
            else if (is(TK_MUL))
                kind = 1;
            else
                return syntaxError({TK_ADD, TK_MUL});
            advance();
            if (!constants(values))
                return false;
        } else if (is(TK_PARAM_FUNC_TYPE)) {
            kind = shadercodes::paramFunction(tok.text);
            advance();
            if (!take(TK_LP))
                return false;
            // A function takes exactly four numbers: a comma must follow each of the first three
            // and the closing parenthesis the fourth.
            for (int i = 0; i < 4; ++i) {
                float f;
                if (!takeNumber(f) || !take(i < 3 ? TK_COMMA : TK_RP))
                    return false;
                values.push_back(f);
            }
        } else {
            return syntaxError({TK_LB, TK_INDENTIFIER, TK_PARAM_FUNC_TYPE});
        }
    }
    // These two semantics override the kind given by an initial value.
    if (semantic == PS_TIMER)
        kind = 4;
    else if (semantic == PS_TIME)
        kind = 5;

    // Fills up to four values so that the reads below stay in range: {1, 2} becomes 1, 2, 0, 0 for
    // a vector. Values after the fourth are not copied to the parameter.
    values.resize(std::max<size_t>(values.size(), 4), 0.0f);
    Parameter p(type, type == PT_VECTOR ? 4 : 1);
    p.setName(name.c_str());
    p.arraySize = arraySize;
    p.semantic = static_cast<ParamSemantic>(semantic);
    // Empty unless annotations() ran above. The explicit clear() matters because a vector that was
    // moved from has no guaranteed content.
    p.annotations = std::move(pending);
    pending.clear();
    if (type == PT_FLOAT)
        p.value[0] = values[0];
    else if (type == PT_VECTOR)
        std::copy(values.begin(), values.begin() + 4, p.value);
    p.kind = kind;
    p.refIndex = refIndex;
    // Taken before the push_back, so the size of the list is the position this parameter gets.
    p.index = static_cast<int>(work.parameters.size());
    parameterIndexes.emplace(p.name, p.index); // the first of a name wins
    work.parameters.push_back(p);
    return true;
}

// Reads entries such as bool name = value; up to the closing ">" and adds them to pending, where
// the caller picks them up. At least one entry is required: a ">" directly after "<" is a syntax
// error, and first also selects which tokens that message lists.
bool ShaderParser::annotations() {
    advance(); // "<"
    bool first = true;
    for (;;) {
        if (is(TK_GT) && !first) {
            advance();
            return true;
        }
        bool text = is(TK_SP_STRING);
        if (!text && !is(TK_BOOL)) {
            if (first)
                return syntaxError({TK_BOOL, TK_SP_STRING});
            return syntaxError({TK_GT, TK_BOOL, TK_SP_STRING});
        }
        first = false;
        advance();
        if (pending.size() >= MAX_LIST)
            return limitError("parser stack overflow");
        Annotation a;
        if (is(TK_INDENTIFIER) && tok.text.size() >= Annotation::NAME_SIZE)
            return limitError("annotation name too long");
        std::string name;
        if (!takeName(name) || !take(TK_EQ))
            return false;
        // The length was checked above, so nothing is cut here. Passing the name through "%s"
        // keeps a percent sign in it from being read as a format.
        snprintf(a.name, sizeof a.name, "%s", name.c_str());
        if (text) {
            // The limit applies to the text without its quotes, and is tested for a TEXT token
            // alone so that another kind gets the syntax error below.
            if (is(TK_TEXT) && unquote(tok.text).size() >= Annotation::TEXT_SIZE)
                return limitError("annotation text too long");
            std::string value = unquote(tok.text);
            if (!take(TK_TEXT))
                return false;
            a.type = PT_STRING;
            snprintf(a.text, sizeof a.text, "%s", value.c_str());
        } else {
            a.type = PT_BOOL;
            if (!takeBool(a.flag))
                return false;
        }
        if (!take(TK_SEMICOLON))
            return false;
        pending.push_back(a);
    }
}

// Reads optional annotations and the opening brace that must follow. The owner's list is replaced
// even when none were written, so it can't keep entries from an earlier use.
bool ShaderParser::annotationsAndBrace(std::vector<Annotation>& owner) {
    if (is(TK_LT)) {
        if (!annotations() || !take(TK_LB))
            return false;
    } else if (!take(TK_LB, {TK_LT, TK_LB})) {
        return false;
    }
    owner = std::move(pending);
    pending.clear();
    return true;
}

// Reads a name, optional annotations and one or more passes in braces. The result is collected in
// tech and moved to the work definition when the closing brace has been read.
bool ShaderParser::technique() {
    advance();
    if (work.techniques.size() >= MAX_LIST)
        return limitError("parser stack overflow");
    if (!takeName(tech.name) || !annotationsAndBrace(tech.annotations))
        return false;
    if (!is(TK_PASS))
        return syntaxError({TK_PASS});
    while (is(TK_PASS))
        if (!pass())
            return false;
    if (!take(TK_RB, {TK_PASS, TK_RB}))
        return false;
    work.techniques.push_back(std::move(tech));
    tech = TechniqueDef();
    current.reset();
    return true;
}

// The parts of a pass come in a fixed order: render states, at least one stream map, the vertex
// program, the fragment program, and then texture settings. A render state written after a stream
// map is therefore a syntax error.
bool ShaderParser::pass() {
    advance();
    if (tech.passes.size() >= MAX_LIST)
        return limitError("parser stack overflow");
    if (!takeName(current.name) || !annotationsAndBrace(current.annotations))
        return false;
    while (isRenderStateToken(tok.kind))
        if (!renderState())
            return false;
    if (!is(TK_STREAM_MAP))
        return syntaxError({}); // any render state or STREAMMAP would do
    while (is(TK_STREAM_MAP))
        if (!streamMap())
            return false;
    if (!is(TK_VP))
        return syntaxError({TK_STREAM_MAP, TK_VP});
    if (!program(true))
        return false;
    if (!is(TK_FP))
        return syntaxError({TK_FP});
    if (!program(false))
        return false;
    while (is(TK_SET_TEXTURE) || is(TK_SET_TEXGEN) || is(TK_SET_TEXENV) || is(TK_SET_TEXMATRIX))
        if (!textureState())
            return false;
    if (!take(TK_RB, {TK_RB, TK_SET_TEXTURE, TK_SET_TEXENV, TK_SET_TEXGEN, TK_SET_TEXMATRIX}))
        return false;
    // The pass is copied, then current is emptied for the next one; without the reset its counts
    // and lists would run on into that pass.
    tech.passes.push_back(current);
    current.reset();
    return true;
}

bool ShaderParser::renderState() {
    RenderState& rs = current.renderState;
    int statement = tok.kind;
    // An alpha test adds two entries, the switch and the function. With 31 states set, 31 + 2 = 33
    // exceeds 32 and it is refused, while another statement still fits. Since room is checked
    // here, the setters below don't run out of it.
    if (rs.getCount() + (statement == TK_ALPHATEST ? 2 : 1) > RenderState::MAX_STATES)
        return limitError("too many render states");
    advance();
    float f;
    bool b, b2, b3, b4;
    std::string w, w2;
    // The && chains read the operands in file order and reach the setter only when each has been
    // parsed. For a new state that adds more than one entry, the room test above must change as
    // well.
    switch (statement) {
    case TK_POINTSIZE:
        return takeNumber(f) && rs.pointSize(f);
    case TK_LINEWIDTH:
        return takeNumber(f) && rs.lineWidth(f);
    case TK_LIGHTING:
        return takeBool(b) && rs.lighting(b);
    case TK_SPECULARENABLE:
        return takeBool(b) && rs.specularEnable(b);
    case TK_NORMALIZENORMALS:
        return takeBool(b) && rs.normalizeNormals(b);
    case TK_COLORMATERIAL:
        return takeBool(b) && rs.colorMaterial(b);
    case TK_LOCALVIEWER:
        return takeBool(b) && rs.localViewer(b);
    case TK_CULLING:
        return takeBool(b) && rs.culling(b);
    case TK_BLEND:
        return takeBool(b) && rs.blendFuncEnable(b);
    case TK_STENCIL:
        return takeBool(b) && rs.stencilTest(b);
    case TK_STENCILMASK:
        return takeBool(b) && rs.stencilMask(b ? 1 : 0);
    case TK_FOG:
        return takeBool(b) && rs.fog(b);
    case TK_Z:
        return takeBool(b) && rs.depthTest(b);
    case TK_ZWRITE:
        return takeBool(b) && rs.depthMask(b);
    // Four flags in the order red, green, blue, alpha.
    case TK_COLORMASK:
        return takeBool(b) && takeBool(b2) && takeBool(b3) && takeBool(b4) && rs.colorMask(b, b2, b3, b4);
    // An unknown shade mode, cull face or fill mode fails without a message.
    case TK_SHADEMODE:
        return takeName(w) && shadercodes::shadeMode(w) >= 0 && rs.shadeMode(shadercodes::shadeMode(w));
    case TK_CULL_FACE:
        return takeName(w) && shadercodes::cullFace(w) >= 0 && rs.cullFace(shadercodes::cullFace(w));
    case TK_FILLMODE:
        return takeName(w) && shadercodes::fillMode(w) >= 0 && rs.fillMode(shadercodes::fillMode(w));
    case TK_ZFUNC:
        return takeName(w) && rs.depthFunc(shadercodes::comparison(w));
    case TK_ALPHATEST:
        return takeBool(b) && takeName(w) && takeNumber(f) && rs.alphaTest(b) &&
               rs.alphaFunc(shadercodes::comparison(w), f);
    case TK_BLEND_FUNC:
        return takeName(w) && takeName(w2) &&
               rs.blendFunc(shadercodes::blendFactor(w), shadercodes::blendFactor(w2));
    case TK_STENCIL_FUNC: {
        float ref, mask;
        return takeName(w) && takeNumber(ref) && takeNumber(mask) &&
               rs.stencilFunc(shadercodes::comparison(w), toInt(ref), toInt(mask));
    }
    case TK_STENCIL_OP: {
        int ops[3];
        for (int& op : ops) {
            // Replace and Invert are also words of the texture combiners and come with token kinds
            // of their own, so a plain identifier isn't the only kind to accept. The code is
            // looked up from the text in each case.
            if (!is(TK_INDENTIFIER) && !is(TK_REPLACE) && !is(TK_TEXENV_INVERT))
                return syntaxError({TK_INDENTIFIER, TK_REPLACE, TK_TEXENV_INVERT});
            op = shadercodes::stencilOp(tok.text);
            advance();
        }
        return rs.stencilOp(ops[0], ops[1], ops[2]);
    }
    default:
        return false;
    }
}

// Reads a number and a braced list of type and register pairs. The number is required but not
// stored; a map's place is its order within the pass.
bool ShaderParser::streamMap() {
    advance();
    float n;
    if (!takeNumber(n) || !take(TK_LB))
        return false;
    if (!is(TK_STREAM_MAP_TYPE))
        return syntaxError({TK_STREAM_MAP_TYPE});
    StreamMapDef map;
    while (is(TK_STREAM_MAP_TYPE)) {
        // Tested before the element is parsed, since the slot at elementCount is written further
        // down.
        if (map.elementCount >= StreamMapDef::MAX_ELEMENTS)
            return limitError("too many stream elements");
        // The component count follows a lowercase "float"; "FLOAT3" is refused.
        size_t at = tok.text.find("float");
        if (at == std::string::npos)
            return false;
        // For "float3" the word is found at 0 and the digits start at 5, which gives 3 components.
        int components = atoi(tok.text.c_str() + at + 5);
        advance();
        if (!is(TK_STREAM_MAP_REG))
            return syntaxError({TK_STREAM_MAP_REG});
        StreamMapDef::Element& e = map.elements[map.elementCount++];
        e.reg = shadercodes::streamRegister(tok.text);
        e.components = components;
        e.reserved = 0;
        advance();
        // Allowing just another type or the closing brace means the loop ends on TK_RB, so the
        // take() at the end of the method finds its brace.
        if (!is(TK_STREAM_MAP_TYPE) && !is(TK_RB))
            return syntaxError({TK_RB, TK_STREAM_MAP_TYPE});
    }
    if (current.streamMapCount >= PassDef::MAX_STREAM_MAPS)
        return limitError("too many stream maps");
    current.streamMaps[current.streamMapCount++] = map;
    return take(TK_RB);
}

// Reads one of three forms: fixed function, assembler, or compiled source with language, profile,
// entry name and parameter list. The flag chooses which program of the current pass is filled and
// which prefix its id gets.
bool ShaderParser::program(bool vertex) {
    ProgramDef& p = vertex ? current.vertexProgram : current.fragmentProgram;
    advance();
    if (is(TK_FIXED)) {
        advance();
        p.kind = ProgramDef::FIXED_FUNCTION;
        p.source.clear();
        return true;
    }
    bool compiled = is(TK_COMPILE);
    if (!compiled && !is(TK_ASM))
        return syntaxError({TK_FIXED, TK_ASM, TK_COMPILE});
    advance();
    bool fromFile = is(TK_PROG_FILE);
    if (fromFile)
        advance();
    // Assembler programs name no entry, so this stays in their id; the compiled form overwrites
    // it.
    std::string entry = "main";
    // Built apart from the pass and moved there at the end, so an error halfway leaves the pass's
    // program unchanged.
    ProgramDef def;
    def.kind = vertex ? ProgramDef::VERTEX : ProgramDef::FRAGMENT;
    def.fromFile = fromFile;
    if (compiled) {
        if (!is(TK_INDENTIFIER))
            return fromFile ? syntaxError({TK_INDENTIFIER}) : syntaxError({TK_INDENTIFIER, TK_PROG_FILE});
        if (!takeName(def.language) || !takeName(def.profile) || !takeName(entry) || !take(TK_LP))
            return false;
        if (!is(TK_RP)) {
            for (;;) {
                if (!is(TK_INDENTIFIER))
                    return syntaxError(def.paramList.empty()
                                           ? std::initializer_list<int>{TK_RP, TK_INDENTIFIER}
                                           : std::initializer_list<int>{TK_INDENTIFIER});
                // The extra 1 is the space that follows each name: the parameters a, b are stored
                // as "a b ", counting 4 against the limit.
                if (def.paramList.size() + tok.text.size() + 1 > MAX_PARAM_LIST)
                    return limitError("program parameter list too long");
                def.paramList += tok.text + " ";
                advance();
                if (!is(TK_COMMA))
                    break;
                advance();
            }
        }
        if (!take(TK_RP, {TK_RP, TK_COMMA}))
            return false;
        if (!annotationsAndBrace(def.annotations))
            return false;
        def.source = unquote(tok.text);
        if (!take(TK_TEXT) || !take(TK_RB))
            return false;
    } else {
        def.language = "asm";
        // In the assembler form the braces hold two texts, first the parameter list and then the
        // source.
        if (!take(TK_LB, fromFile ? std::initializer_list<int>{TK_LB}
                                  : std::initializer_list<int>{TK_LB, TK_PROG_FILE}))
            return false;
        def.paramList = unquote(tok.text);
        if (!take(TK_TEXT))
            return false;
        def.source = unquote(tok.text);
        if (!take(TK_TEXT) || !take(TK_RB))
            return false;
    }
    // Programs from a file are identified by file text and entry, so passes that name the same
    // ones get the same id. Inline source belongs to its pass: shader "water", technique "T" and
    // pass "P" give "water_T_P_vp::main" for the vertex program.
    if (fromFile)
        def.id = def.source + "::" + entry;
    else
        def.id = work.name + "_" + tech.name + "_" + current.name + "_" + (vertex ? "vp::" : "fp::") + entry;
    p = std::move(def);
    return true;
}

// pass() calls this with one of four tokens, so whatever isn't dispatched here is the texture
// generation statement, handled below.
bool ShaderParser::textureState() {
    switch (tok.kind) {
    case TK_SET_TEXTURE:
        return texture();
    case TK_SET_TEXENV:
        return texEnv();
    case TK_SET_TEXMATRIX:
        return texMatrix();
    default:
        break;
    }
    advance(); // SETTEXGEN
    if (current.texGens.size() >= MAX_LIST)
        return limitError("parser stack overflow");
    float n;
    if (!takeNumber(n))
        return false;
    TexGenState g;
    g.unit = toInt(n);
    // One mode word is required for each element of the array; its code is read before take()
    // moves past it.
    for (int& m : g.mode) {
        m = shadercodes::texGenMode(tok.text);
        if (!take(TK_TEXGEN))
            return false;
    }
    current.texGens.push_back(g);
    return true;
}

bool ShaderParser::texture() {
    // Tested before anything is stored, because textureCount is the index used at the end.
    if (current.textureCount >= PassDef::MAX_TEXTURES)
        return limitError("too many textures");
    advance();
    float n;
    TextureDef t;
    if (!takeNumber(n))
        return false;
    t.unit = toInt(n);
    if (!takeName(t.parameterName))
        return false;
    // An undeclared parameter is reported but doesn't stop the parse; the texture keeps the name
    // as written.
    if (parameterIndex(t.parameterName, -1) < 0) {
        std::string text = "Undeclared parameter : " + t.parameterName + "\n";
        ISystem::showMsgBox(text.c_str(), "Error", MB_OK | MB_ICONERROR);
    }
    // Settings may follow in any order, a repeated one replaces the earlier, and the first token
    // of another kind ends the statement.
    for (;;) {
        if (is(TK_INDENTIFIER)) {
            // A reference into tok, valid only until the advance() below replaces the token.
            const std::string& w = tok.text;
            // Three letters set one axis each: "cwc" gives clamp, repeat, clamp (48, 49, 48).
            if (w.size() == 3) {
                int* wraps[3] = {&t.wrapS, &t.wrapT, &t.wrapR};
                for (int i = 0; i < 3; ++i)
                    *wraps[i] = w[i] == 'c' ? 48 : 49;
            } else {
                int* wraps[3] = {&t.wrapS, &t.wrapT, &t.wrapR};
                // Other lengths are read as a pair of letters per axis: "cecece" gives clamp to
                // edge, 50, for all three. Other pairs, and axes the word is too short for, keep
                // their earlier value.
                for (size_t i = 0; i < 3 && 2 * i + 1 < w.size(); ++i)
                    if (w[2 * i] == 'c' && w[2 * i + 1] == 'e')
                        *wraps[i] = 50;
            }
            advance();
        } else if (is(TK_TEX_FILTER_TYPE)) {
            t.filter = shadercodes::textureFilter(tok.text);
            advance();
        } else if (is(TK_TEX_COORDINDEX) || is(TK_TEX_LODBIAS) || is(TK_TEX_ANISOTROPY)) {
            // Remembered because tok has moved on to the number by the time the value is stored.
            int which = tok.kind;
            advance();
            float v;
            if (!take(TK_LP) || !takeNumber(v) || !take(TK_RP))
                return false;
            if (which == TK_TEX_COORDINDEX)
                t.coordIndex = toInt(v);
            else if (which == TK_TEX_LODBIAS)
                t.lodBias = v;
            else
                t.anisotropy = v;
        } else {
            break;
        }
    }
    current.textures[current.textureCount++] = t;
    return true;
}

// Reads one half of a texture stage: an operation, one to three arguments in parentheses and an
// optional scale. The values are gathered in local arrays and copied to the combiner once the
// closing parenthesis has been read.
bool ShaderParser::combiner(Combiner& c, bool alpha) {
    advance(); // "RGB" or "A"
    if (!take(TK_LP))
        return false;
    if (!is(TK_TEXENV_OP) && !is(TK_REPLACE))
        return syntaxError({TK_TEXENV_OP, TK_REPLACE});
    c.operation = shadercodes::combinerOp(tok.text);
    advance();
    if (!take(TK_COMMA))
        return false;
    int missingOperand = alpha ? shadercodes::OPERAND_ALPHA : shadercodes::OPERAND_COLOR;
    // Arguments that aren't written keep the default source 16 and the colour or alpha operand of
    // this half.
    int sources[3] = {16, 16, 16};
    int operands[3] = {missingOperand, missingOperand, missingOperand};
    for (int i = 0;; ++i) {
        bool invert = is(TK_TEXENV_INVERT);
        if (invert) {
            advance();
            if (!take(TK_LP))
                return false;
        }
        if (!is(TK_TEXENV_ARG))
            return invert ? syntaxError({TK_TEXENV_ARG}) : syntaxError({TK_TEXENV_INVERT, TK_TEXENV_ARG});
        sources[i] = shadercodes::combinerSource(tok.text);
        // A written argument starts from the colour operand in the alpha half too; only an alpha
        // suffix changes it.
        operands[i] = shadercodes::OPERAND_COLOR;
        advance();
        bool dotted = is(TK_DOT);
        if (dotted) {
            advance();
            if (!is(TK_TEXENV_RGB) && !is(TK_TEXENV_ALPHA))
                return syntaxError({TK_TEXENV_RGB, TK_TEXENV_ALPHA});
            if (is(TK_TEXENV_ALPHA))
                operands[i] = shadercodes::OPERAND_ALPHA;
            advance();
        }
        if (invert) {
            // Relies on each inverted operand code following its plain one. An inverted TEX0 with
            // an alpha suffix gets source 22 and operand 50 + 1 = 51.
            operands[i] += 1; // colour to one minus colour, alpha to one minus alpha
            if (!take(TK_RP))
                return false;
        }
        // Leaves after the third argument without looking for a comma, so a fourth meets the
        // parenthesis test below as a syntax error and the arrays aren't overrun.
        if (i == 2 || !is(TK_COMMA))
            break;
        advance();
    }
    if (!is(TK_RP))
        return syntaxError({TK_RP, TK_COMMA});
    advance();
    c.source0 = sources[0];
    c.operand0 = operands[0];
    c.source1 = sources[1];
    c.operand1 = operands[1];
    c.source2 = sources[2];
    c.operand2 = operands[2];
    c.scale = 1.0f;
    if (is(TK_TEXENV_SCALE2X) || is(TK_TEXENV_SCALE4X)) {
        c.scale = is(TK_TEXENV_SCALE2X) ? 2.0f : 4.0f;
        advance();
    }
    return true;
}

// Reads a unit number, an optional constant colour, and optional colour and alpha combiners in
// that order.
bool ShaderParser::texEnv() {
    advance();
    // The unit becomes an array index below, so it is compared as a float before conversion; it
    // must be at least 0 and less than MAX_TEXENV.
    if (is(TK_NUMBER) && (tok.number < 0 || tok.number >= PassDef::MAX_TEXENV))
        return limitError("texture unit out of range");
    float n;
    if (!takeNumber(n))
        return false;
    TexEnvState e;
    e.unit = toInt(n);
    // Replaces the values set by the TexEnvState constructor, so a half that isn't written gets
    // the defaults of Combiner instead.
    e.rgb = Combiner();
    e.alpha = Combiner();
    for (float& c : e.constColor)
        c = 1.0f;
    if (is(TK_TEXENV_COLOR)) {
        advance();
        if (!take(TK_LP))
            return false;
        // The colour is either the name of a parameter, kept as its index or -1 when undeclared,
        // or four numbers that replace the white set above.
        if (is(TK_INDENTIFIER)) {
            e.constColorParam = parameterIndex(tok.text, -1);
            advance();
        } else if (is(TK_NUMBER)) {
            for (int i = 0; i < 4; ++i)
                if (!takeNumber(e.constColor[i]) || (i < 3 && !take(TK_COMMA)))
                    return false;
        } else {
            return syntaxError({TK_NUMBER, TK_INDENTIFIER});
        }
        if (!take(TK_RP))
            return false;
    }
    if (is(TK_TEXENV_RGB) && !combiner(e.rgb, false))
        return false;
    if (is(TK_TEXENV_ALPHA) && !combiner(e.alpha, true))
        return false;
    // The slot is the unit, not the order in the file, so a later statement for the same unit
    // replaces the earlier one.
    current.texEnv[e.unit] = e;
    ++current.texEnvCount;
    return true;
}

// Reads a unit and any number of transforms. The result has one place for each kind of transform,
// so repeating a kind replaces its value, and the order in which they were written isn't kept.
bool ShaderParser::texMatrix() {
    advance();
    if (current.texMatrices.size() >= MAX_LIST)
        return limitError("parser stack overflow");
    float n;
    if (!takeNumber(n))
        return false;
    TexMatTransform m;
    m.unit = toInt(n);
    for (;;) {
        // Kept in a local because the operands are read after tok has moved on.
        int form = tok.kind;
        if (form != TK_TEX_TRANSLATE && form != TK_TEX_ROTATE && form != TK_TEX_SCALE &&
            form != TK_TEX_STRETCH)
            break;
        advance();
        if (!take(TK_LP))
            return false;
        if (form == TK_TEX_STRETCH) {
            if (!take(TK_TEX_STRETCH_FUNC))
                return false;
            for (int i = 0; i < 4; ++i) {
                float ignored;
                if (!take(TK_COMMA) || !takeNumber(ignored))
                    return false;
            }
        } else if (is(TK_INDENTIFIER)) {
            int& slot = form == TK_TEX_TRANSLATE ? m.translateParam
                        : form == TK_TEX_ROTATE  ? m.rotateParam
                                                 : m.scaleParam;
            // Passing the slot as the fallback leaves it unchanged when the name is undeclared.
            slot = parameterIndex(tok.text, slot);
            advance();
        } else if (is(TK_NUMBER)) {
            float a;
            // The kind was tested just above, so this can't fail and its answer isn't needed.
            takeNumber(a);
            // A rotation takes one number, stored second after a zero; translation and scale take
            // two, separated by a comma.
            if (form == TK_TEX_ROTATE) {
                m.rotation[0] = 0;
                m.rotation[1] = a;
            } else {
                float b;
                if (!take(TK_COMMA) || !takeNumber(b))
                    return false;
                float* target = form == TK_TEX_TRANSLATE ? m.translate : m.scale;
                target[0] = a;
                target[1] = b;
            }
        } else {
            return syntaxError({TK_NUMBER, TK_INDENTIFIER});
        }
        if (!take(TK_RP))
            return false;
    }
    current.texMatrices.push_back(m);
    return true;
}
