/*
 * Checks how declarations in text become typed blocks of memory. parseType reads a single type,
 * and parseStructure turns a declaration into ParamInfo records. The size, offset, create, copy,
 * save, load and destroy functions then walk those records beside a raw block. A block therefore
 * has to be used with the same records and count it was laid out from, and its values must be
 * destroyed before their storage goes away.
 */
#include "ScriptTypesFixture.h"

#include "foundation/File.h"
#include "foundation/Handle.h"
#include "script/ParamInfo.h"
#include "script/Type.h"
#include "script/VCollection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Structures = ScriptTypesFixture;

// On success a type text gives a type id and a collection depth: 0 for a plain value, 2 for a
// collection of collections. A collection without a depth is refused, and so is one nested too
// deeply.
TEST_F(Structures, TypeTexts) {
    struct Case {
        const char* text;
        bool ok;
        int typeId;
        int collection;
    } cases[] = {
        {"VInt", true, 7, 0},
        {"XInt", true, 7, 0}, // the first character is not checked
        {"Vint", false, 0, 0},
        {"VNoSuchType", false, 0, 0},
        {"", false, 0, 0},
        {"V", false, 0, 0},
        {"collection(VEntity, 2)", true, 10, 2},
        {"collection(VInt,1)", true, 7, 1},
        {"collection(VEntity)", false, 0, 0},
        {"collection(VNope, 1)", false, 0, 0},
        {"collection", false, 0, 0},
        {"collection(VInt, 100000)", false, 0, 0}, // deeper than any reader may recurse
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // -5 is no expected result, so an output that was not written would show. After a refusal
        // the outputs are not looked at.
        int typeId = -5, collection = -5;
        EXPECT_EQ(Type::parseType(c.text, &typeId, &collection), c.ok);
        if (c.ok) {
            EXPECT_EQ(typeId, c.typeId);
            EXPECT_EQ(collection, c.collection);
        }
    }
}

// One expected record. The late parameters are pairs of type id and name.
struct Expected {
    int typeId;
    int collection;
    const char* name;
    bool fixed;
    bool late;
    std::vector<std::pair<int, std::string>> lateParams;
};

// Parses a declaration and compares it record by record. The counts are asserted before the loops,
// so a short result does not lead to reading past the expected list.
void expectRecords(const char* text, const std::vector<Expected>& expected) {
    SCOPED_TRACE(text);
    ParamInfo out[8];
    int n = Type::parseStructure(out, text, 8);
    ASSERT_EQ(n, int(expected.size()));
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].typeId, expected[i].typeId);
        EXPECT_EQ(out[i].collection, expected[i].collection);
        EXPECT_STREQ(out[i].name, expected[i].name);
        EXPECT_EQ(out[i].fixed, expected[i].fixed);
        EXPECT_EQ(out[i].late, expected[i].late);
        ASSERT_EQ(out[i].lateCount, int(expected[i].lateParams.size()));
        for (int j = 0; j < out[i].lateCount; ++j) {
            EXPECT_EQ(out[i].lateParams[j].typeId, expected[i].lateParams[j].first);
            EXPECT_EQ(out[i].lateParams[j].name, expected[i].lateParams[j].second);
        }
    }
}

// Type ids used here: 2 String, 3 Point, 7 Int, 8 Float, 9 Bool, 10 Entity, 35 Ship.
TEST_F(Structures, Declarations) {
    expectRecords("fixed VString name; VEntity target; VInt uinfoID;", {{2, 0, "name", true, false, {}},
                                                                        {10, 0, "target", false, false, {}},
                                                                        {7, 0, "uinfoID", false, false, {}}});
    expectRecords("fixed VString name; collection(VEntity, 1) entities;",
                  {{2, 0, "name", true, false, {}}, {10, 1, "entities", false, false, {}}});
    expectRecords("late(VBool,condition, VShip ship);", {{9, 0, "condition", false, true, {{35, "ship"}}}});
    // A lone semicolon in place of the sub-parameters makes a late parameter without any.
    expectRecords("late(VBool, condition, ;);", {{9, 0, "condition", false, true, {}}});
    expectRecords("VInt a; late(VBool, cond, VShip s, VInt n); VFloat f;",
                  {{7, 0, "a", false, false, {}},
                   {9, 0, "cond", false, true, {{35, "s"}, {7, "n"}}},
                   {8, 0, "f", false, false, {}}});
    // A bare VCollection has no element type: id -1 with depth 1. The keyword is also accepted in
    // capitals.
    expectRecords("VCollection things; COLLECTION(VPoint, 3) deep;",
                  {{-1, 1, "things", false, false, {}}, {3, 3, "deep", false, false, {}}});
    // An unknown type is not refused here: the record has no type.
    expectRecords("VNoSuchType x;", {{-1, 0, "x", false, false, {}}});
    expectRecords("", {});
    // A long name is cut to 29 characters, not refused.
    expectRecords("VInt averyveryverylongparameternamethatgoeson;",
                  {{7, 0, "averyveryverylongparameternam", false, false, {}}});
    // Without records to fill or a text to read, the result is 0 records.
    EXPECT_EQ(Type::parseStructure(nullptr, "VInt a;", 8), 0);
    ParamInfo one[1];
    EXPECT_EQ(Type::parseStructure(one, nullptr, 1), 0);
    // Never more records than the caller has room for.
    EXPECT_EQ(Type::parseStructure(one, "VInt a; VInt b; VInt c;", 1), 1);
}

