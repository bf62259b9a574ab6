/*
 * Runs DefinedShaderManager against shader files written into a RunTree, with a MessageCapture
 * standing in for the user who would see the boxes. The tests follow a file from parsing and
 * logging, through the messages of a failed parse, to shaders created by name from definitions the
 * manager keeps. Two rules recur: a failed parse leaves the caller's ShaderDef as it was, and
 * symbols defined by a file do not outlive its parse.
 */
#include "graphics/IShader.h"
#include "graphics/IShaderManager.h"
#include "graphics/shader/DefinedShaderManager.h"
#include "graphics/shader/Parameter.h"

#include "MessageCapture.h"
#include "RunTree.h"

#include <gtest/gtest.h>

namespace {

const char* const VALID = "FLOAT f = {1}\n"
                          "#if defined(HIGH)\n"
                          "FLOAT high\n"
                          "#endif\n"
                          "#define LOCAL\n"
                          "TECHNIQUE t { PASS p { STREAMMAP 0 { float3 POSITION } VP FIXED FP FIXED } }\n";

std::string readLog(const RunTree& tree) {
    return tree.read("shaderOutput.txt");
}

} // namespace

TEST(ShaderManager, ParsesAFileAndLogsItsPreprocessedText) {
    RunTree tree;
    tree.write("data/shaders/valid.shader", VALID);
    MessageCapture boxes;
    DefinedShaderManager m;
    m.addPreprocSymbol("HIGH");
    ShaderDef def;
    ASSERT_TRUE(m.parseFromFile("valid.shader", &def)) << boxes.texts();
    EXPECT_EQ(def.name, "valid.shader");
    // HIGH was added before the parse, so the #if block stays and there are two parameters, f and
    // high; without the symbol only f would be left.
    EXPECT_EQ(def.parameters.size(), 2u);
    EXPECT_EQ(def.techniques.size(), 1u);
    EXPECT_TRUE(boxes.shown().empty());
    // The file's own define lasts only for its parse; outside symbols stay.
    EXPECT_FALSE(m.isPreprocSymbolDefined("LOCAL"));
    EXPECT_TRUE(m.isPreprocSymbolDefined("HIGH"));
    std::string log = readLog(tree);
    EXPECT_NE(log.find("Shader file name : valid.shader"), std::string::npos) << log;
    EXPECT_NE(log.find("FLOAT high"), std::string::npos);
    // The log takes the text after preprocessing, so the kept FLOAT high line is there while the
    // directive around it is gone.
    EXPECT_EQ(log.find("#if"), std::string::npos);
}

TEST(ShaderManager, FailuresAreReportedAndLeaveTheDefinition) {
    RunTree tree;
    tree.write("data/shaders/bad.shader", "TECHNIQUE t { }\n");
    tree.write("data/shaders/badpre.shader", "#endif\nFLOAT f\n");
    tree.write("data/shaders/inc.shader", "FLOAT f\n#include \"gone.shader\"\n");
    DefinedShaderManager m;
    struct Case {
        const char* file;
        std::vector<std::string> messages;
    };
    // The cause comes first and the line naming the requested file last. For inc.shader the first
    // box therefore names the include, gone.shader, and the second the file that asked for it.
    const Case cases[] = {
        {"missing.shader",
         {"Cannot open shader file : missing.shader\n", "Cannot parse : missing.shader\n\n"}},
        {"inc.shader", {"Cannot open shader file : gone.shader\n", "Cannot parse : inc.shader\n\n"}},
        {"bad.shader",
         {"Shader Parser : parse error, unexpected RB, expecting PASS, but found } in line 1\n",
          "Cannot parse : bad.shader\n\n"}},
        {"badpre.shader",
         {"Shader Parser preproc error : file badpre.shader, line 1\nError parse error, unexpected "
          "PREPROC_ENDIF, "
          "expecting $ or PREPROC_IF, but found #endif in line 1\n",
          "Cannot parse : badpre.shader\n\n"}},
    };
    for (const Case& c : cases) {
        // A new capture for each case empties the list, so the box count below belongs to one
        // parse, while the manager is the same throughout.
        MessageCapture boxes;
        ShaderDef def;
        def.name = "before";
        EXPECT_FALSE(m.parseFromFile(c.file, &def)) << c.file;
        EXPECT_EQ(def.name, "before");
        ASSERT_EQ(boxes.shown().size(), c.messages.size()) << c.file << boxes.texts();
        for (size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(boxes.shown()[i].text, c.messages[i]);
            EXPECT_EQ(boxes.shown()[i].caption, "ShaderParser Error");
        }
    }
    MessageCapture quiet;
    // Without a definition to fill, the call fails with no box, although the text itself is valid.
    EXPECT_FALSE(m.parseFromString("FLOAT f", nullptr));
    EXPECT_TRUE(quiet.shown().empty());
}

TEST(ShaderManager, SymbolsDefinedByAFailedParseAreDroppedToo) {
    RunTree tree;
    // The define comes before the broken TECHNIQUE, so the failure path has a symbol to clean up.
    tree.write("bin/local.shader", "#define DURING\nTECHNIQUE\n");
    MessageCapture boxes;
    DefinedShaderManager m;
    ShaderDef def;
    EXPECT_FALSE(m.parseFromFile("local.shader", &def));
    EXPECT_FALSE(m.isPreprocSymbolDefined("DURING"));
}

TEST(ShaderManager, CreatesShadersByNameFromKeptDefinitions) {
    RunTree tree;
    tree.write("data/shaders/effect.shader", VALID);
    tree.write("data/shaders/broken.shader", "FLOAT\n");
    MessageCapture boxes;
    DefinedShaderManager m;
    // The name may lack the extension and differ in case from the file; both spellings here give a
    // shader, and each call gives a new one that the test deletes itself.
    IShader* a = m.createShader("Effect", nullptr);
    ASSERT_NE(a, nullptr) << boxes.texts();
    IShader* b = m.createShader("effect.shader", nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    ASSERT_NE(a->getParameter("f"), nullptr);
    EXPECT_FLOAT_EQ(a->getParameter("f")->getFloat(), 1.0f);
    EXPECT_STREQ(a->getTechniqueDesc(0)->name, "t");
    EXPECT_EQ(m.getDef("Effect"), m.getDef("Effect"));
    delete a;
    delete b;
    EXPECT_EQ(m.createShader("broken", nullptr), nullptr);
    // Counted after the first failure, so the second request for broken must fail again without
    // adding a box.
    size_t shown = boxes.shown().size();
    EXPECT_EQ(m.createShader("broken", nullptr), nullptr);
    EXPECT_EQ(boxes.shown().size(), shown); // reported once
    for (const char* none : {"none", "NONE", ""})
        EXPECT_EQ(m.createShader(none, nullptr), nullptr);
    EXPECT_EQ(m.createShader(nullptr, nullptr), nullptr);
    EXPECT_EQ(boxes.shown().size(), shown); // no file is looked for
}
