// Tests of the Windows-1251 layer: both directions, undefined bytes and characters without a byte.
#include <gtest/gtest.h>

#include <string>

#include "NarrowText.h"
#include "WxPrint.h"

namespace
{

// One row serves both directions: the byte must widen to the character and the character must
// narrow back to the same byte.
struct ByteChar
{
    unsigned char byte;
    wchar_t ch;
};

// From 0x80 up the character's value differs from the byte's in most rows: 0xC0 stands for U+0410,
// not U+00C0. Byte 0x98 is absent because its result depends on the platform.
const ByteChar kPairs[] = {
    { 0x00, L'\0' },
    { 0x0A, L'\n' },
    { 0x41, L'A' },
    { 0x7F, 0x7F },
    { 0x80, 0x0402 }, // Ђ
    { 0x88, 0x20AC }, // €
    { 0xA0, 0x00A0 }, // no-break space
    { 0xA8, 0x0401 }, // Ё
    { 0xB9, 0x2116 }, // №
    { 0xC0, 0x0410 }, // А
    { 0xE6, 0x0436 }, // ж
    { 0xFF, 0x044F }, // я
};

TEST(NarrowText, BytesAndCharactersMapBothWays)
{
    for (const ByteChar& pair : kPairs)
    {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(pair.byte));
        // Where char is signed, bytes from 0x80 up become negative here, so a lookup that used
        // them directly as an index would fail on these rows.
        const char byte = static_cast<char>(pair.byte);
        const wxString expected(pair.ch);

        EXPECT_EQ(WidenByte(byte), expected);
        EXPECT_EQ(WidenByteChar(byte), wxUniChar(pair.ch));
        EXPECT_EQ(WidenString(std::string(1, byte)), expected);

        // No row holds 'x', so a call that returned true without writing the byte would still be
        // caught.
        char narrowed = 'x';
        EXPECT_TRUE(NarrowChar(wxUniChar(pair.ch), narrowed));
        EXPECT_EQ(narrowed, byte);
        EXPECT_EQ(NarrowCharOr(wxUniChar(pair.ch), '?'), byte);
    }
}

#ifdef __WINDOWS__
// Windows' own table for code page 1251 gives the one unassigned byte, 0x98, the control character
// U+0098, so there every byte converts, both ways.
TEST(NarrowText, TheSystemCodePageDefinesEveryByte)
{
    for (int b = 0; b < 256; ++b)
    {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b);
        const char byte = static_cast<char>(b);
        EXPECT_EQ(WidenString(std::string(1, byte)).length(), 1u);
        EXPECT_EQ(WidenByte(byte).length(), 1u);
    }
    EXPECT_EQ(WidenByteChar('\x98'), wxUniChar(0x0098));
    // The literal is split because a hex escape takes in every hex digit after it, and c and d
    // would be read as part of it.
    EXPECT_EQ(WidenString("ab\x98" "cd"), wxString(L"ab\u0098cd"));
    char byte = 'x';
    EXPECT_TRUE(NarrowChar(wxUniChar(0x0098), byte));
    EXPECT_EQ(byte, '\x98');
}
#else
TEST(NarrowText, OnlyByte98IsUndefined)
{
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int b = 0; b < 256; ++b)
    {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b);
        const char byte = static_cast<char>(b);
        const bool undefined = (b == 0x98);
        EXPECT_EQ(WidenString(std::string(1, byte)).empty(), undefined);
        // Widening a string reports the undefined byte by an empty result, while the single-byte
        // forms put a question mark in its place.
        if (undefined)
        {
            EXPECT_EQ(WidenByte(byte), wxString(L"?"));
            EXPECT_EQ(WidenByteChar(byte), wxUniChar(L'?'));
        }
        else
        {
            EXPECT_EQ(WidenByte(byte).length(), 1u);
        }
    }
    // One undefined byte anywhere empties the whole string.
    EXPECT_TRUE(WidenString("ab\x98" "cd").empty());
    EXPECT_TRUE(WidenString("\xC0\x98").empty());
}
#endif

