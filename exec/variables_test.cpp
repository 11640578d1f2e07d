// Program variables and the substitution of %name% references.
#include <cstdlib>
#include <cstring>
#include <string>

#include "exec/variables.h"
#include "tests/support/fixture.h"

namespace {

class Variables_Test : public Vorlix_Test {
protected:
    // A block of its own, so the host's environment does not leak in.
    char block[128];
    void Use_Environment(std::initializer_list<const char*> entries) {
        char* out = block;
        for (const char* entry : entries) {
            std::size_t length = std::strlen(entry) + 1;
            std::memcpy(out, entry, length);
            out += length;
        }
        *out++ = 0;
        *out = 0;
        env_start = block;
    }
    void TearDown() override {
        env_start = nullptr;
        Release_Variables();
    }
    std::string Transcribed(const char* text) {
        char out[140];
        std::memset(out, 'Z', sizeof out);
        Transcribe_String(text, out);
        return out;
    }
};

TEST_F(Variables_Test, ReferencesTakeProgramThenEnvironmentValues) {
    Use_Environment({"PATH=C:\\DOS", "FILE=env", "EMPTY="});
    Define_Variable("%file%", "prog", true);
    Define_Variable("%blank%", "", true);
    struct Case {
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {"copy %FILE% x", "copy prog x"},       // program variables first, any case
        {"%path%;%PATH%", "C:\\DOS;C:\\DOS"},   // environment
        {"%pat% %paths%", "%pat% %paths%"},     // names must match whole
        {"[%EMPTY%]", "[]"},                    // an empty environment value counts as found
        {"%blank%", "%blank%"},                 // an empty program value is passed over
        {"100%", "100%"},
        {"%%", "%%"},
        {"a%nothing%b%file%", "a%nothing%bprog"},
    };
    for (const Case& c : cases) EXPECT_EQ(Transcribed(c.text), c.result) << c.text;
}

TEST_F(Variables_Test, TranscriptionNeverPassesItsRoom) {
    std::string long_value(300, 'v');
    Define_Variable("%big%", long_value.c_str(), false);
    std::string result = Transcribed("ab%big%cd");
    EXPECT_EQ(result.size(), 139u);
    EXPECT_EQ(result.substr(0, 3), "abv");
    std::string long_text(500, 'x');
    EXPECT_EQ(Transcribed(long_text.c_str()).size(), 139u);
}

TEST_F(Variables_Test, FcompareMatchesTheWholeNameOnly) {
    EXPECT_EQ(Fcompare("%path%", "PATH=C:\\DOS"), 1);
    EXPECT_EQ(Fcompare("%t%", "T=x"), 1);
    EXPECT_EQ(Fcompare("%t%", "TMP=x"), 0);
    EXPECT_EQ(Fcompare("%tmp%", "T=x"), 0);
    // A reference that ends before the entry's name is no match and is not
    // read past its end.
    EXPECT_EQ(Fcompare("%", "A B=1"), 0);
}

TEST_F(Variables_Test, MissingEnvironmentEntryGivesTheMark) {
    Use_Environment({"A=1"});
    char out[8] = "xxxxxxx";
    Find_Env_Var("%B%", out, sizeof out);
    EXPECT_EQ(static_cast<unsigned char>(out[0]), 0xFF);
    EXPECT_EQ(out[1], 'x');
    Find_Env_Var("%a%", out, 2);
    EXPECT_STREQ(out, "1");
}

TEST_F(Variables_Test, TheSameNameTwiceTakesTheFirstNonEmptyValue) {
    Define_Variable("%x%", "", true);
    Define_Variable("%x%", "second", true);
    Define_Variable("%x%", "third", true);
    EXPECT_EQ(Transcribed("%x%"), "second");
    EXPECT_EQ(var_number, 3);
    Release_Variables();
    EXPECT_EQ(var_number, 0);
}

}  // namespace
