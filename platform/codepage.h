// The code pages of the editions: each byte's glyph, the byte of a Unicode
// character, and UTF-8 both ways. Owned by platform/codepage.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

char32_t Code_Page_Glyph(Code_Page code_page, std::uint8_t byte);
// The byte of a Unicode character in a code page, or -1 when it has none.
// Characters DOS folded onto a look-alike (beta onto sharp s) give its
// byte. The answer is never 00h-1Fh, 7Fh or FFh: to the program these are
// line ends, the end of a file, Escape and Enter, not text.
int Code_Page_Byte(Code_Page code_page, char32_t glyph);
// UTF-8 of a code-page byte's glyph; returns the number of bytes (1 to 4).
int Code_Page_Utf8(Code_Page code_page, std::uint8_t byte, char* out);
// UTF-8 of a character (1 to 4 bytes into out).
int Utf8_Encode(char32_t character, char* out);
// The character at the start of text: the number of bytes it takes, or 0
// when they are no well-formed UTF-8 (overlong forms and surrogates
// included).
int Utf8_Decode(const char* text, std::size_t count, char32_t* character);
// The same read for text that may still be arriving: DONE with *used the
// character's length; CUT when the text ends inside a sequence that may
// yet be well-formed; BAD when it cannot be. On CUT and BAD, *used is how
// many bytes can be dropped.
enum class Utf8_Read : std::uint8_t { DONE, CUT, BAD };
Utf8_Read Utf8_Read_Character(const char* text, std::size_t count, char32_t* character, std::size_t* used);
// A host character as program text: its byte, or '?' when the code page
// lacks it; lost is set when the byte does not give the character back.
int Host_Character_Byte(Code_Page code_page, char32_t character, bool* lost);
