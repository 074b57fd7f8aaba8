// Wide text made from fuzz input, weighted towards the characters that matter to the program:
// ASCII, Windows-1251 letters, other BMP characters, surrogate values and characters beyond U+FFFF.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>
#include <wx/string.h>

#include "Translation.h"
#include "Windows1251.h"

inline std::uint32_t FuzzChar(FuzzedDataProvider& data)
{
    switch (data.ConsumeIntegralInRange<int>(0, 4))
    {
    case 0:
        return data.ConsumeIntegralInRange<std::uint32_t>(0, 0x7F);
    case 1:
    {
        const std::uint32_t ch = CharOfByte(data.ConsumeIntegral<unsigned char>());
        return ch != 0 ? ch : 0x98; // the undefined byte's Latin-1 twin, which has no byte
    }
    case 2:
        return data.ConsumeIntegralInRange<std::uint32_t>(0, 0xFFFF);
    case 3:
        return data.ConsumeIntegralInRange<std::uint32_t>(0xD800, 0xDFFF);
    default:
        return data.ConsumeIntegralInRange<std::uint32_t>(0x10000, 0x10FFFF);
    }
}

// wxString here holds one wchar_t of 32 bits per character.
inline wxString FuzzWideText(FuzzedDataProvider& data, size_t maxLength)
{
    std::wstring text;
    const size_t length = data.ConsumeIntegralInRange<size_t>(0, maxLength);
    for (size_t i = 0; i < length && data.remaining_bytes() > 0; ++i)
        text.push_back(static_cast<wchar_t>(FuzzChar(data)));
    return wxString(text);
}

// A prefix as a user might type it: a few characters the code page holds.
inline wxString FuzzPrefix(FuzzedDataProvider& data)
{
    std::wstring prefix;
    const std::string bytes = data.ConsumeRandomLengthString(8);
    for (const char c : bytes)
    {
        const std::uint32_t ch = CharOfByte(static_cast<unsigned char>(c));
        prefix.push_back(static_cast<wchar_t>(ch != 0 ? ch : '?'));
    }
    return wxString(prefix);
}

// A table read from fuzzed bytes in the given mode, as a table file of up to 512 bytes gives it.
inline CharTable FuzzTable(FuzzedDataProvider& data, bool inverse)
{
    CharTable table;
    std::istringstream file(data.ConsumeRandomLengthString(512));
    ReadTable(file, "=", inverse, table);
    return table;
}