TEST(NarrowText, EveryDefinedByteSurvivesARoundTrip)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
    {
        // Left in, this byte would empty the whole widened string off Windows. The other 255
        // include NUL, so the length check also shows that text is not cut there.
        if (b != 0x98)
            all += static_cast<char>(b);
    }
    const wxString wide = WidenString(all);
    ASSERT_EQ(wide.length(), all.size());

    std::string back;
    size_t bad = 12345;
    ASSERT_TRUE(NarrowString(wide, back, &bad));
    EXPECT_EQ(back, all);
    // Success leaves the index alone; 12345 lies beyond any position in the 255 characters.
    EXPECT_EQ(bad, 12345u);
}

TEST(NarrowText, CharactersOutsideTheCodePageHaveNoByte)
{
    // Latin-1 letters and C1 controls sit at the same values as bytes 0x80..0xFF but are not
    // Windows-1251 characters; a Latin-1 fallback would wrongly accept them.
    const wchar_t missing[] = {
        0x00C0, 0x00E9, 0x0080, 0x4E2D, 0xFFFD, 0x0100,
#ifndef __WINDOWS__
        0x0098,
#endif
    };
    for (const wchar_t ch : missing)
    {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << unsigned(ch));
        char byte = 'x';
        EXPECT_FALSE(NarrowChar(wxUniChar(ch), byte));
        // A failed call must leave the caller's byte as it was.
        EXPECT_EQ(byte, 'x');
        EXPECT_EQ(NarrowCharOr(wxUniChar(ch), '?'), '?');
        EXPECT_EQ(NarrowCharOr(wxUniChar(ch), '\0'), '\0');
    }
    char byte = 'x';
    // This one stands apart from the array because a 16-bit wchar_t, as on Windows, cannot hold
    // it.
    EXPECT_FALSE(NarrowChar(wxUniChar(0x1F600), byte));
}

TEST(NarrowText, WholeStringNarrowingIsAllOrNothing)
{
    struct Case
    {
        const wchar_t* wide;
        bool ok;
        std::string narrow;
        // Counted from 0 in characters of the wide text. In the fourth row a, b and U+0416 have
        // bytes, so U+4E2D at 3 is the first to fail.
        size_t badIndex;
    };
    const Case cases[] = {
        { L"", true, "", 0 },
        { L"abc\r\n\t", true, "abc\r\n\t", 0 },
        { L"\u041F\u0440\u0438\u0432\u0435\u0442 \u20AC\u2116", true, "\xCF\xF0\xE8\xE2\xE5\xF2 \x88\xB9", 0 },
        { L"ab\u0416\u4E2Dd", false, "", 3 },
        { L"\u00E9", false, "", 0 },
        { L"ok\u0436\u00C0", false, "", 3 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        // The old text shows that a successful call replaces the output instead of appending to
        // it.
        std::string narrow = "previous";
        size_t bad = 999;
        EXPECT_EQ(NarrowString(wxString(c.wide), narrow, &bad), c.ok);
        if (c.ok)
            EXPECT_EQ(narrow, c.narrow);
        else
            EXPECT_EQ(bad, c.badIndex);
        // The index is optional.
        EXPECT_EQ(NarrowString(wxString(c.wide), narrow), c.ok);
    }
}

TEST(NarrowText, ProgramLiteralsAreWidenedFromWindows1251)
{
    // Capital and small letters run in order from 0xC0 at U+0410, so 0xCE gives U+041E.
    EXPECT_EQ(W1251("\xCE\xF8\xE8\xE1\xEE\xF7\xEA\xE0!"), wxString(L"\u041E\u0448\u0438\u0431\u043E\u0447\u043A\u0430!"));
    EXPECT_EQ(W1251(""), wxString());
}

} // namespace