// Byte offsets in the first block: a 0, cond 4, late int 8, s 12, n 20, f 24, end 28.
TEST_F(Structures, LayoutAndOffsets) {
    ParamInfo info[8];
    int n = Type::parseStructure(info, "VInt a; late(VBool, cond, VShip s, VInt n); VFloat f;", 8);
    ASSERT_EQ(n, 3);
    // a, cond, the late int, s (two ints), n, f.
    EXPECT_EQ(Type::calcParamSize(info[0]), 4);
    // The late int counts as part of the late parameters: 4 + 8 + 4 = 16, and 20 with the value of
    // cond.
    EXPECT_EQ(Type::calcLateParamsSize(info[1]), 4 + 8 + 4);
    EXPECT_EQ(Type::calcParamSize(info[1]), 4 + 4 + 8 + 4);
    EXPECT_EQ(Type::calcStructureSize(info, n), 4 + 4 + 4 + 8 + 4 + 4);
    // An offset is matched to a record only where that parameter starts; a place inside a
    // parameter or at the end gives -1.
    EXPECT_EQ(Type::findParamByOffset(info, n, 0), 0);
    EXPECT_EQ(Type::findParamByOffset(info, n, 4), 1);
    EXPECT_EQ(Type::findParamByOffset(info, n, 24), 2);
    EXPECT_EQ(Type::findParamByOffset(info, n, 8), -1); // the late int
    EXPECT_EQ(Type::findParamByOffset(info, n, 28), -1);

    ParamInfo withCollection[2];
    Type::parseStructure(withCollection, "collection(VEntity, 1) e; VInt i;", 2);
    EXPECT_EQ(Type::calcParamSize(withCollection[0]), int(sizeof(VCollection)));
    EXPECT_EQ(Type::findParamByOffset(withCollection, 2, int(sizeof(VCollection))), 1);

    // A collection after a word starts on its own alignment.
    ParamInfo afterWord[2];
    Type::parseStructure(afterWord, "VInt i; collection(VInt, 1) c;", 2);
    // With an alignment of 8, the collection moves from 4 to 8, and bytes 4 to 7 are padding.
    int at = int(alignof(VCollection));
    EXPECT_EQ(Type::calcStructureSize(afterWord, 2), at + int(sizeof(VCollection)));
    EXPECT_EQ(Type::findParamByOffset(afterWord, 2, at), 1);
    // With an alignment of 4 there is no padding, and offset 4 is the collection itself.
    if (at > 4) {
        EXPECT_EQ(Type::findParamByOffset(afterWord, 2, 4), -1);
    }
}

// Values of a structure block at byte offsets.
template <class T> T& at(void* block, int offset) {
    // Neither type nor bounds are checked: the offset must be one where a T really lies in the
    // block.
    return *reinterpret_cast<T*>(static_cast<char*>(block) + offset);
}

