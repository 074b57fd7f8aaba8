// How GoogleTest prints a wxString in a failure message: every character outside printable ASCII as
// its code point, so that a Cyrillic letter, a stray CR or a U+FFFD shows as what it is, whatever the
// terminal or the C locale would make of it. GoogleTest finds it by argument-dependent lookup, so it
// lives in wxString's namespace (the global one) and must be seen before the tests compare strings.
#pragma once

#include <cstdio>
#include <ostream>

#include <wx/string.h>

inline void PrintTo(const wxString& s, std::ostream* os)
{
    *os << "L\"";
    for (const wxUniChar c : s)
    {
        const unsigned long v = c.GetValue();
        if (v >= 0x20 && v < 0x7F)
        {
            *os << static_cast<char>(v);
        }
        else
        {
            char hex[16];
            std::snprintf(hex, sizeof hex, "\\u%04lX", v);
            *os << hex;
        }
    }
    *os << '"';
}
