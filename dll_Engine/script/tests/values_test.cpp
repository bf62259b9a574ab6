/*
 * Checks how single script values are written to a line, read back, shown to the user, copied and
 * compared. Most tests make a Value, set its memory directly, and pass it through the fixture's
 * saved, shown and loaded helpers, which take the type id, the collection level and the address.
 * The saved line and the shown text are separate forms, and only the saved one has to read back.
 * Names for references and entities come from elements that a test adds to the type's enumeration
 * first.
 */
#include "ScriptTypesFixture.h"

#include "foundation/Handle.h"
#include "script/Type.h"
#include "script/values/VPoint.h"
#include "foundation/FloatBits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Values = ScriptTypesFixture;

// A value of a type in memory of its own.
struct Value {
    // Needs a valid type id, since the type is used at once without a null check. A null address
    // asks newValue to provide the memory, which the destructor hands back with the same level.
    explicit Value(int typeId, int c = 0) : type(Type::getType(typeId)), c(c) {
        p = type->newValue(c, nullptr);
    }
    ~Value() { type->deleteValue(c, p, true); }
    // A copy would share p, and both destructors would then delete the same value.
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    // Nothing checks T against the type. The caller has to name what the value really holds:
    // int32_t for words, Handle for entities and playing sounds, char for the start of a string.
    template <class T> T& as() { return *static_cast<T*>(p); }
    Type* type;
    int c;
    void* p;
};

