/*
 * Checks message boxes without a person to click them. A table test compares the buttons and
 * default answer worked out for each listed style, and two further tests call showMessageBox with
 * its box replaced, first by the headless mode and then by a handler. The log sink and the handler
 * are process-wide settings, so each test that sets one puts it back before it ends.
 */
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string gLogged;
// Appends, so a message that arrives in several calls is still compared as one text.
void sink(const char* line) {
    gLogged += line;
}

struct Case {
    int style;
    int count;
    int buttons[3];
    int answer; // what a headless box returns
};

} // namespace

TEST(MessageBox, ButtonsAndDefaultAnswerOfEachStyle) {
    const Case cases[] = {
        {MB_OK, 1, {IDOK}, IDOK},
        {MB_OK | MB_DEFBUTTON3, 1, {IDOK}, IDOK}, // a default the box lacks: the first button
        {MB_OKCANCEL | MB_DEFBUTTON2, 2, {IDOK, IDCANCEL}, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_ICONERROR, 3, {IDABORT, IDRETRY, IDIGNORE}, IDABORT},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, 3, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, 3, {IDYES, IDNO, IDCANCEL}, IDNO},
        {MB_YESNO, 2, {IDYES, IDNO}, IDYES},
        {MB_RETRYCANCEL | MB_ICONERROR, 2, {IDRETRY, IDCANCEL}, IDRETRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        int out[3] = {0, 0, 0};
        // A wrong count ends the test here, before the loop compares entries that were not filled.
        ASSERT_EQ(platform::messageBoxButtons(c.style, out), c.count);
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(out[i], c.buttons[i]);
        EXPECT_EQ(platform::messageBoxDefaultResult(c.style), c.answer);
    }
}

TEST(MessageBox, HeadlessWritesCaptionAndTextToStderrAndLogAndAnswersDefault) {
    setenv("VX_MSGBOX_HEADLESS", "1", 1);
    // Ends the test if the mode is off, before a real box could open and wait.
    ASSERT_TRUE(platform::messageBoxesHeadless());
    gLogged.clear();
    platform::setMessageBoxLogSink(sink);
    testing::internal::CaptureStderr();
    int answer = platform::showMessageBox("Cannot open config file", "Error",
                                          MB_ICONERROR | MB_RETRYCANCEL | MB_DEFBUTTON2);
    std::string err = testing::internal::GetCapturedStderr();
    platform::setMessageBoxLogSink(nullptr);
    // MB_DEFBUTTON2 picks the second button of the Retry and Cancel pair.
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_NE(err.find("Error"), std::string::npos);
    EXPECT_NE(err.find("Cannot open config file"), std::string::npos);
    EXPECT_EQ(gLogged, err);
}

TEST(MessageBox, HandlerReplacesTheBox) {
    auto handler = [](const char* text, const char* caption, int style) -> int {
        // Any argument that arrives changed gives -1, which the test sees as a wrong answer.
        return std::string(text) == "t" && std::string(caption) == "c" &&
                       style == (MB_YESNO | MB_ICONQUESTION)
                   ? IDNO
                   : -1;
    };
    platform::MessageBoxHandler old = platform::setMessageBoxHandler(handler);
    EXPECT_EQ(platform::showMessageBox("t", "c", MB_YESNO | MB_ICONQUESTION), IDNO);
    // The plus turns the captureless lambda into a function pointer, so that it can be compared
    // with the one returned.
    EXPECT_EQ(platform::setMessageBoxHandler(old), +handler);
}
