// The nine language editions: their texts byte for byte in their code
// pages, and the clock in each edition's form.
#include "core/lang/lang.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/codepage.h"

namespace {

// What each edition must show where the editions differ most: the banner,
// the two "aborted" texts, the exit question's title, the first and the
// last month, and the clock at noon and at midnight on Monday, March 5.
struct Edition_Case {
    // Goes into the failure output, since one loop runs over all rows and a bare mismatch would
    // not tell the edition.
    const char* name;
    const Edition* edition;
    const char* banner;
    // Held apart from message_27 because the two may differ by very little: German has a full stop
    // in 27 but none in 15.
    const char* message_15;
    const char* message_27;
    const char* exit_title;
    const char* january;
    const char* december;
    // Noon and midnight are where the two clock forms part: English shows 12:00 for both and tells
    // them apart by pm and am, the others show 12:00 and 0:00.
    const char* noon;
    const char* midnight;
    Code_Page code_page;
};

// The loops over editions see just these rows, so a new edition needs a row here before those
// tests cover it. Expected texts are bytes of the edition's own code page, not UTF-8.
const Edition_Case editions[] = {
    {"en", &edition_en, "Vorlix v1.73", "Action aborted.", "Action Aborted.", "Exit Menu?", "January",
     "December", "Monday, March 5, 12:00 pm", "Monday, March 5, 12:00 am", CODE_PAGE_437},
    {"pt_br", &edition_pt_br, "Vorlix v1.73 (Versao Portugues/Brasil)", "Acao abortada.", "Acao Abortada.",
     "Sai do Menu?", "Janeiro", "Dezembro", "Segunda-feira, 5. Marco, 12:00", "Segunda-feira, 5. Marco, 0:00",
     CODE_PAGE_437},
    {"fr", &edition_fr, "Vorlix v1.73 (Version Francaise)", "Processus arrete.", "Processus arrete.",
     "Quitter le menu ?", "Janvier", "Decembre", "Lundi, 5. Mars, 12:00", "Lundi, 5. Mars, 0:00",
     CODE_PAGE_437},
    {"nl", &edition_nl, "Vorlix 1.73 (Nederlandstalige versie)", "Actie afgebroken.", "Actie afgebroken.",
     "Menu verlaten?", "Januari", "December", "Maandag, 5. Maart, 12:00", "Maandag, 5. Maart, 0:00",
     CODE_PAGE_437},
    {"de", &edition_de, "Vorlix v.1.73 (Deutsche Version)", "Vorgang abgebrochen", "Vorgang abgebrochen.",
     "Men\x81 verlassen ?", "Januar", "Dezenmber", "Montag, 5. M\x84rz, 12:00", "Montag, 5. M\x84rz, 0:00",
     CODE_PAGE_437},
    {"da", &edition_da, "Vorlix v1.73 (Dansk version)", "Funktion afbrudt.", "Funktionen afbrudt.",
     "Forlad menu?", "Januar", "December", "Mandag, 5. Marts, 12:00", "Mandag, 5. Marts, 0:00",
     CODE_PAGE_865},
    {"cs", &edition_cs,
     "Vorlix v1.73 (\x80"
     "esk\xA0 verze)",
     "\x80innost zru\xA8"
     "ena.",
     "\x80innost zru\xA8"
     "ena.",
     "Ukon\x87it menu?", "Leden", "Prosinec",
     "Pond\x88l\xA1, 5. B\xA9"
     "ezen, 12:00",
     "Pond\x88l\xA1, 5. B\xA9"
     "ezen, 0:00",
     CODE_PAGE_KAMENICKY},
    {"sv", &edition_sv, "Vorlix v1.73 (Svensk version)", "Valet avbrutet.", "Valet avbrutet.",
     "Avsluta menyn?", "Janari", "December", "M\x86ndag, 5. Mars, 12:00", "M\x86ndag, 5. Mars, 0:00",
     CODE_PAGE_437},
    {"no", &edition_no, "Vorlix v1.73 (Norsk versjon)", "Handling avbrutt.", "Handling avbrutt.",
     "Avslutt menyen?", "Januar", "Desember", "Mandag, 5. Mars, 12:00", "Mandag, 5. Mars, 0:00",
     CODE_PAGE_865},
};

// Takes plain ints so that the cases stay readable. The casts reduce each value to 8 bits, so an
// argument above 255 would wrap before it reaches Format_Clock.
std::string Clock(const Edition& of, int day_of_week, int month, int day, int hour, int minute) {
    // The room Format_Clock is promised: at most 39 characters and the NUL.
    char out[40];
    Format_Clock(of, static_cast<std::uint8_t>(day_of_week), static_cast<std::uint8_t>(month),
                 static_cast<std::uint8_t>(day), static_cast<std::uint8_t>(hour),
                 static_cast<std::uint8_t>(minute), out);
    // The conversion to std::string copies the text up to its NUL before the local buffer goes
    // away.
    return out;
}

// Every text of an edition: the messages, the month names 1 to 12 and the
// day names.
std::vector<const char*> All_Texts(const Edition& of) {
    // Collects pointers into the edition's own tables, 39 + 12 + 7 = 58 of them; no text is
    // copied.
    std::vector<const char*> texts(std::begin(of.message), std::end(of.message));
    // Starts at 1 because slot 0 of the months is null, and a caller that walks the characters
    // would read through it. The end, 13, is one past December.
    texts.insert(texts.end(), of.month_name + 1, of.month_name + 13);
    texts.insert(texts.end(), std::begin(of.day_name), std::end(of.day_name));
    return texts;
}

// Message numbers stand as numbers in these tests: they check each
// edition's catalogue by its numbering, whatever the named constants say.
TEST(Editions_Test, BannerMessagesMonthsAndCodePageOfEachEdition) {
    for (const Edition_Case& c : editions) {
        SCOPED_TRACE(c.name);
        const Edition& e = *c.edition;
        // The last of the 39 entries. A catalogue that is one text short leaves it null, which
        // EXPECT_STREQ reports as a mismatch instead of reading it.
        EXPECT_STREQ(e.message[38], c.banner);
        EXPECT_STREQ(e.message[15], c.message_15);
        EXPECT_STREQ(e.message[27], c.message_27);
        EXPECT_STREQ(e.message[10], c.exit_title);
        EXPECT_STREQ(e.month_name[1], c.january);
        // December is entry 12 of 13, as the months count from 1.
        EXPECT_STREQ(e.month_name[12], c.december);
        EXPECT_EQ(e.code_page, c.code_page);
        // Compares addresses: each edition is a single object, so its pointer identifies it. A
        // second edition with a twelve-hour clock would have to be allowed for here.
        EXPECT_EQ(e.twelve_hour_clock, c.edition == &edition_en);
    }
}

// 15 and 27 are two entries even where their texts agree: the French,
// Dutch, Czech, Swedish and Norwegian texts are the same, the others differ.
TEST(Editions_Test, AbortedTextsAgreeOnlyInTheEditionsThatShareThem) {
    // The editions left out, English, Portuguese, German and Danish, must have differing texts.
    // English differs merely in a capital: "aborted" against "Aborted".
    const std::set<const Edition*> identical = {&edition_fr, &edition_nl, &edition_cs, &edition_sv,
                                                &edition_no};
    for (const Edition_Case& c : editions) {
        SCOPED_TRACE(c.name);
        // Two truth values are compared, so the test fails both when a listed pair drifts apart
        // and when an unlisted pair becomes equal. strcmp sees case and punctuation.
        EXPECT_EQ(std::strcmp(c.edition->message[15], c.edition->message[27]) == 0,
                  identical.count(c.edition) == 1);
    }
}

// The limit and the maximum are pinned together: "Quitter le menu ?" is 7 + 1 + 2 + 1 + 4 + 1 + 1
// = 17 characters, so a longer title in any row fails, and so does a shorter French one.
TEST(Editions_Test, ExitTitleFitsSeventeenCharactersAndFrenchIsTheLongest) {
    std::size_t longest = 0;
    for (const Edition_Case& c : editions) {
        // Bytes equal characters here, since the code pages use one byte for a letter: "Men\x81
        // verlassen ?" counts as 16.
        std::size_t length = std::strlen(c.edition->message[10]);
        EXPECT_LE(length, 17u) << c.name;
        if (length > longest) longest = length;
    }
    // Shows that French reaches the maximum; another title of the same length would pass too.
    EXPECT_EQ(longest, std::strlen(edition_fr.message[10]));
    EXPECT_EQ(longest, 17u);
}

// Texts with non-ASCII letters and the odd spellings that must stay.
TEST(Editions_Test, TextsKeepTheirBytesAndSpelling) {
    // Tells which of the edition's three arrays a case's index refers to.
    enum Table { MESSAGE, MONTH, DAY };
    struct Case {
        const Edition* edition;
        Table table;
        int index;
        const char* text;
    };
    // The index is the one the program uses: months from 1, days from Sunday as 0. Where a letter
    // a to f follows a hex escape, as in "\x94" "ffnet", the literal is split to end the escape.
    const Case cases[] = {
        {&edition_de, MESSAGE, 1,
         "Datei kann nicht ge\x94"
         "ffnet werden"},
        {&edition_de, MESSAGE, 14, "Dieses Passwort ist  ung\x81ltig"},
        {&edition_de, MESSAGE, 24,
         "\x9A"
         "berpr\x81"
         "fe, ob die Diskette formatiert ist."},
        {&edition_de, MESSAGE, 29, "Das Feld ist zu gro\xE1"},
        {&edition_de, MESSAGE, 33, "Es k\x94nnnen nicht mehr als 10 Fenster gleichzeitig offen sein"},
        {&edition_de, MONTH, 3, "M\x84rz"},
        {&edition_da, MESSAGE, 1,
         "Kan ikke \x86"
         "bne fil."},
        {&edition_da, MESSAGE, 3, "Fejlagtig eller manglende v\x91rdi."},
        {&edition_da, DAY, 0, "S\x9Bndag"},
        {&edition_cs, MESSAGE, 6, "Chybn\xA0 hodnota prom\x88nn\x82  't'."},
        {&edition_cs, MESSAGE, 9,
         "\xA9\xA0"
         "dek"},
        {&edition_cs, MESSAGE, 26,
         "Nebyla nalezena \x91\xA0"
         "dn\xA0 naform\xA0tovan\xA0 disketa."},
        {&edition_cs, MONTH, 2, "\x97nor"},
        {&edition_cs, MONTH, 10, "\x9E\xA1jen"},
        {&edition_cs, DAY, 2, "\x97ter\x98"},
        {&edition_cs, DAY, 4, "\x80tvrtek"},
        {&edition_sv, MESSAGE, 33, "Endast 10 f\x94nster kan vara \x94ppna p\x86 en g\x86ng."},
        {&edition_sv, DAY, 6, "L\x94rdag"},
        {&edition_no, MESSAGE, 1, "Kan ikke \x86pne filen."},
        {&edition_no, MESSAGE, 6, "Ugyldig 't' milj\x9B-variabel"},
        {&edition_no, MESSAGE, 33, "Maks 10 vinduer kan v\x91re \x86pne samtidig."},
        {&edition_fr, MESSAGE, 29, "La fenetre est tro grande."},
        {&edition_pt_br, MESSAGE, 29, "Esta janela e' muito grande."},
        {&edition_pt_br, MONTH, 9, "Setembro"},
    };
    for (const Case& c : cases) {
        // The arrays have 39, 13 and 7 entries but become the same pointer type here, so nothing
        // checks the index: a case must stay within its own table.
        const char* const* table = c.table == MESSAGE ? c.edition->message
                                   : c.table == MONTH ? c.edition->month_name
                                                      : c.edition->day_name;
        EXPECT_STREQ(table[c.index], c.text) << "table " << c.table << " entry " << c.index;
    }
}

// Messages 18 and 19 are printf formats for the disk check: each must hold
// its one conversion and nothing else that printf would read an argument for.
TEST(Editions_Test, EveryTextIsPresentAndOnlyTheDiskFormatsHoldConversions) {
    for (const Edition_Case& c : editions) {
        SCOPED_TRACE(c.name);
        const Edition& e = *c.edition;
        // Slot 0 must stay null, because All_Texts leaves it out and would otherwise pass over a
        // text unchecked.
        EXPECT_EQ(e.month_name[0], nullptr);
        // ASSERT, not EXPECT: the loop below builds a std::string from each message, which is
        // undefined for a null pointer, so the test has to stop here.
        for (const char* text : All_Texts(e)) ASSERT_NE(text, nullptr);
        for (int n = 0; n < 39; ++n) {
            std::string text = e.message[n];
            std::size_t percent = text.find('%');
            if (n == 18 || n == 19) {
                const char* conversion = n == 18 ? "%lu" : "%c";
                // The first percent sign must be the one that starts the conversion. In the Czech
                // message 18 both searches give 20; a stray % earlier in the text would make them
                // differ.
                EXPECT_EQ(percent, text.find(conversion)) << "message " << n << ": " << text;
                // Needed besides the comparison above: with no percent sign at all, both searches
                // return npos and would agree.
                EXPECT_NE(percent, std::string::npos) << "message " << n;
                // Searches on from just after the first percent sign, so a second conversion
                // fails, and so does an escaped %%.
                EXPECT_EQ(text.find('%', percent + 1), std::string::npos) << "message " << n;
            } else {
                EXPECT_EQ(percent, std::string::npos) << "message " << n << ": " << text;
            }
        }
    }
}

// Every byte above 7Fh of an edition must be one of the letters listed for
// it, and show through the edition's code page as a letter of its language:
// a text stored in the wrong code page, or an edition that names the wrong
// one, shows up here.
TEST(Editions_Test, NonAsciiBytesAreLettersOfTheLanguageInItsCodePage) {
    struct Case {
        const Edition* edition;
        // The bytes above 7Fh that the texts really use, whereas letters may also hold letters
        // that no text needs, such as the German Ä and Ö.
        std::set<std::uint8_t> bytes;
        // UTF-32 keeps each letter as one element, so a single glyph can be looked up with find.
        std::u32string letters;
    };
    const Case cases[] = {
        {&edition_en, {}, U""},
        {&edition_pt_br, {}, U""},
        {&edition_fr, {}, U""},
        {&edition_nl, {}, U""},
        {&edition_de, {0x84, 0x94, 0x81, 0x9A, 0xE1}, U"äöüÄÖÜß"},
        {&edition_da, {0x86, 0x91, 0x9B}, U"æøåÆØÅ"},
        {&edition_cs,
         {0x80, 0x82, 0x87, 0x88, 0x91, 0x96, 0x97, 0x98, 0x9E, 0xA0, 0xA1, 0xA8, 0xA9},
         U"áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ"},
        {&edition_sv, {0x84, 0x86, 0x94}, U"åäöÅÄÖ"},
        {&edition_no, {0x86, 0x91, 0x9B}, U"æøåÆØÅ"},
    };
    for (const Case& c : cases) {
        std::set<std::uint8_t> used;
        for (const char* text : All_Texts(*c.edition)) {
            for (const char* p = text; *p != '\0'; ++p) {
                // Plain char may be signed, which would make a byte such as 84h negative and fail
                // the comparison with 20h.
                auto byte = static_cast<std::uint8_t>(*p);
                EXPECT_GE(byte, 0x20) << "control byte in \"" << text << "\"";
                // ASCII bytes need no entry in the case's lists, so they are not collected in
                // used.
                if (byte < 0x80) continue;
                used.insert(byte);
                // The same byte can be another letter elsewhere: 91h is æ in the Danish "v\x91rdi"
                // and ž in the Czech "Vlo\x91te". That is why the lookup goes through the
                // edition's own code page.
                char32_t glyph = Code_Page_Glyph(c.edition->code_page, byte);
                EXPECT_NE(c.letters.find(glyph), std::u32string::npos)
                    << "byte " << std::hex << int{byte} << " shows as U+" << std::uint32_t{glyph} << " in \""
                    << text << "\"";
            }
        }
        // Equality works both ways: a new byte must be added to the list, and a listed byte that
        // no text uses any more must be taken out. The banner names the edition.
        EXPECT_EQ(used, c.bytes) << c.edition->message[38];
    }
}

TEST(Clock_Test, NoonAndMidnightInEachEdition) {
    for (const Edition_Case& c : editions) {
        SCOPED_TRACE(c.name);
        // Hour 12 on the English clock becomes 12 - 12 = 0 with pm, and the 0 is then shown as 12.
        EXPECT_EQ(Clock(*c.edition, 1, 3, 5, 12, 0), c.noon);
        // Hour 0 stays am and is shown as 12 in English; the other editions print it as 0:00, as
        // hours get no leading zero.
        EXPECT_EQ(Clock(*c.edition, 1, 3, 5, 0, 0), c.midnight);
    }
}

// The cases sit on both sides of the change at noon and near both ends of the day, and mix
// one-digit and two-digit hours and minutes.
TEST(Clock_Test, HoursOfTheTwelveAndTwentyFourHourClocks) {
    struct Case {
        const Edition* edition;
        // In the order of Format_Clock's parameters, so that the values can be passed straight on.
        int day_of_week, month, day, hour, minute;
        const char* text;
    };
    // In the first case 14 - 12 gives hour 2 with pm, and minute 7 is padded to 07 while the hour
    // is not.
    const Case cases[] = {
        {&edition_en, 1, 3, 5, 14, 7, "Monday, March 5, 2:07 pm"},
        {&edition_en, 1, 1, 5, 15, 7, "Monday, January 5, 3:07 pm"},
        {&edition_en, 0, 1, 1, 0, 5, "Sunday, January 1, 12:05 am"},
        {&edition_en, 6, 12, 31, 11, 59, "Saturday, December 31, 11:59 am"},
        {&edition_en, 3, 9, 30, 12, 30, "Wednesday, September 30, 12:30 pm"},
        {&edition_en, 2, 6, 9, 23, 59, "Tuesday, June 9, 11:59 pm"},
        {&edition_de, 1, 3, 5, 14, 7, "Montag, 5. M\x84rz, 14:07"},
        {&edition_de, 1, 1, 5, 15, 7, "Montag, 5. Januar, 15:07"},
        {&edition_de, 0, 12, 24, 0, 5, "Sonntag, 24. Dezenmber, 0:05"},
        {&edition_de, 6, 6, 1, 9, 3, "Samstag, 1. Juni, 9:03"},
        {&edition_de, 2, 6, 9, 23, 59, "Dienstag, 9. Juni, 23:59"},
        {&edition_sv, 1, 1, 1, 8, 0, "M\x86ndag, 1. Janari, 8:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Clock(*c.edition, c.day_of_week, c.month, c.day, c.hour, c.minute), c.text);
}

// The header's clock field is 33 cells; only the Portuguese Monday in
// February with a two-digit day needs 35.
TEST(Clock_Test, LongestTextIsPortugueseMondayInFebruary) {
    // Tries 7 * 12 * 31 * 24 = 62,496 clocks for each edition. Dates such as February 31 are among
    // them, which does no harm: Format_Clock does not check dates, and the length depends on the
    // names and the digit counts.
    for (const Edition_Case& c : editions) {
        std::size_t longest = 0;
        // Outside both ranges, so a search that found nothing cannot pass for a real day or month.
        int longest_day_of_week = -1, longest_month = -1;
        for (int day_of_week = 0; day_of_week < 7; ++day_of_week)
            for (int month = 1; month <= 12; ++month)
                for (int day = 1; day <= 31; ++day)
                    for (int hour = 0; hour < 24; ++hour) {
                        // The minute stays fixed because it takes two digits for any value from 0
                        // to 59 and so cannot change the length.
                        std::size_t length = Clock(*c.edition, day_of_week, month, day, hour, 59).size();
                        // Strictly greater, so among equally long texts the first combination
                        // found is the one kept.
                        if (length > longest) {
                            longest = length;
                            longest_day_of_week = day_of_week;
                            longest_month = month;
                        }
                    }
        if (c.edition == &edition_pt_br) {
            EXPECT_EQ(longest, 35u);
            EXPECT_EQ(longest_day_of_week, 1);
            EXPECT_EQ(longest_month, 2);
            // The sum is 13 for the day, 2, 2 for the date, 2, 9 for the month, 2 and 5 for the
            // time: 35.
            EXPECT_EQ(Clock(edition_pt_br, 1, 2, 28, 23, 59), "Segunda-feira, 28. Fevereiro, 23:59");
        } else {
            // English reaches this limit: "Wednesday, September 30, 12:30 pm" has exactly 33
            // characters.
            EXPECT_LE(longest, 33u) << c.name;
        }
    }
}

// A date the tables do not hold (a month of 0 or 13, a day of the week
// above 6) gives an empty name, never a neighbouring table's entry, and
// even the widest numbers stay inside the 40 bytes.
TEST(Clock_Test, OutOfRangeInputsStayInsideTablesAndBuffer) {
    struct Case {
        const Edition* edition;
        int day_of_week, month, day, hour, minute;
        const char* text;
    };
    // Month 0 hits the null slot and month 13 the bounds check; both give an empty name, which
    // leaves two spaces after "Monday,". The last row is the widest at 38 characters, or 39 bytes
    // with its NUL.
    const Case cases[] = {
        {&edition_en, 1, 0, 5, 14, 7, "Monday,  5, 2:07 pm"},
        {&edition_en, 1, 13, 5, 14, 7, "Monday,  5, 2:07 pm"},
        {&edition_en, 7, 3, 5, 14, 7, ", March 5, 2:07 pm"},
        {&edition_de, 255, 255, 5, 14, 7, ", 5. , 14:07"},
        {&edition_pt_br, 1, 2, 255, 255, 255, "Segunda-feira, 255. Fevereiro, 255:255"},
    };
    for (const Case& c : cases) {
        // Eight bytes more than Format_Clock may use, as a guard zone behind the 40.
        char out[48];
        // A fill other than zero, so that even a lone NUL written too far would show.
        std::memset(out, 0x55, sizeof out);
        // Called directly instead of through Clock, whose buffer has no guard bytes to look at.
        Format_Clock(*c.edition, static_cast<std::uint8_t>(c.day_of_week), static_cast<std::uint8_t>(c.month),
                     static_cast<std::uint8_t>(c.day), static_cast<std::uint8_t>(c.hour),
                     static_cast<std::uint8_t>(c.minute), out);
        EXPECT_STREQ(out, c.text);
        for (std::size_t i = 40; i < sizeof out; ++i) EXPECT_EQ(out[i], 0x55) << "byte " << i;
    }
}

}  // namespace
