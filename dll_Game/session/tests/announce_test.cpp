// Announcements: durations, the five records, the party filter and edit
// mode, finishing, spoken announcements and the global message table.
#include "MatchFixture.h"

#include "foundation/FormattedLine.h"
#include "script/Type.h"
#include "core/GlobalTexts.h"
#include "core/TextFormat.h"

#include <string>

namespace {

// Runs every test as local party 2 with two message files in the run tree: "ally" has a %p place
// and a sound line, "quiet" has neither. The files are only written here; a test registers the
// ones it needs.
class Announce : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        std::snprintf(fw->worldFolder, sizeof fw->worldFolder, "%s", "../worlds/test");
        write("data/texts/global_messages/common/ally.txt", "%p becomes your ally\nsounds/ally_fanfare\n");
        write("data/texts/global_messages/common/quiet.txt", "All quiet\n\n");
        state->initWorldDependentState();
        // Registered texts outlast a test, so they are dropped here; otherwise indexes and texts
        // would depend on which tests ran before.
        clearGlobalTexts();
        FormattedLine::clear();
        state->activePlayer = 2;
    }
};

TEST_F(Announce, DurationsAreAtLeastThreeSeconds) {
    // announceSpeed 20: ten characters count as 60 and last 3 seconds.
    const int id = state->announce("0123456789", -1);
    EXPECT_EQ(posted(), std::vector<std::string>{"show_announce(0123456789,3," + std::to_string(id) + ")"});
    // Speed is the progress made per second, the inverse of the duration: 60 counted characters at
    // 20 per second last 3 s, which gives 1/3.
    EXPECT_FLOAT_EQ(state->getAnnouncement(id)->speed, 20.0f / 60.0f);
    EXPECT_EQ(state->getAnnouncement(id)->progress, 0.0f);
    const std::string hundred(100, 'x');
    const int long_ = state->announce(hundred.c_str(), 2);
    EXPECT_EQ(posted(),
              std::vector<std::string>{"show_announce(" + hundred + ",5," + std::to_string(long_) + ")"});
    // A hundred characters are above the minimum and count in full: 100 / 20 = 5 s, so the speed
    // is 1/5.
    EXPECT_FLOAT_EQ(state->getAnnouncement(long_)->speed, 0.2f);
}

TEST_F(Announce, OnlyTheLocalPartyOrAllAreToldUnlessEditing) {
    // The local party is 2, so an announcement to 5 is turned down with -1. It uses up no id: the
    // next accepted one still gets 0.
    EXPECT_EQ(state->announce("to 5", 5), -1);
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(state->announce("to 2", 2), 0);
    EXPECT_EQ(state->announce("to all", -1), 1);
    // Edit mode lifts the party filter, so the same call that failed above now gets id 2.
    fw->editMode = true;
    EXPECT_EQ(state->announce("to 5", 5), 2);
    EXPECT_EQ(posted().size(), 3u);
}

TEST_F(Announce, FiveRecordsNewestFirst) {
    int ids[6];
    for (int i = 0; i < 6; ++i)
        ids[i] = state->announce(("line " + std::to_string(i)).c_str(), -1);
    EXPECT_EQ(state->getAnnouncement(ids[0]), nullptr) << "pushed out, though never finished";
    EXPECT_STREQ(state->announcements[0].text, "line 5");
    EXPECT_STREQ(state->announcements[4].text, "line 1");
    ASSERT_NE(state->getAnnouncement(ids[3]), nullptr);
    state->announceFinnished(ids[3]);
    EXPECT_EQ(state->getAnnouncement(ids[3]), nullptr);
    // An unknown id and one that is already finished must both be ignored; the neighbouring record
    // checked below shows that nothing else was freed.
    state->announceFinnished(12345);
    state->announceFinnished(ids[3]);
    EXPECT_NE(state->getAnnouncement(ids[4]), nullptr);
    // A new world start frees the records; the ids keep growing.
    state->initWorldDependentState();
    EXPECT_EQ(state->getAnnouncement(ids[5]), nullptr);
    EXPECT_EQ(state->announce("after", -1), ids[5] + 1);
}

TEST_F(Announce, IconsNameTheirTexture) {
    // The handle is empty here, so the recorded event has just text, duration and id, as for an
    // announcement without an icon.
    const int id = state->announce("with icon", -1, ResourceHandle<ITexture>());
    EXPECT_EQ(posted(), std::vector<std::string>{"show_announce(with icon,3," + std::to_string(id) + ")"});
}

