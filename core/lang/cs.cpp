// The Czech edition, in the Kamenicky encoding.
#include "core/lang/lang.h"

// The static catalogue that Edition readers index by number, so a text's place in each list is its
// identity. The 39 messages come first, then the months behind an empty slot 0, so that month 1 is
// Leden, then the days from Sunday as 0. A lost comma would join two literals and move every later
// message down by one. Messages 18 and 19 are printf formats and must keep %lu and %c. Some
// literals are split because a hex escape takes in all hex digits after it: \x87 followed directly
// by "ek" would read the e as part of the number.
const Edition edition_cs = {
    {
        "Chyba alokace pam\x88ti.",
        "Nelze otev\xA9\xA1t soubor.",
        "Chyba syntaxe.",
        "Chybn\xA0 nebo chyb\x88j\xA1"
        "c\xA1 hodnota.",
        "Neo\x87"
        "ek\xA0van\xA0 struktura menu.",
        "Nelze zobrazit menu.",
        "Chybn\xA0 hodnota prom\x88nn\x82  't'.",
        "Chybn\x98 parametr p\xA9\xA1kazov\x82ho \xA9\xA0"
        "dku.",
        "soubor",
        "\xA9\xA0"
        "dek",
        "Ukon\x87it menu?",
        "Ne",
        "Ano",
        "Zadejte pros\xA1m heslo:",
        "Heslo nen\xA1 zad\xA0no spr\xA0vn\x88.",
        "\x80innost zru\xA8"
        "ena.",
        "Divn\x82 ozna\x87"
        "en\xA1 mechaniky.",
        "Zde nelze nahl\x82"
        "dnout.",
        "Tato volba vy\x91"
        "aduje %lu K byt\x96",
        "voln\x82ho prostoru na disku %c:.",
        "Tato aplikace vy\x91"
        "aduje u\x91ivatelskou disketu.",
        "** Vlo\x91te pros\xA1m naform\xA0tovanou disketu. **",
        "Stiskn\x88te libovolnou kl\xA0vesu, jste-li p\xA9ipraveni",
        "nebo Esc pro ukon\x87"
        "en\xA1.",
        "Hled\xA0n\xA1 naform\xA0tovan\x82 diskety.",
        "Moment pros\xA1m.",
        "Nebyla nalezena \x91\xA0"
        "dn\xA0 naform\xA0tovan\xA0 disketa.",
        "\x80innost zru\xA8"
        "ena.",
        "Nelze zobrazit textov\x98 r\xA0me\x87"
        "ek.",
        "R\xA0me\x87"
        "ek je p\xA9\xA1li\xA8 velk\x98.",
        "Chyba - chyba - chyba - chyba",
        "Stiskn\x88te libovolnou kl\xA0vesu.",
        "Nelze zobrazit menu.",
        "Najednou lze otev\xA9\xA1t pouze 10 oken.",
        "Menu je p\xA9\xA1li\xA8 rozs\xA0hl\x82.",
        "Menu nem\xA0 zvolitelnou polo\x91ku.",
        "Nelze naj\xA1t menu:",
        "vorlix by m\x88lo b\x98t vyvol\xA0no z vxrun",
        "Vorlix v1.73 (\x80"
        "esk\xA0 verze)",
    },
    {
        nullptr,
        "Leden",
        "\x97nor",
        "B\xA9"
        "ezen",
        "Duben",
        "Kv\x88ten",
        "\x80"
        "erven",
        "\x80"
        "ervenec",
        "Srpen",
        "Z\xA0\xA9\xA1",
        "\x9E\xA1jen",
        "Listopad",
        "Prosinec",
    },
    {
        "Ned\x88le",
        "Pond\x88l\xA1",
        "\x97ter\x98",
        "St\xA9"
        "eda",
        "\x80tvrtek",
        "P\xA0tek",
        "Sobota",
    },
    false,
    CODE_PAGE_KAMENICKY,
};