TEST_F(Values, TextFormsOfEachKind) {
    Value i(Type::INT), f(Type::FLOAT), b(Type::BOOL), s(Type::STRING), p(Type::POINT),
        d(Type::LINEAR_DIRECTION), seq(Type::SEQUENCE), none(Type::SEQUENCE), e(Type::ENTITY), r(Type::REALM),
        w(Type::WORD), snd(Type::PLAYING_SOUND);
    i.as<int32_t>() = 42;
    f.as<float>() = 1.5f;
    b.as<int32_t>() = 1;
    std::strcpy(&s.as<char>(), "abc");
    p.as<VPoint>() = VPoint{1.0f, 0.0f, -2.0f};
    d.as<int32_t>() = 1;
    // Gives sequence 3 a name, so that its line can carry the name behind the number. Without the
    // element there would be no "intro" to show.
    Type::getType(Type::SEQUENCE)->addElementToEnumeration(3, "intro", EnumElement::WORLD, "seq");
    seq.as<int32_t>() = 3;
    none.as<int32_t>() = -1;
    // Index 4 and id 19. The saved line holds just the id, and as no element 19 was added to the
    // entity type, the shown text is the unknown form.
    e.as<Handle>().set(4, 19);
    Type::getType(Type::REALM)->addElementToEnumeration(2, "nebula", EnumElement::DATA, nullptr);
    r.as<int32_t>() = 2;
    w.as<int32_t>() = -5;
    snd.as<Handle>().set(1, 6);

    struct Case {
        Value& v;
        // A point is saved as the bit patterns of its floats, read as signed integers: 1.0f is
        // 0x3F800000 or 1065353216, and -2.0f is 0xC0000000 or -1073741824. The shown text rounds
        // to two decimals instead. References save their number with the name as a comment, while
        // enumerations and realms save the bare name.
        const char* savedLine;
        const char* shownText;
    } cases[] = {
        {i, "42\n", "42"},
        {f, "1.500000\n", "1.500000"},
        {b, "true\n", "True"},
        {s, "\"abc\"\n", "abc"},
        {p, "1065353216 0 -1073741824\n", "1.00 0.00 -2.00"},
        {d, "BACKWARD\n", "BACKWARD"},
        {seq, "3 //intro\n", "intro"},
        {none, "-1 //<unspecified>\n", "<unspecified>"},
        {e, "19\n", "<unknown: 19>"},
        {r, "nebula\n", "nebula"},
        {w, "-5\n", "-5"},
        {snd, "6\n", "not playing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v.type->name);
        EXPECT_EQ(saved(c.v.type->id, 0, c.v.p), c.savedLine);
        EXPECT_EQ(shown(c.v.type->id, 0, c.v.p), c.shownText);
        // The last argument is the number of tabs put before the line.
        EXPECT_EQ(saved(c.v.type->id, 0, c.v.p, 2), std::string("\t\t") + c.savedLine);
        // Read back, the value equals the one written.
        Value back(c.v.type->id);
        // Reads a line saved with one tab, so leading tabs must not disturb any kind of value.
        ASSERT_TRUE(loaded(c.v.type->id, 0, back.p, saved(c.v.type->id, 0, c.v.p, 1)));
        // The handles come back without their index, and still count as equal because they are
        // compared by id.
        EXPECT_TRUE(c.v.type->valueEqual(0, back.p, c.v.p));
    }
}

TEST_F(Values, NumbersReadBackBitForBit) {
    // The smallest int is written as a subtraction because 2147483648 does not fit an int before
    // the minus sign is applied.
    const int32_t ints[] = {0, -1, 2147483647, -2147483647 - 1, 123456};
    for (int32_t v : ints) {
        Value a(Type::INT), back(Type::INT);
        a.as<int32_t>() = v;
        ASSERT_TRUE(loaded(Type::INT, 0, back.p, saved(Type::INT, 0, a.p)));
        EXPECT_EQ(back.as<int32_t>(), v);
    }
    struct FloatCase {
        float value;
        // Six decimals where they give the same float again, nine significant digits where they do
        // not: 0.333333 would read back as a different float than 1/3, so the line holds
        // 0.333333343.
        const char* line;
    } floatCases[] = {{1.5f, "1.500000\n"},
                      {-0.0f, "-0.000000\n"},
                      {1.0f / 3.0f, "0.333333343\n"},
                      {1e-10f, "1.00000001e-10\n"},
                      {16777216.0f, "16777216.000000\n"}};
    for (const FloatCase& c : floatCases) {
        Value a(Type::FLOAT), back(Type::FLOAT);
        a.as<float>() = c.value;
        EXPECT_EQ(saved(Type::FLOAT, 0, a.p), c.line);
        ASSERT_TRUE(loaded(Type::FLOAT, 0, back.p, saved(Type::FLOAT, 0, a.p)));
        // Compares bit patterns, since == would take 0.0 and -0.0 for the same value and miss a
        // lost sign.
        EXPECT_EQ(FloatBits::signedOf(back.as<float>()), FloatBits::signedOf(c.value)) << c.line;
    }
    const float floats[] = {0.0f,
                            -0.0f,
                            1.0f / 3.0f,
                            -1e-38f,
                            3.4e38f,
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::denorm_min()};
    for (float x : floats) {
        // NaN is left out for the text form of a float, but not for the point below, whose bit
        // patterns carry it unchanged.
        if (!std::isnan(x)) {
            Value f(Type::FLOAT), fBack(Type::FLOAT);
            f.as<float>() = x;
            ASSERT_TRUE(loaded(Type::FLOAT, 0, fBack.p, saved(Type::FLOAT, 0, f.p)));
            EXPECT_EQ(FloatBits::signedOf(fBack.as<float>()), FloatBits::signedOf(x)) << x;
        }
        Value a(Type::POINT), back(Type::POINT);
        a.as<VPoint>() = VPoint{x, -x, 1.0f};
        ASSERT_TRUE(loaded(Type::POINT, 0, back.p, saved(Type::POINT, 0, a.p)));
        EXPECT_EQ(FloatBits::signedOf(back.as<VPoint>().x), FloatBits::signedOf(x));
        EXPECT_EQ(FloatBits::signedOf(back.as<VPoint>().y), FloatBits::signedOf(-x));
    }
    Value nan(Type::POINT);
    nan.as<VPoint>() = VPoint{std::nanf(""), 0.0f, 0.0f};
    // Equality of points compares the floats and not the memory: a NaN makes a point differ even
    // from itself at the same address.
    EXPECT_FALSE(Type::getType(Type::POINT)->valueEqual(0, nan.p, nan.p));
}

TEST_F(Values, StringLines) {
    struct Case {
        const char* line;
        bool ok;
        // The text expected afterwards. It runs from the first quote to the next one, or to the
        // end of the line if none follows. Without any quote the read fails and the earlier text
        // "kept" stays.
        const char* text;
    } cases[] = {
        {"no quote at all\n", false, "kept"},        {"\"\"\n", true, ""},
        {"\t\"abc\" // comment\n", true, "abc"},     {"\"open to the end\n", true, "open to the end"},
        {"before \"inner\" after\n", true, "inner"}, {"", false, "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Value s(Type::STRING);
        std::strcpy(&s.as<char>(), "kept");
        EXPECT_EQ(loaded(Type::STRING, 0, s.p, c.line), c.ok);
        EXPECT_STREQ(&s.as<char>(), c.text);
    }
}

TEST_F(Values, ALongStringLineIsCutToTheValue) {
    // A line may hold 999 characters; the value holds 255.
    Value s(Type::STRING);
    // With both quotes and the line end this makes 993 characters, which fits the line limit but
    // is far more than the value can take.
    std::string long_(990, 'x');
    char* bytes = &s.as<char>();
    // A guard behind the value shows whether the read wrote past it.
    std::vector<char> block(600, '#');
    // Given an address, newValue builds the value there, so the block owns the memory and the
    // value is not deleted on its own.
    void* inBlock = Type::getType(Type::STRING)->newValue(0, block.data());
    ASSERT_TRUE(loaded(Type::STRING, 0, inBlock, "\"" + long_ + "\"\n"));
    EXPECT_EQ(std::strlen(block.data()), 255u);
    // The value covers bytes 0 to 255, so this is the first byte behind it.
    EXPECT_EQ(block[256], '#');
    // The same cut has to happen on the path where no closing quote ends the text.
    ASSERT_TRUE(loaded(Type::STRING, 0, s.p, "\"" + long_ + "\n"));
    EXPECT_EQ(std::strlen(bytes), 255u);
}

TEST_F(Values, BoolWords) {
    struct Case {
        const char* line;
        // The word expected in a fresh value. Only "true", in any case, sets it; "1" and "yes"
        // read successfully as false.
        int32_t word;
    } cases[] = {{"true\n", 1}, {"TRUE\n", 1}, {"tRuE\n", 1}, {"1\n", 0}, {"false\n", 0}, {"yes\n", 0}};
    for (const Case& c : cases) {
        Value b(Type::BOOL);
        EXPECT_TRUE(loaded(Type::BOOL, 0, b.p, c.line));
        EXPECT_EQ(b.as<int32_t>(), c.word) << c.line;
    }
    // Reading sets the low byte only; saving tests that byte, showing the word.
    Value b(Type::BOOL);
    // A word that is not zero while its low byte is, which makes the two tests disagree.
    b.as<int32_t>() = 0x100;
    EXPECT_EQ(saved(Type::BOOL, 0, b.p), "false\n");
    EXPECT_EQ(shown(Type::BOOL, 0, b.p), "True");
    ASSERT_TRUE(loaded(Type::BOOL, 0, b.p, "true\n"));
    // The low byte becomes 1 and the 0x100 above it stays, giving 0x101.
    EXPECT_EQ(b.as<int32_t>(), 0x101);
}

TEST_F(Values, MissingLinesAndTokensFailAndKeepTheValue) {
    for (int id : {Type::INT, Type::FLOAT, Type::BOOL, Type::LINEAR_DIRECTION, Type::SEQUENCE, Type::ENTITY,
                   Type::POINT}) {
        SCOPED_TRACE(Type::getType(id)->name);
        Value v(id);
        std::vector<char> before(std::size_t(v.type->size));
        // Takes the raw bytes before the read, so a change in any part of the value is noticed.
        std::memcpy(before.data(), v.p, before.size());
        EXPECT_FALSE(loaded(id, 0, v.p, ""));
        EXPECT_EQ(std::memcmp(before.data(), v.p, before.size()), 0);
    }
    Value p(Type::POINT);
    // Two tokens where a point needs three.
    EXPECT_FALSE(loaded(Type::POINT, 0, p.p, "1 2\n"));
    Value v(Type::VOID);
    // Void has no saved form: nothing is written for it, and no line can be read into it.
    EXPECT_FALSE(loaded(Type::VOID, 0, v.p, "0\n"));
    EXPECT_EQ(saved(Type::VOID, 0, v.p), "");
}

TEST_F(Values, IntegersReadTheirLeadingDigits) {
    struct Case {
        const char* line;
        // The digits up to the first other character count, and a line without any gives 0 and
        // still succeeds. 4294967297 is 2 to the power of 32 plus 1, of which the low 32 bits
        // leave 1.
        int32_t value;
    } cases[] = {{"12abc\n", 12}, {"abc\n", 0}, {"-7 //comment\n", -7}, {"+3\n", 3}, {"4294967297\n", 1}};
    for (const Case& c : cases) {
        Value i(Type::INT);
        EXPECT_TRUE(loaded(Type::INT, 0, i.p, c.line));
        EXPECT_EQ(i.as<int32_t>(), c.value) << c.line;
    }
}

TEST_F(Values, EnumerationSymbols) {
    Value d(Type::LINEAR_DIRECTION);
    // Symbols are matched without regard to case, though they are saved in the case of the table.
    EXPECT_TRUE(loaded(Type::LINEAR_DIRECTION, 0, d.p, "backward\n"));
    EXPECT_EQ(d.as<int32_t>(), 1);
    EXPECT_TRUE(boxes.empty());
    // An unknown symbol is reported; the read still counts.
    EXPECT_TRUE(loaded(Type::LINEAR_DIRECTION, 0, d.p, "SIDEWAYS\n"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "ERROR: EnumTable::findIndex(symbol): nonexistant symbol: SIDEWAYS");
}

TEST_F(Values, ReferencesShowTheirLastNamePartWhenAskedShort) {
    Type* t = Type::getType(Type::PROTOTYPE);
    t->addElementToEnumeration(5, "objects/a/b", EnumElement::DATA, "ent");
    Value v(Type::PROTOTYPE);
    v.as<int32_t>() = 5;
    EXPECT_EQ(shown(Type::PROTOTYPE, 0, v.p, false), "b");
    EXPECT_EQ(shown(Type::PROTOTYPE, 0, v.p, true), "objects/a/b");
    // The saved comment holds the full name; shortening belongs to the shown text alone.
    EXPECT_EQ(saved(Type::PROTOTYPE, 0, v.p), "5 //objects/a/b\n");
}

TEST_F(Values, EntitiesShowTheirElementNameWhenTheEntityTypeHasOne) {
    Type::getType(Type::ENTITY)->addElementToEnumeration(19, "fleet/flagship", EnumElement::NONE, nullptr);
    // A camera value, while the name was added to the entity type: the name is looked up there for
    // subtypes too.
    Value e(Type::CAMERA);
    e.as<Handle>().set(2, 19);
    EXPECT_EQ(shown(Type::CAMERA, 0, e.p, false), "flagship");
    EXPECT_EQ(shown(Type::CAMERA, 0, e.p, true), "fleet/flagship");
}

TEST_F(Values, PlayingSoundsWithoutASoundManagerAreNotPlaying) {
    Value s(Type::PLAYING_SOUND);
    s.as<Handle>().set(0, 3);
    EXPECT_EQ(shown(Type::PLAYING_SOUND, 0, s.p), "not playing");
}

TEST_F(Values, CopyAndCompare) {
    Value a(Type::STRING), b(Type::STRING);
    std::strcpy(&a.as<char>(), "Case");
    std::strcpy(&b.as<char>(), "case");
    EXPECT_FALSE(a.type->valueEqual(0, a.p, b.p));
    // The target comes before the source.
    a.type->assignValue(0, b.p, a.p);
    EXPECT_TRUE(a.type->valueEqual(0, a.p, b.p));

    Value h(Type::ENTITY), k(Type::ENTITY);
    h.as<Handle>().set(1, 8);
    k.as<Handle>().set(5, 8);
    EXPECT_TRUE(h.type->valueEqual(0, h.p, k.p)); // handles compare by id
    // Puts the handle back into its initial state, the dummy.
    h.type->initValue(0, h.p);
    EXPECT_TRUE(h.as<Handle>().isDummy());

    Value p(Type::POINT);
    p.as<VPoint>() = VPoint{1, 2, 3};
    // A null source resets the value to its initial state, so z goes from 3 to 0.
    p.type->assignValue(0, p.p, nullptr);
    EXPECT_EQ(p.as<VPoint>().z, 0.0f);
}

} // namespace
