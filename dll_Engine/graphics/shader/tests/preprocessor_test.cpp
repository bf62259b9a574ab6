/*
 * Exercises the two stages of shader text handling. ShaderPreprocessor::preprocess strips
 * comments, records #define names in a PreprocSymbols table and drops text under false #if
 * conditions; expand replaces #include lines with the files they name. The symbol table is shared
 * with the caller, so a test can seed it before a run and read it afterwards. Syntax errors from
 * preprocess appear as message boxes caught by MessageCapture, while expand reports through its
 * return value and failure(). The file tests build a RunTree, whose bin folder is where plain
 * names are looked up first.
 */
#include "graphics/shader/ShaderPreprocessor.h"

#include "MessageCapture.h"
#include "RunTree.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The symbols live here and not in the preprocessor, which run builds afresh for each call, so
// names defined by the text can still be read after the run. The name t.shader matters too: it is
// quoted in the expected error messages.
struct Pre {
    PreprocSymbols symbols;
    MessageCapture boxes;
    std::string out;
    bool run(const std::string& text) {
        out.clear();
        ShaderPreprocessor p(symbols, "../data/shaders");
        return p.preprocess(text, "t.shader", out);
    }
};

} // namespace

// One word defines itself, two words define the second with no value, three give a name and a
// value, and a fourth makes the whole line ignored. A lone "#define" or an empty string adds
// nothing. Spaces, tabs and the line end only separate words.
TEST(PreprocSymbols, AddTakesOneTwoOrThreeWords) {
    PreprocSymbols s;
    s.add("ALONE");
    s.add("#define");
    s.add("#define TWO");
    s.add("  #define\tTHREE  7 \n");
    s.add("#define FOUR 1 2");
    s.add("");
    // A name given without a value reads as "0", so isDefined is the call that tells whether a
    // name exists.
    EXPECT_EQ(s.value("ALONE"), "0");
    EXPECT_FALSE(s.isDefined("#define"));
    EXPECT_EQ(s.value("TWO"), "0");
    EXPECT_EQ(s.value("THREE"), "7");
    EXPECT_FALSE(s.isDefined("FOUR"));
    EXPECT_FALSE(s.isDefined("three")); // case-sensitive
    s.add("#define THREE 9");
    EXPECT_EQ(s.value("THREE"), "9");
    // Names are cut to 255 characters, so this 300-character name is found under its first 255.
    std::string longName = "#define " + std::string(300, 'n');
    s.add(longName.c_str());
    EXPECT_TRUE(s.isDefined(std::string(255, 'n')));
    // The four are ALONE, TWO, THREE and the cut name. The second THREE replaced the value "7" and
    // added no entry.
    EXPECT_EQ(s.symbols.size(), 4u);
}

TEST(ShaderPreprocessor, CommentsAreDroppedTextKept) {
    Pre p;
    // The line break inside the block comment goes with it, leaving the two spaces around it side
    // by side, while a line comment stops short of its line break. Output lines can therefore be
    // fewer than input lines.
    ASSERT_TRUE(p.run("a /* x\ny */ b // c\nd"));
    EXPECT_EQ(p.out, "a  b \nd");
    EXPECT_TRUE(p.boxes.shown().empty());
}

TEST(ShaderPreprocessor, DefineLinesDefineNamesOfTwoOrMoreCharacters) {
    Pre p;
    ASSERT_TRUE(p.run("#define AB 5\n#define X\n#DEFINE lower_1\n"));
    EXPECT_EQ(p.symbols.value("AB"), "0"); // the value stays in the text
    EXPECT_FALSE(p.symbols.isDefined("X"));
    EXPECT_TRUE(p.symbols.isDefined("lower_1"));
    // Just the directive and the name are removed: "#define AB 5" leaves " 5", and the last line
    // leaves its bare line end. The one-letter X is not taken as a define, so its line passes
    // through whole.
    EXPECT_EQ(p.out, " 5\n#define X\n\n");
}

TEST(ShaderPreprocessor, ConditionsKeepOrDropText) {
    struct Case {
        const char* condition;
        bool kept;
    };
    // With A and B defined and C not.
    const Case cases[] = {
        {"defined(A)", true},
        {"defined(C)", false},
        {"!defined(C)", true},
        {"!defined(A)", false},
        {"defined(A) && defined(B)", true},
        {"defined(A) && defined(C)", false},
        {"defined(C) || defined(B)", true},
        // Right grouping: C && (A || B) is false, (C && A) || B would be true.
        {"defined(C) && defined(A) || defined(B)", false},
        {"defined(A) || defined(C) && defined(C)", true},
        {"defined(C) || !defined(C)", true},
        {"DEFINED ( A ) && @ defined(B)", true},
    };
    for (const Case& c : cases) {
        Pre p;
        p.symbols.add("A");
        p.symbols.add("B");
        // The #if line goes together with its line end, but the line end after #endif stays. That
        // gives "x\nkept\n\ny" when kept and "x\n\ny" when dropped. The last condition also shows
        // that letter case, spaces and a stray @ do not matter.
        ASSERT_TRUE(p.run(std::string("x\n#if ") + c.condition + "\nkept\n#endif\ny")) << c.condition;
        EXPECT_EQ(p.out, c.kept ? "x\nkept\n\ny" : "x\n\ny") << c.condition;
    }
}

