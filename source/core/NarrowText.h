// Narrow (8-bit) text of the program: Windows-1251, the ANSI code page the program expects.
// Every narrow/wide conversion goes through here, never through wx's implicit conversions:
// off Windows the process runs in the "C" locale and wx's default conversion would lose
// every byte from 0x80 up.
#pragma once

#include <string>

#include <wx/string.h>

#include "WorkSteps.h"

// Whole-string widening: a byte anywhere that the code page does not define gives an empty string.
wxString WidenString(const std::string& narrow);

// Single-byte widening: bytes below 0x80 map to themselves, others through the code page,
// an undefined byte becomes "?".
wxString WidenByte(char byte);
wxUniChar WidenByteChar(char byte);

// One wide character to its byte. Returns false when the code page has no byte for it
// (the byte is then left untouched).
bool NarrowChar(wxUniChar ch, char& byte);

// The byte of ch, or `missing` when the code page has none.
char NarrowCharOr(wxUniChar ch, char missing);

// Whole-string narrowing. Returns false, and the index of the first character that has no byte,
// when any character has no byte; `narrow` is then unspecified. Also false, `badIndex` left alone,
// when `steps` (counting characters) stopped it.
bool NarrowString(const wxString& wide, std::string& narrow, size_t* badIndex = nullptr,
                  const WorkSteps& steps = {});

// Widens a narrow literal of the program's own (Windows-1251 bytes written as escapes).
inline wxString W1251(const char* literal) { return WidenString(literal); }
