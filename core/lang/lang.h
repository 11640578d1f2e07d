// A language edition: its catalogue, month and day names, clock form and
// code page. Each edition's file defines one of these; the build of an
// edition selects it (core/lang/edition.cpp).
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct Edition {
    const char* message[39];
    const char* month_name[13];
    const char* day_name[7];
    bool twelve_hour_clock;  // English: "%s, %s %d, %d:%02d" + " am"/" pm"
    Code_Page code_page;
};

extern const Edition edition_en;     // core/lang/en.cpp
extern const Edition edition_pt_br;  // core/lang/pt_br.cpp
extern const Edition edition_fr;     // core/lang/fr.cpp
extern const Edition edition_nl;     // core/lang/nl.cpp
extern const Edition edition_de;     // core/lang/de.cpp
extern const Edition edition_da;     // core/lang/da.cpp
extern const Edition edition_cs;     // core/lang/cs.cpp
extern const Edition edition_sv;     // core/lang/sv.cpp
extern const Edition edition_no;     // core/lang/no.cpp

// ---- the edition this program was built as (core/lang/edition.cpp)
extern const Edition& edition;

// The clock text of an edition for a date and time, at most 35 characters.
// Writes into out (room for 40 bytes).
void Format_Clock(const Edition& of, std::uint8_t day_of_week, std::uint8_t month, std::uint8_t day,
                  std::uint8_t hour, std::uint8_t minute, char* out);