// A #define is recorded even when its block is dropped, so wrapping one in a false #if does not
// keep the name undefined.
TEST(ShaderPreprocessor, BlocksNestAndDefinesInDroppedBlocksStillCount) {
    Pre p;
    p.symbols.add("A");
    ASSERT_TRUE(p.run("#if defined(A)\na\n#if defined(NO)\nb\n#define HIDDEN\n#endif\nc\n#endif\nd"));
    EXPECT_EQ(p.out, "a\n\nc\n\nd"); // the line ends after each #endif stay
    EXPECT_TRUE(p.symbols.isDefined("HIDDEN"));
    Pre later;
    // Names take effect in reading order within a single run: LATE is already known when the next
    // line tests it.
    ASSERT_TRUE(later.run("#define LATE\n#if defined(LATE)\nyes\n#endif\n"));
    EXPECT_EQ(later.out, "\nyes\n\n");
}

// The first error ends the run with exactly one box, naming the token found and the tokens allowed
// there; $ stands for the end of the text. A negated term must come last, so "!defined(A) &&
// defined(B)" fails at && although "defined(C) || !defined(C)" is accepted. "#ifdef" is read as
// #if followed by the word def.
TEST(ShaderPreprocessor, SyntaxErrorsShowTheMessageAndStop) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"a\n#endif\nb",
         "Shader Parser preproc error : file t.shader, line 2\nError parse error, unexpected PREPROC_ENDIF, "
         "expecting $ or PREPROC_IF, but found #endif in line 2\n"},
        {"#if defined(A)\nopen",
         "Shader Parser preproc error : file t.shader, line 2\nError parse error, unexpected $, expecting "
         "PREPROC_IF or PREPROC_ENDIF, but found  in line 2\n"},
        {"#if !defined(A) && defined(B)\n#endif",
         "Shader Parser preproc error : file t.shader, line 1\nError parse error, unexpected PREPROC_AND, "
         "expecting PREPROC_IF_ENDLINE, but found && in line 1\n"},
        {"#if A\n#endif",
         "Shader Parser preproc error : file t.shader, line 1\nError parse error, unexpected PREPROC_SYM, "
         "expecting PREPROC_DEFINED or PREPROC_EXCL, but found A in line 1\n"},
        {"#ifdef A\n#endif",
         "Shader Parser preproc error : file t.shader, line 1\nError parse error, unexpected PREPROC_SYM, "
         "expecting PREPROC_DEFINED or PREPROC_EXCL, but found def in line 1\n"},
        {"#if defined A\n",
         "Shader Parser preproc error : file t.shader, line 1\nError parse error, unexpected PREPROC_SYM, "
         "expecting PREPROC_LP, but found A in line 1\n"},
        {"#if defined(A) defined(B)\n",
         "Shader Parser preproc error : file t.shader, line 1\nError parse error, unexpected "
         "PREPROC_DEFINED, "
         "expecting PREPROC_IF_ENDLINE or PREPROC_AND or PREPROC_OR, but found defined in line 1\n"},
        {"#if defined(A\n", "Shader Parser preproc error : file t.shader, line 1\nError parse error, "
                            "unexpected PREPROC_IF_ENDLINE, "
                            "expecting PREPROC_RP, but found \n in line 1\n"},
    };
    for (const Case& c : cases) {
        Pre p;
        EXPECT_FALSE(p.run(c.text)) << c.text;
        ASSERT_EQ(p.boxes.shown().size(), 1u) << c.text;
        EXPECT_EQ(p.boxes.shown()[0].text, c.message);
        EXPECT_EQ(p.boxes.shown()[0].caption, "ShaderParser Error");
    }
    // What came before the error is kept.
    Pre p;
    // Output is not emptied on failure, so callers must go by the return value and not by whether
    // out holds text.
    EXPECT_FALSE(p.run("before\n#endif\nafter"));
    EXPECT_EQ(p.out, "before\n");
}

