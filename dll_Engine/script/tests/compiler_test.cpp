/*
 * Compiles small script expressions from text files and compares the code words, the error text
 * and the place where reading stopped. Each test goes through the fixture's compile(), which
 * writes the text to a file, has Action::parseExpression fill the shared Action::tempCodeBlock and
 * copies the words out before the next compile overwrites them. The three globals made in SetUp
 * are the variables the texts name by number. Messages are read from the static
 * Action::compileError and from the boxes the base fixture collects.
 */
#include "ScriptRunFixture.h"

#include "foundation/File.h"
#include "script/Action.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "script/Variable.h"
#include "script/VariableList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Compiler : public ScriptRunFixture {
protected:
    void SetUp() override {
        ScriptRunFixture::SetUp();
        // The ids 3, 4 and 5 are written into the test texts and the expected words, so "g", "3"
        // in a text means flag. Changing an id here breaks the tables below.
        addGlobal(3, "flag", Type::BOOL);
        addGlobal(4, "count", Type::INT);
        addGlobal(5, "speed", Type::FLOAT);
    }

    // Compiles the text; the words, or nothing when it fails. rest gets the
    // first line left unread.
    bool compile(const std::string& text, int typeId, int collection, std::vector<int>* words,
                 std::string* rest = nullptr) {
        // Gives each compile a file of its own: expr1.txt, expr2.txt and so on, counted across all
        // tests in the process.
        static int n = 0;
        std::string name = "expr" + std::to_string(++n) + ".txt";
        tree.write("bin/" + name, text);
        File file;
        EXPECT_TRUE(file.open(name.c_str(), File::READ, File::TEXT));
        Sequence sequence(nullptr);
        VariableList constants;
        int position = 0;
        bool ok = Action::parseExpression(&sequence, &file, Action::tempCodeBlock, &position, typeId,
                                          collection, &constants);
        // The position is in bytes and a word is four of them, so position 16 gives four words.
        // After a failure the block may hold half an expression, and nothing is copied.
        words->assign(Action::tempCodeBlock, Action::tempCodeBlock + (ok ? position / 4 : 0));
        if (rest) {
            // Reads on from where the compiler left the file, which shows how much of the text it
            // consumed.
            const char* line = file.getLine();
            *rest = line ? line : "";
        }
        return ok;
    }
};

