#include "foundation/FormattedLine.h"
#include "framework/Framework.h"

#include "RunTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string printed(int index, const InsertedText* inserted, int count, int size = 600) {
    std::string out(size, 'X');
    FormattedLine::print(&out[0], size, index, inserted, count);
    return out.c_str();
}

} // namespace

TEST(FormattedLine, LoadsAndFillsTemplates) {
    RunTree tree;
    tree.write("data/texts/arrive.txt", "\n%p arrives at %t!\nsfx_arrive\n");
    tree.write("data/texts/plain.txt", "No placeholders here\n");
    tree.write("data/texts/many.txt", "%a-%b-%c-%d-%e 100%\n");
    tree.write("data/texts/end.txt", "50%\n");
    tree.write("worlds/w/texts/plain.txt", "From the world\n");
    FormattedLine::clear();

    // without a framework there is no world folder: the data folder serves
    int arrive = FormattedLine::get("arrive");
    EXPECT_EQ(FormattedLine::get("ARRIVE"), arrive); // one template for both spellings
    const FormattedLine* t = FormattedLine::get(arrive);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->text, " arrives at !");
    EXPECT_STREQ(t->secondLine, "sfx_arrive");
    EXPECT_EQ(t->placeholderCount, 2);
    EXPECT_EQ(FormattedLine::get(99), nullptr);

    const InsertedText both[] = {{'t', "Orion"}, {'p', "Ada"}};
    EXPECT_EQ(printed(arrive, both, 2), "Ada arrives at Orion!");
    EXPECT_EQ(printed(arrive, nullptr, 0), " arrives at !");
    const InsertedText other[] = {{'q', "nobody"}, {'p', "Ada"}};
    EXPECT_EQ(printed(arrive, other, 2), "Ada arrives at !");
    EXPECT_EQ(printed(arrive, both, 1), " arrives at Orion!"); // only the texts given are searched
    // the output is cut to its size and always ended
    EXPECT_EQ(printed(arrive, both, 2, 8), "Ada arr");

    // at most four placeholders, later ones are ordinary text; a '%' at the end ends the text
    int many = FormattedLine::get("many");
    EXPECT_STREQ(FormattedLine::get(many)->text, "----%e 100%");
    const InsertedText abcd[] = {{'a', "1"}, {'b', "2"}, {'c', "3"}, {'d', "4"}};
    EXPECT_EQ(printed(many, abcd, 4), "1-2-3-4-%e 100%");
    EXPECT_STREQ(FormattedLine::get(FormattedLine::get("end"))->text, "50");

    // a missing file gives an empty template
    int missing = FormattedLine::get("missing");
    EXPECT_STREQ(FormattedLine::get(missing)->text, "");
    EXPECT_STREQ(FormattedLine::get(missing)->secondLine, "");

    // the current world's texts come first
    tree.write("data/Demo.cfg", "rtProfiling = false\n");
    {
        Framework framework("../data/Demo.cfg");
        std::strcpy(framework.worldFolder, "../worlds/w");
        int plain = FormattedLine::get("plain");
        EXPECT_EQ(printed(plain, both, 2), "From the world");
        EXPECT_STREQ(FormattedLine::get(plain)->secondLine, "");
    }

    // long names and lines (up to 999 characters) are cut to their fields
    std::string longName(400, 'n');
    int cutName = FormattedLine::get(longName.c_str());
    EXPECT_EQ(std::strlen(FormattedLine::get(cutName)->name), 299u);
    EXPECT_EQ(FormattedLine::get((longName + "more").c_str()), cutName);
    tree.write("data/texts/long.txt", std::string(990, 'l') + "%x\n" + std::string(990, 's') + "\n");
    int cut = FormattedLine::get("long");
    EXPECT_EQ(std::strlen(FormattedLine::get(cut)->text), 499u);
    EXPECT_EQ(std::strlen(FormattedLine::get(cut)->secondLine), 299u);
    const InsertedText x[] = {{'x', "!"}};
    EXPECT_EQ(printed(cut, x, 1, 2000), std::string(499, 'l'));

    FormattedLine::clear();
    EXPECT_EQ(FormattedLine::getCount(), 0);
}
