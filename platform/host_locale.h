// Whether the host's text is UTF-8: the character set of the locale the
// environment names, the one category the program takes from the locale.
#pragma once

// True when the first of LC_ALL, LC_CTYPE and LANG that is set (and not
// empty) names a UTF-8 locale; the C library's locale is then left as it
// is, since nothing asks it while the host is UTF-8. Otherwise LC_CTYPE is
// set from the environment (setlocale), and the answer is its character
// set: the terminal device then asks the locale for the glyphs it can show
// and for the characters of its bytes.
bool Host_Locale_Utf8();