// Every node becomes a kind word and a number: 0 a function, 1 a global, 3 a constant, 4 a late
// parameter, 5 what "e" names. "f Not( g 3 )" thus gives 0, 85, 1, 3. After a 3 stands the
// constant's place in the list and not its value, so the constant 2 in IntSum gives 3, 0. A typeId
// of -1 leaves the expected type open, which a bare constant can't do with.
TEST_F(Compiler, ExpressionsToWords) {
    struct Case {
        const char* text;
        int typeId;
        int collection;
        std::vector<int> words; // empty: the compile fails
        const char* error;
    } cases[] = {
        {"f\nNot(\ng\n3\n)\n", -1, -1, {0, 85, 1, 3}, ""},
        {"f\n\tWaitUntil(\n\t\tf:\n\t\t\tNot(\n\t\t\t\tg:\n\t\t\t\t\t3 //flag\n\t\t\t)\n\t)\n",
         -1,
         -1,
         {0, 0, 0, 85, 1, 3},
         ""},
        {"f\nIntSum(\nc\n2\ng\n4\n)\n", Type::INT, 0, {0, 53, 3, 0, 1, 4}, ""},
        {"g:\n\t\t5 // speed\n", Type::FLOAT, 0, {1, 5}, ""},
        // A late parameter is typed like any argument: ChooseEntities hands
        // its condition an entity.
        {"f\nChooseEntities(\nf\nEntityExists(\np\n0\n)\n)\n", Type::ENTITY, 1, {0, 103, 0, 99, 4, 0}, ""},
        {"f\nChooseEntities(\nf\nIntEqual(\np\n0\nc\n1\n)\n)\n",
         Type::ENTITY,
         1,
         {},
         "late parameter 0 is VEntity, VInt expected"},
        {"f\nChooseEntities(\nf\nIntEqual(\nf\nCollectionSize(\np\n0\n)\nc\n1\n)\n)\n",
         Type::ENTITY,
         1,
         {},
         "late parameter 0 is VEntity, a collection expected"},
        {"f\nChooseEntities(\nf\nEntityExists(\np\n1\n)\n)\n", Type::ENTITY, 1, {}, "no late parameter 1"},
        {"p\n2\n", Type::INT, 0, {}, "no late parameter 2"},
        {"e\n1\n", -1, -1, {5, 1}, ""},
        {"f\nIntSum(\nc\n2\ng\n4\n)\n", Type::BOOL, 0, {}, "IntSum returns VInt, VBool expected"},
        {"f\nNoSuchThing(\n)\n", -1, -1, {}, "unknown function NoSuchThing"},
        {"g\n4\n", Type::BOOL, 0, {}, "variable count is VInt, VBool expected"},
        {"g\n9\n", -1, -1, {}, "no variable 9"},
        {"g\n-1\n", -1, -1, {}, "no variable -1"},
        {"g\n4\n", Type::INT, 1, {}, "variable count is VInt, collection(VInt, 1) expected"},
        {"f\nCollectionSize(\nc\n3\n)\n", Type::INT, 0, {}, "a constant needs a type"},
        {"c\n1\n", -1, -1, {}, "a constant needs a type"},
        {"f\nIntSum(\nc\n1\n", Type::INT, 0, {}, "end of file in an expression"},
        {"f\nNot(\ng\n3\ng\n3\n)\n", -1, -1, {}, "\")\" expected after the arguments of Not"},
        {"x\n1\n", -1, -1, {}, "unknown node \"x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<int> words;
        bool ok = compile(c.text, c.typeId, c.collection, &words);
        EXPECT_EQ(ok, !c.words.empty());
        EXPECT_EQ(words, c.words);
        // Successful cases expect an empty text here even right after a failing one, so a compile
        // has to reset the static error.
        EXPECT_EQ(Action::compileError, c.error);
    }
}

TEST_F(Compiler, AFailedArgumentSkipsToTheActionsEnd) {
    std::vector<int> words;
    std::string rest;
    // The second of three arguments fails: the third is never read.
    EXPECT_FALSE(compile("f\nVectorFromComponents(\nc\n1.0\ng\n4\nc\n3.0\n)\nEND\nnext line\n", -1, -1,
                         &words, &rest));
    // The failing argument is count, an integer variable. Reading goes on past the rest of the
    // expression and the END line, so the next action starts on a clean line.
    EXPECT_EQ(rest, "next line");
    // An expression cut short by its own "end" does not eat the next action.
    EXPECT_FALSE(compile("f\nIntSum(\nc\n1\nend\nact\n", Type::INT, 0, &words, &rest));
    // The "end" was met while an argument was expected, so it is already consumed; skipping to
    // another one would swallow "act".
    EXPECT_EQ(rest, "act");
}

TEST_F(Compiler, SameTextSameWordsAndConstants) {
    const char* text = "f\nSum(\nc\n1.500000\ng\n5\n)\n";
    std::vector<int> first, second;
    ASSERT_TRUE(compile(text, Type::FLOAT, 0, &first));
    ASSERT_TRUE(compile(text, Type::FLOAT, 0, &second));
    EXPECT_EQ(first, second);
    // The constant's place is 0 both times because compile() starts with an empty constant list on
    // each call.
    EXPECT_EQ(first, (std::vector<int>{0, 52, 3, 0, 1, 5}));
}

TEST_F(Compiler, CodeBufferBounded) {
    // Deep nesting is refused before it runs the compiler's stack out.
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "f\nNot(\n";
    deep += "g\n3\n";
    for (int i = 0; i < 300; ++i)
        deep += ")\n";
    std::vector<int> words;
    EXPECT_FALSE(compile(deep + "end\n", -1, -1, &words));
    EXPECT_EQ(Action::compileError, "expression nested too deeply");

    // A wide tree of more code than the buffer holds (9,841 nodes) fails
    // with a message instead of writing past it.
    std::string wide;
    // A lambda has no name to call itself by, so it receives itself as the first argument. Each
    // level writes a call with three subtrees, and depth 0 writes a string constant.
    auto tree = [&wide](auto& self, int depth) -> void {
        if (depth == 0) {
            wide += "c\n\"a\"\n";
            return;
        }
        wide += "f\nStringConcat3(\n";
        for (int i = 0; i < 3; ++i)
            self(self, depth - 1);
        wide += ")\n";
    };
    // Depth 8 gives 6,561 constants and 3,280 calls, 9,841 nodes of two words each, while the
    // nesting stays far below the 300 levels refused above.
    tree(tree, 8);
    wide += "end\n";
    // Drops whatever the deep expression reported, so the count of one below is about the wide
    // tree alone.
    boxes.clear();
    EXPECT_FALSE(compile(wide, Type::STRING, 0, &words));
    EXPECT_EQ(Action::compileError, "the action is too long to compile");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "LOADING ERROR: Action too long to compile");
}

} // namespace
