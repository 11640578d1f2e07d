// "#ask", "#password" and "#display": what the user sees, what the item
// does afterwards, and what reaches the hand-off batch file.
#include "exec/prompts.h"

#include <string>

#include "core/messages.h"
#include "exec/test_exec.h"
#include "platform/device.h"

namespace {

using Ask_Test = Exec_Test;

TEST_F(Ask_Test, TypedAnswerTakesThePlaceOfTheReference) {
    Use_Environment({"PATH=/bin"});
    Type("report.txt");
    Press(key_enter);
    EXPECT_EQ(Run({"#ask FILE,File to print:", "lpr %file% %PATH%"}), exit_run_batch);
    EXPECT_EQ(Body(), "VXASK_1='report.txt'\r\nlpr \"${VXASK_1}\" %PATH%\r\n");
}

TEST_F(Ask_Test, PromptTextNamesTheDialog) {
    // waiting for the entry
    EXPECT_EQ(Run({"#ask FILE junk,File to print:", "lpr %FILE%"}), fake_input_ended);
    EXPECT_TRUE(On_Screen("File to print:"));
    EXPECT_FALSE(On_Screen("junk"));
}

TEST_F(Ask_Test, ChoiceValueIsWrittenAsTheSupervisorWroteIt) {
    // Three choices, the second a separator: Down skips it.
    Press({key_down, key_enter});
    EXPECT_EQ(Run({"#ask OPT,Pick", "\"Fast\"=-f", "\"--------\"", "\"Safe\"= -s; %DRIVE%", "run %OPT%"}),
              exit_run_batch);
    EXPECT_EQ(Body(), "run -s; %DRIVE%\r\n");
}

TEST_F(Ask_Test, EscapeEndsTheRunAndWritesNothing) {
    Press(key_escape);
    EXPECT_EQ(Run({"#ask X", "echo %X%"}), -1);
    EXPECT_EQ(event.type, event_close_windows);
    EXPECT_EQ(win_index, 0);
    EXPECT_FALSE(File_Exists(handoff));
}

TEST_F(Ask_Test, EmptyNameAndEmptyAnswer) {
    // "#ask" alone names the variable "%%"; its value replaces "%%".
    Type("v");
    Press(key_enter);
    EXPECT_EQ(Run({"#ask", "echo 100%%"}), exit_run_batch);
    EXPECT_EQ(Body(), "VXASK_1='v'\r\necho 100\"${VXASK_1}\"\r\n");

    Release_Variables();
    Press(key_enter);
    EXPECT_EQ(Run({"#ask X", "echo %X%"}), exit_run_batch);
    EXPECT_EQ(Body(), "echo %X%\r\n");
}

using Password_Test = Exec_Test;

TEST_F(Password_Test, RightPasswordInAnyLetterCaseLetsTheItemGoOn) {
    Use_Environment({"PW=Open Sesame"});
    const char* typed[] = {"s3cret", "S3CRET", "S3cReT"};
    for (const char* answer : typed) {
        std::remove(handoff.c_str());
        Type(answer);
        Press(key_enter);
        EXPECT_EQ(Run({"#password s3cret", "echo in"}), exit_run_batch) << answer;
        EXPECT_EQ(Body(), "echo in\r\n");
    }
    Type("open sesame");
    Press(key_enter);
    EXPECT_EQ(Run({"#password %PW%", "echo in"}), exit_run_batch);
    EXPECT_EQ(File_Bytes(handoff).find("esame"), std::string::npos);
}

// A crypt(3) hash in place of the word: the typed word must give the same
// hash, letter case included. Text that is no hash the library accepts
// (an old DES form among them) is a plain word.
TEST_F(Password_Test, HashedPasswordIsCheckedThroughCrypt) {
    const std::string sha512 =
        "$6$vorlixsalt$9nDrfXAq2/HSI7j/quDPijfGYtECIxOm1TyDLCE5ecAcmNBn0P8xMgUr.xDhyfT2iIpc5uDMI5L9UcbDU2bb1/";
    const std::string yescrypt = "$y$j9T$12XX3lbTMp4QQjZU/2tUL/$XoXGYWSbzNEI5HcwmPeg6.Bt9xMAHgP9/Of6GnDqMr5";
    struct Case {
        std::string expected;
        const char* typed;
        bool accepted;
    };
    const Case cases[] = {
        {sha512, "Open Sesame", true},
        {sha512, "open sesame", false},
        {sha512, "Open Sesame ", false},
        {sha512, sha512.c_str(), false},  // the hash itself is no password
        {yescrypt, "Open Sesame", true},
        {yescrypt, "OPEN SESAME", false},
        // The library takes these as hashes; crypt fails or gives another
        // text: a mismatch, never a plain comparison.
        {"$6$", "$6$", false},
        {"$y$broken", "$y$broken", false},
        {"abJnggxhB/yWI", "ABJNGGXHB/YWI", true},  // an old DES form: a plain word
    };
    for (const Case& c : cases) {
        Start_Fake_Machine();
        Prepare();
        std::string line = "#password " + c.expected;
        Type(c.typed);
        Press(key_enter);
        EXPECT_EQ(Run({line.c_str(), "echo in"}), c.accepted ? exit_run_batch : fake_input_ended) << c.expected << " / " << c.typed;
        EXPECT_EQ(On_Screen(message[message_password_not_authorized]), !c.accepted) << c.expected << " / " << c.typed;
    }
}

TEST_F(Password_Test, WrongPasswordShowsTheErrorBoxAndAborts) {
    Type("guess");
    Press(key_enter);
    EXPECT_EQ(Run({"#password s3cret", "echo in"}), fake_input_ended);  // the error box waits
    EXPECT_TRUE(On_Screen(message[message_password_not_authorized]));
    EXPECT_TRUE(On_Screen(message[message_action_aborted]));
    EXPECT_FALSE(On_Screen("s3cret"));
}

TEST_F(Password_Test, AfterAWrongPasswordNothingOfTheItemRuns) {
    struct Case {
        std::initializer_list<Test_Key> keys;
        std::uint16_t event_type;
    };
    const Case cases[] = {
        // wrong, then a key for the error box
        {{{'s', 0}, key_enter, {' ', 0}}, event_close_windows},
        // a special item pressed in the error box
        {{{'s', 0}, key_enter, Function_Key(2)}, event_run_special_item},
        {{key_escape}, event_close_windows},           // no answer at all
        {{key_enter, {' ', 0}}, event_close_windows},  // an empty answer
    };
    tree.Special(2);
    for (const Case& c : cases) {
        Press(c.keys);
        EXPECT_EQ(Run({"#password s3cret", "echo in"}), -1);
        EXPECT_EQ(event.type, c.event_type);
        EXPECT_EQ(win_index, 0);
        EXPECT_FALSE(File_Exists(handoff));
    }
}

TEST_F(Password_Test, TypedPasswordIsShownMasked) {
    Type("s3cret");
    EXPECT_EQ(Run({"#password s3cret", "echo in"}), fake_input_ended);
    EXPECT_TRUE(On_Screen(message[message_enter_password]));
    EXPECT_TRUE(On_Screen("XXXXXX"));
    EXPECT_FALSE(On_Screen("s3cret"));
}

using Display_Test = Exec_Test;

TEST_F(Display_Test, BoxShowsTheTextBetweenTheQuotes) {
    Use_Environment({"WHO=World"});
    EXPECT_EQ(Run({"#display", "\"Hello %WHO%!\" ignored", "\"open only", "\"\"", "echo after"}),
              fake_input_ended);
    EXPECT_TRUE(On_Screen("Hello World!"));
    EXPECT_FALSE(On_Screen("ignored"));
    EXPECT_TRUE(On_Screen("open only"));
}

TEST_F(Display_Test, PlacementAndPalette) {
    EXPECT_EQ(Run({"#display ,5,6,2", "\"text"}), fake_input_ended);
    EXPECT_EQ(Screen_Char(5, 6), 0xDA);
    EXPECT_EQ(Screen_Char(7, 7), 't');
    const Palette& p = palette[2];
    EXPECT_EQ(Screen_Attribute(7, 7), p.background * 16 + p.text_color);
}

TEST_F(Display_Test, KeyThatClosesTheBoxDecidesWhetherTheItemGoesOn) {
    struct Case {
        Test_Key key;
        int exit_code;
    };
    const Case cases[] = {{key_enter, exit_run_batch}, {{'x', 0}, exit_run_batch}, {key_escape, -1}};
    for (const Case& c : cases) {
        std::remove(handoff.c_str());
        Press(c.key);
        EXPECT_EQ(Run({"#display", "\"Read me", "echo after"}), c.exit_code);
        EXPECT_EQ(win_index, 0);
        EXPECT_EQ(File_Exists(handoff), c.exit_code == exit_run_batch);
    }
}

TEST_F(Display_Test, AtMostTwentyFiveLinesAreShown) {
    Start_Fake_Machine(80, 50);
    Prepare();
    std::vector<std::string> texts;
    std::vector<const char*> lines{"#display"};
    for (int i = 1; i <= 30; ++i) texts.push_back("\"line " + std::to_string(i) + ".");
    for (const std::string& text : texts) lines.push_back(text.c_str());
    current_item->first_line = nullptr;
    Linked_Text* last = nullptr;
    for (const char* text : lines) {
        last = tree.Line(text, last);
        if (!current_item->first_line) current_item->first_line = last;
    }
    EXPECT_EQ(Exit_Code_Of([] { Execute_Item(); }), fake_input_ended);
    EXPECT_TRUE(On_Screen("line 25."));
    EXPECT_FALSE(On_Screen("line 26."));
}

TEST_F(Display_Test, BoxTooLargeIsReportedAndTheItemGoesOn) {
    std::string wide = "\"" + std::string(90, 'w');
    Press({key_enter});  // closes the error box
    EXPECT_EQ(Run({"#display", wide.c_str(), "echo after"}), exit_run_batch);
    EXPECT_EQ(Body(), "echo after\r\n");
}

}  // namespace
