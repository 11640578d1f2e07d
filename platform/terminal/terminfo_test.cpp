// Parameters filled in without libtinfo against libtinfo's own tiparm, on
// forms that the installed descriptions may not hold: every operator, nested
// conditionals, and the forms that must be left to libtinfo.
#include "platform/terminal/terminfo.h"

#include <gtest/gtest.h>

// term.h defines a macro for every capability; only the functions are used.
#include <term.h>
#undef lines
#undef columns

#include <string>

namespace {

TEST(Terminfo_Format, FillsInEveryFormAsLibtinfoDoes) {
    const char* const formats[] = {
        "\033[%i%p1%d;%p2%dH",                    // cup
        "\033[%p2%d;%p1%dR",                      // parameters in another order
        "100%%%p1%d",                             // a literal percent sign
        "%p1%{3}%+%d/%p1%{3}%-%d/%p1%{3}%*%d",    // arithmetic
        "%p1%{7}%/%d %p1%{7}%m%d",                // division and remainder
        "%p1%{6}%&%d %p1%{6}%|%d %p1%{6}%^%d",    // bits
        "%p1%!%d %p1%~%d",                        // negations
        "%p1%{5}%=%d%p1%{5}%<%d%p1%{5}%>%d",      // comparisons
        "%p1%p2%A%d%p1%p2%O%d",                   // logic
        "%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m",  // setaf of 256 colours
        "%?%p1%t%?%p2%tboth%eone%;%eneither%;.",  // a conditional inside a conditional
        "%?%p1%{1}%=%ta%e%p1%{2}%=%tb%ec%;",      // else-if
        "%?%p1%tx%%y%;z",                         // a literal percent sign in a skipped part
        "%p1%{99999}%*%d",                        // large numbers
        "%p1%c",                                  // left to libtinfo: a character
        "%p1%3d",                                 // a width
        "\033[%d;%dH",                            // no %p: termcap's order
        "%p1%p2%p1%p2%p1%p2%p1%p2%p1%p2%p1%p2%p1%p2%p1%p2%p1%p2%p1%p2%p1%d",  // a full stack
        "%d",                                     // an empty stack
        "%p1%{0}%/%d",                            // division by zero
        "%{12",                                   // a constant without its end
        "%?%p1%tcut",                             // a conditional without its end
    };
    for (const char* format : formats) {
        for (int first : {0, 1, 2, 5, 8, 15, 255}) {
            for (int second : {0, 1, 79}) {
                const char* theirs = tiparm(format, first, second);
                EXPECT_EQ(Terminfo_Format(format, first, second), theirs ? theirs : "")
                    << ::testing::PrintToString(std::string(format)) << " with " << first << ", " << second;
            }
        }
    }
}

}  // namespace