TEST(ShaderPreprocessor, IncludesInlineFilesAndStopAtMissingFilesAndCycles) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;
        const char* top;
        bool ok;
        const char* out;
        const char* failure;
    };
    // A failed include does not end the expansion: the lines after it are still written, and the
    // failure shows in the false result and in failure(). Included text gets a closing line end if
    // it lacks one, and "\r\n" comes out as "\n". The cycle check ignores letter case, so A.SHADER
    // matches a.shader, yet the message quotes the name as written.
    const Case cases[] = {
        // Looked up under the name, then in the shader folder; both forms inline.
        {{{"bin/top.shader", "top1\n#include \"inc.shader\"\ntop2\r\n"},
          {"data/shaders/inc.shader", "inc1\n  #include <deep.shader>\ninc2"},
          {"data/shaders/deep.shader", "deep\n"}},
         "top.shader",
         true,
         "top1\ninc1\ndeep\ninc2\ntop2\n",
         ""},
        {{{"bin/top.shader", "a\n#include \"gone.shader\"\nb\n"}},
         "top.shader",
         false,
         "a\nb\n",
         "Cannot open shader file : gone.shader\n"},
        {{}, "nothing.shader", false, "", "Cannot open shader file : nothing.shader\n"},
        {{{"bin/a.shader", "a\n#include \"b.shader\"\n"}, {"bin/b.shader", "b\n#include \"A.SHADER\"\nb2\n"}},
         "a.shader",
         false,
         "a\nb\nb2\n",
         "Shader include cycle : A.SHADER\n"},
        {{{"bin/self.shader", "s\n#include \"self.shader\"\n"}},
         "self.shader",
         false,
         "s\n",
         "Shader include cycle : self.shader\n"},
        // Names from data never leave the game's folders, by either lookup.
        {{{"bin/abs.shader", "a\n#include \"/etc/hostname\"\nb\n"}},
         "abs.shader",
         false,
         "a\nb\n",
         "Cannot open shader file : /etc/hostname\n"},
    };
    for (const Case& c : cases) {
        // A new tree for each case, so a file written for one case cannot satisfy a lookup in the
        // next.
        RunTree tree;
        for (const auto& f : c.files)
            tree.write(f.first, f.second);
        PreprocSymbols symbols;
        MessageCapture boxes;
        ShaderPreprocessor p(symbols, "../data/shaders");
        std::string out;
        EXPECT_EQ(p.expand(c.top, out), c.ok) << c.top;
        EXPECT_EQ(out, c.out) << c.top;
        EXPECT_EQ(p.failure(), c.failure) << c.top;
        EXPECT_TRUE(boxes.shown().empty()); // the manager shows the failure
    }
}

TEST(ShaderPreprocessor, NamesClimbingAboveTheGameFolderAreRefused) {
    // The files exist, reached by climbing above the game's folder and back
    // in: refused all the same, as the top file and as an include.
    RunTree tree;
    // With a root folder called run1 this is "../run1": one step out of the tree and straight back
    // in. The include adds "../../" to climb from data/shaders to the root first, and the top name
    // below adds "../" to climb from bin.
    const std::string back = "../" + std::filesystem::path(tree.root()).filename().string();
    tree.write("data/shaders/top.shader", "t\n#include \"../../" + back + "/data/shaders/inc.shader\"\n");
    tree.write("data/shaders/inc.shader", "inc\n");
    PreprocSymbols symbols;
    ShaderPreprocessor p(symbols, "../data/shaders");
    std::string out;
    EXPECT_FALSE(p.expand("top.shader", out));
    EXPECT_EQ(out, "t\n");
    // rfind with position 0 tests for a prefix. The rest of the message holds the tree's folder
    // name, which the test does not fix.
    EXPECT_EQ(p.failure().rfind("Cannot open shader file : ../../", 0), 0u);
    out.clear();
    EXPECT_FALSE(p.expand(("../" + back + "/data/shaders/inc.shader").c_str(), out));
    EXPECT_EQ(out, "");
}

// No file here includes itself, so the cycle check cannot end this; the size bound has to.
// Unbounded, 4^12 = 16,777,216 copies of a 201-byte line would come to about 3.4 GB.
TEST(ShaderPreprocessor, RepeatedIncludesAreBoundedInSize) {
    RunTree tree;
    // Each level includes the next one four times: 4^12 lines without a bound.
    for (int i = 0; i < 12; ++i) {
        std::string next = "#include \"l" + std::to_string(i + 1) + ".shader\"\n";
        tree.write("bin/l" + std::to_string(i) + ".shader", next + next + next + next);
    }
    tree.write("bin/l12.shader", std::string(200, 'x') + "\n");
    PreprocSymbols symbols;
    ShaderPreprocessor p(symbols, "../data/shaders");
    std::string out;
    EXPECT_FALSE(p.expand("l0.shader", out));
    // The extra 300 bytes leave room for one 201-byte line that crosses the limit.
    EXPECT_LE(out.size(), static_cast<size_t>(ShaderPreprocessor::MAX_TEXT) + 300);
    EXPECT_EQ(p.failure().rfind("Shader text too large : ", 0), 0u);
}