// Takes one block with each sort of value through copying, saving, loading and resetting. The
// offsets are worked out by hand, so a change in layout shows here first.
TEST_F(Structures, ValuesSaveCopyAndReadBack) {
    const char* declaration =
        "VInt a; fixed VString s; late(VBool, cond, VEntity e); collection(VInt, 1) list;";
    ParamInfo info[8];
    int n = Type::parseStructure(info, declaration, 8);
    ASSERT_EQ(n, 4);
    // a 0, s 4, cond 260, late int 264, e 268, list 280 (after 4 bytes that
    // align the collection object).
    void* block = Type::newStructure(info, n, nullptr);
    at<int32_t>(block, 0) = 42;
    std::strcpy(&at<char>(block, 4), "hello world");
    at<int32_t>(block, 260) = 1;
    at<int32_t>(block, 264) = 1234; // the interpreter's code position
    at<Handle>(block, 268).set(3, 77);
    VCollection& list = at<VCollection>(block, 280);
    // The repeated 5 must survive, as a collection keeps its order and its duplicates.
    for (int v : {5, 6, 5}) {
        int32_t w = v;
        ASSERT_TRUE(list.add(&w));
    }

    void* copy = Type::newStructure(info, n, nullptr);
    // Copying takes the late int along, since the copy needs the same code position; the
    // collection is compared by its contents.
    Type::assignStructure(info, n, copy, block);
    EXPECT_EQ(at<int32_t>(copy, 0), 42);
    EXPECT_STREQ(&at<char>(copy, 4), "hello world");
    EXPECT_EQ(at<int32_t>(copy, 264), 1234);
    EXPECT_EQ(at<Handle>(copy, 268).getId(), 77);
    EXPECT_TRUE(at<VCollection>(copy, 280) == list);

    {
        // The inner scope closes the file, so that what was written can be read back.
        File f("structure.txt", File::WRITE, File::TEXT);
        Type::saveStructure(info, n, &f, 1, block);
    }
    // In place of the code position 1234 the late int's own byte offset, 264, is saved. The handle
    // is written as its id, and the collection as its count of 3 followed by the elements.
    EXPECT_EQ(tree.read("bin/structure.txt"),
              "\t42\n\t\"hello world\"\n\ttrue\n\t264\n\t77\n\t3\n\t5\n\t6\n\t5\n");

    // Plain bytes: loading constructs the values in them, so destroyStructure has to run before
    // the vector frees the storage.
    std::vector<char> readBack(std::size_t(Type::calcStructureSize(info, n)));
    {
        File f("structure.txt", File::READ, File::TEXT);
        ASSERT_TRUE(Type::loadStructure(info, n, &f, readBack.data()));
    }
    EXPECT_EQ(at<int32_t>(readBack.data(), 0), 42);
    EXPECT_STREQ(&at<char>(readBack.data(), 4), "hello world");
    EXPECT_EQ(at<int32_t>(readBack.data(), 260), 1);
    EXPECT_EQ(at<Handle>(readBack.data(), 268).getId(), 77);
    EXPECT_EQ(at<Handle>(readBack.data(), 268).getIndex(), -1); // found again on first use
    EXPECT_TRUE(at<VCollection>(readBack.data(), 280) == list);
    Type::destroyStructure(info, n, readBack.data());

    // Resets a block whose values already exist: numbers to 0, the string to empty, the collection
    // emptied.
    Type::initStructure(info, n, block);
    EXPECT_EQ(at<int32_t>(block, 0), 0);
    EXPECT_STREQ(&at<char>(block, 4), "");
    EXPECT_TRUE(at<VCollection>(block, 280).isEmpty());
    EXPECT_EQ(at<int32_t>(block, 264), 1234); // late ints are left alone

    // Blocks from newStructure go back through deleteStructure, while the vector above needed
    // destroyStructure alone.
    Type::deleteStructure(info, n, copy);
    Type::deleteStructure(info, n, block);
}

// The collection comes first so that each later failure happens when it has already been read. A
// complete text is the count 2, the elements 1 and 2, a quoted string and the Int 7.
TEST_F(Structures, AReadFailureDestroysWhatWasRead) {
    ParamInfo info[8];
    int n = Type::parseStructure(info, "collection(VInt, 1) list; VString s; VInt i;", 8);
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"2\n1\n2\n\"s\"\n7\n", true},
        {"2\n1\n2\n\"s\"\n", false}, // the last value missing
        {"2\n1\n2\nno quote\n7\n", false},
        {"3\n1\n", false}, // the collection cut short
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        tree.write("bin/short.txt", c.text);
        std::vector<char> block(std::size_t(Type::calcStructureSize(info, n)));
        File f("short.txt", File::READ, File::TEXT);
        // The caller destroys the values after a success only; doing so after a failure would
        // destroy the collection twice.
        EXPECT_EQ(Type::loadStructure(info, n, &f, block.data()), c.ok);
        // A failed read has destroyed its values itself.
        if (c.ok)
            Type::destroyStructure(info, n, block.data());
    }
}

// cond lies at 0, its late int at 4 and n at 8, so the one offset accepted in the saved text is 4.
// Both a too large and a negative number must fail the load.
TEST_F(Structures, ALateOffsetThatIsNotItsOwnIsRefused) {
    ParamInfo info[8];
    int n = Type::parseStructure(info, "late(VBool, cond, VInt n);", 8);
    for (const char* text : {"true\n4\n7\n", "true\n999999\n7\n", "true\n-4\n7\n"}) {
        tree.write("bin/late.txt", text);
        std::vector<char> block(std::size_t(Type::calcStructureSize(info, n)));
        File f("late.txt", File::READ, File::TEXT);
        bool own = std::string(text) == "true\n4\n7\n";
        EXPECT_EQ(Type::loadStructure(info, n, &f, block.data()), own) << text;
        if (own) {
            // Reading went on after the offset, and n has its value.
            EXPECT_EQ(at<int32_t>(block.data(), 8), 7);
            Type::destroyStructure(info, n, block.data());
        }
    }
}

} // namespace
