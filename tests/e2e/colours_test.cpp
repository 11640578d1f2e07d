// The sixteen DOS colours as terminals show them: sixteen colours where the
// terminal has them, bright text through bold where it has eight.
#include "tests/e2e/menu_fixture.h"

namespace {

using Colours = Menu_Test;

// Eight boxes, box k in palette k with background background_base + k and
// text text_base + k: two such scripts show every colour once as
// background and once as text.
std::string Colour_Script(int background_base, int text_base) {
    std::string script;
    for (int k = 0; k < 8; ++k) {
        std::string background = std::to_string(background_base + k), text = std::to_string(text_base + k);
        script += "#palette " + std::to_string(k) + "=" + background + "," + text + "," + text + "," + text +
                  "," + text + ",7,0\n";
    }
    for (int k = 0; k < 8; ++k)
        script += "#display," + std::to_string(k % 4 * 20) + "," + std::to_string(4 + k / 4 * 5) + "," +
                  std::to_string(k) + "\n \"C" + std::to_string(k) + "\"\n";
    return script + "%Menu,60,15,0\nItem\n #exit\n";
}

TEST_F(Colours, DosColoursAsTheTerminalShowsThem) {
    const struct {
        const char* term;
        bool sixteen;  // bright colours as colours 8 to 15; else bright text is bold
        int background_base, text_base;
    } cases[] = {
        {"xterm-256color", true, 0, 8},
        {"xterm-256color", true, 8, 0},
        {"xterm", false, 0, 8},
        {"xterm", false, 8, 0},
    };
    for (const auto& colours : cases) {
        SCOPED_TRACE(std::string("TERM=") + colours.term + ", backgrounds from " +
                     std::to_string(colours.background_base) + ", text from " +
                     std::to_string(colours.text_base));
        Launch(Write(Colour_Script(colours.background_base, colours.text_base)), {{"TERM", colours.term}});
        ASSERT_TRUE(Shows("C7"));
        ASSERT_TRUE(terminal->Wait_Until_Quiet());
        for (int k = 0; k < 8; ++k) {
            // Box k's single line sits one row under its top frame, after
            // the frame and one blank.
            Terminal_Cell cell = terminal->Cell(k % 4 * 20 + 2, 4 + k / 4 * 5 + 1);
            int text = colours.text_base + k, background = colours.background_base + k;
            EXPECT_EQ(cell.glyph, "C") << "box " << k;
            if (colours.sixteen) {
                EXPECT_EQ(cell.foreground, Ansi_Colour(text)) << "text of box " << k;
                EXPECT_EQ(cell.background, Ansi_Colour(background)) << "background of box " << k;
                EXPECT_FALSE(cell.bold) << "box " << k;
            } else {
                EXPECT_EQ(cell.foreground, Ansi_Colour(text & 7)) << "text of box " << k;
                EXPECT_EQ(cell.bold, text >= 8) << "bright text is bold, box " << k;
                EXPECT_EQ(cell.background, Ansi_Colour(background & 7))
                    << "a bright background shows as its dark half, box " << k;
            }
        }
    }
}

}  // namespace