TEST_F(Announce, GlobalMessagesFormatAndPlayTheirSound) {
    const int ally = registerGlobalText("global_messages/common/ally");
    ASSERT_GE(ally, 0);
    EXPECT_EQ(registerGlobalText("global_messages/common/ally"), ally) << "registered once";
    EXPECT_EQ(registerGlobalText("global_messages/common/missing"), -1);
    const int quiet = registerGlobalText("global_messages/common/quiet");
    // The failed registration of the missing file took no index, so this one follows directly
    // after ally.
    EXPECT_EQ(quiet, ally + 1);

    // The pair with key 0 ends the list of inserts.
    InsertedText name[] = {{'p', "Veyra"}, {0, nullptr}};
    const int id = state->announce(ally, name, 2);
    EXPECT_EQ(posted(), std::vector<std::string>{"show_announce(Veyra becomes your ally,3," +
                                                 std::to_string(id) + ")"});
    EXPECT_EQ(sound->playing("sounds/ally_fanfare"), 1);
    // One insert for a template of one place needs no end marker.
    InsertedText one = {'p', "Oran"};
    state->announce(ally, &one, -1);
    EXPECT_EQ(posted()[0].rfind("show_announce(Oran becomes your ally,", 0), 0u);
    // The count goes from 1 to 2 because no tick runs in between, so the first sound is still
    // playing.
    EXPECT_EQ(sound->playing("sounds/ally_fanfare"), 2);
    // Not for the local user: neither shown nor heard.
    EXPECT_EQ(state->announce(ally, name, 7), -1);
    EXPECT_EQ(sound->playing("sounds/ally_fanfare"), 2);
    // Without a sound line, the sound takes the message's name.
    state->announce(quiet, nullptr, -1);
    EXPECT_EQ(sound->playing("global_messages/common/quiet"), 1);

    // By TText value: found, or registered on first use.
    Type* texts = Type::getType(Type::TEXT);
    // The value of the text type is a different number from the index in the table of registered
    // texts; the lookup below translates one into the other.
    const int value = texts->elements.getValue("global_messages/common/quiet");
    EXPECT_EQ(findGlobalTextIndex(value), quiet);
    clearGlobalTexts();
    EXPECT_EQ(globalTextCount(), 0);
    // The table was just emptied, so the lookup registers the message again and it gets the first
    // index, 0. A value that names no text, like -5, gives -1.
    EXPECT_EQ(findGlobalTextIndex(value), 0);
    EXPECT_EQ(findGlobalTextIndex(-5), -1);
}

TEST_F(Announce, SpokenAnnouncementsAndTheCharactersName) {
    const int ally = registerGlobalText("global_messages/common/ally");
    InsertedText name[] = {{'p', "Veyra"}, {0, nullptr}};
    const int id = state->animatedAnnounce("oran", ally, name, -1);
    const std::vector<std::string> events = posted();
    ASSERT_EQ(events.size(), 1u);
    // The character's name becomes part of the video's file name. The sound goes out as a number
    // in the event, and the 23 characters of text fall under the three second minimum.
    EXPECT_EQ(events[0],
              "show_animated_announce(../data/resources/animated_textures/character_oran_speaks.wmv,"
              "Veyra becomes your ally," +
                  std::to_string(globalTextSound(ally)) + ",3," + std::to_string(id) + ")");
    EXPECT_EQ(sound->playing("sounds/ally_fanfare"), 0) << "the screen plays it with the video";
    EXPECT_NE(state->getAnnouncement(id), nullptr);
    // Spoken announcements have a record of their own, apart from the five ordinary ones, but are
    // found by id in the same way.
    EXPECT_EQ(state->getAnnouncement(id), &state->animatedAnnouncement);

    // A minus sign, or a name that would leave the video folder, makes it an
    // ordinary announcement with the sound played at once.
    for (const char* character : {"-oran", "../../../etc/x", "a/b", ""}) {
        state->animatedAnnounce(character, ally, name, -1);
        const std::vector<std::string> plain = posted();
        ASSERT_EQ(plain.size(), 1u) << character;
        EXPECT_EQ(plain[0].rfind("show_announce(", 0), 0u) << character;
    }
    // One sound for each of the four plain announcements; the spoken one before them added none.
    EXPECT_EQ(sound->playing("sounds/ally_fanfare"), 4);
    // The party filter holds for spoken announcements too: 9 is not the local party.
    EXPECT_EQ(state->animatedAnnounce("oran", ally, name, 9), -1);
}

TEST_F(Announce, TextsFromFilesAreNoFormats) {
    char out[128];
    // Only the first %s is filled in and %% becomes a single %. The %d, %n and %x stay as text, so
    // a file cannot make the formatter read arguments that were not passed.
    formatName(out, sizeof out, "%s wins %d %n %x %%", "Veyra");
    EXPECT_STREQ(out, "Veyra wins %d %n %x %");
    formatName(out, sizeof out, "%-8s|", "ab");
    EXPECT_STREQ(out, "ab      |");
    // Only the first number place is used: 12.4 through %.0f gives 12, while the %s before it and
    // the %f after it remain as written.
    formatNumber(out, sizeof out, "%s: %.0f seconds, %f", 12.4);
    EXPECT_STREQ(out, "%s: 12 seconds, %f");
    // An integer place cuts the fraction off instead of rounding, so 7.9 becomes 7.
    formatNumber(out, sizeof out, "%d left", 7.9);
    EXPECT_STREQ(out, "7 left");
    // A null template must still write the terminator, giving an empty string rather than the
    // previous text.
    formatNumber(out, sizeof out, nullptr, 1.0);
    EXPECT_STREQ(out, "");
}

} // namespace
