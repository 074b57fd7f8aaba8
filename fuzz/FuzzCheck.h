// What the fuzz targets share: a check that stops the run loudly (libFuzzer keeps the input that
// tripped it) and the reference facts about Windows-1251 that the targets compare against.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <wx/string.h>

#define FUZZ_CHECK(condition)                                                                   \
    do                                                                                          \
    {                                                                                           \
        if (!(condition))                                                                       \
        {                                                                                       \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)

// Windows-1251 leaves exactly one byte undefined.
constexpr unsigned char kUndefinedByte = 0x98;

inline wxString Joined(const std::vector<wxString>& chunks, size_t from = 0)
{
    wxString all;
    for (size_t i = from; i < chunks.size(); ++i)
        all += chunks[i];
    return all;
}
