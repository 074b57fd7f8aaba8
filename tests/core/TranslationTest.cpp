// Tests of the translation rule, table lines and files, whole-text conversion, history offsets
// and key bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "NarrowText.h"
#include "Translation.h"

static void PrintTo(const wxString& s, std::ostream* os)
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

namespace
{

wxString W(const wchar_t* text)
{
    return wxString(text);
}

std::vector<wxString> Strings(std::initializer_list<const wchar_t*> items)
{
    std::vector<wxString> result;
    for (const wchar_t* item : items)
        result.push_back(wxString(item));
    return result;
}

wxString Joined(const std::vector<wxString>& chunks)
{
    wxString all;
    for (const wxString& chunk : chunks)
        all += chunk;
    return all;
}

const std::string kNul(1, '\0');

TEST(CharToHex, SignExtendsAndWritesUpperCase)
{
    const struct
    {
        unsigned char byte;
        const char* hex;
    } cases[] = {
        { 0x00, "0" }, { 0x09, "9" }, { 0x0A, "A" }, { 0x0D, "D" }, { 0x1B, "1B" }, { 0x20, "20" },
        { 0x41, "41" }, { 0x7F, "7F" }, { 0x80, "FFFFFF80" }, { 0xC0, "FFFFFFC0" }, { 0xFF, "FFFFFFFF" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(CharToHex(static_cast<char>(c.byte)), c.hex);
    }
}

TEST(OutputChunk, FollowsTheRuleInBothModes)
{
    const CharTable table = {
        { "A", "41" },
        { "E", "" },                 // empty code
        { "Z", "\x98" },             // code that does not decode
        { "\xDF", "\xC0\xE1" },      // Cyrillic code, decoded on output
        { kNul, "00" },
        { "bc", "99" },              // two-byte key, never matched
        { "", "EMPTY" },             // empty key, never matched
    };
    const CharTable onlyLongKeys = { { "bc", "99" }, { "", "EMPTY" } };
    const CharTable empty;

    const struct
    {
        const char* name;
        bool tableLoaded;
        const CharTable& table;
        char key;
        const wchar_t* passThrough;
        const wchar_t* prefix;
        const wchar_t* expected;
    } cases[] = {
        { "hex A", false, empty, 'A', L"A", L"0x", L"0x41" },
        { "hex space", false, empty, ' ', L" ", L"0x", L"0x20" },
        { "hex tab", false, empty, '\t', L"\t", L"0x", L"0x9" },
        { "hex ya", false, empty, '\xFF', L"\u044F", L"0x", L"0xFFFFFFFF" },
        { "hex empty prefix", false, empty, 'A', L"A", L"", L"41" },
        { "hex NUL", false, empty, '\0', L"", L"0x", L"0x0" },
        { "hex ignores the table", false, table, 'A', L"A", L"0x", L"0x41" },
        { "hit", true, table, 'A', L"A", L"0x", L"0x41" },
        { "hit, other prefix", true, table, 'A', L"A", L">", L">41" },
        { "miss passes through", true, table, 'B', L"B", L"0x", L"B" },
        { "empty code", true, table, 'E', L"E", L"0x", L"0x" },
#ifdef __WINDOWS__
        // Windows' own table for code page 1251 decodes every byte, 0x98 as U+0098.
        { "code 98 decodes", true, table, 'Z', L"Z", L"0x", L"0x\u0098" },
#else
        { "undecodable code", true, table, 'Z', L"Z", L"0x", L"0x" },
#endif
        { "Cyrillic code", true, table, '\xDF', L"\u042F", L"0x", L"0x\u0410\u0431" },
        { "NUL key hit", true, table, '\0', L"", L"0x", L"0x00" },
        { "NUL key is not the empty key", true, onlyLongKeys, '\0', L"\u2400", L"0x", L"\u2400" },
        { "two-byte keys never match", true, onlyLongKeys, 'b', L"b", L"0x", L"b" },
        { "empty table passes through", true, empty, 'A', L"A", L"0x", L"A" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OutputChunk(c.tableLoaded, c.table, c.key, W(c.passThrough), W(c.prefix)), W(c.expected));
    }
}

TEST(SplitLine, KeepsTheFirstTwoNonEmptyPieces)
{
    const struct
    {
        std::string line;
        std::string separator;
        std::string left;
        std::string right;
    } cases[] = {
        { "", "=", "", "" },
        { "=", "=", "", "" },
        { "==", "=", "", "" },
        { "41=A", "=", "41", "A" },
        { "41=", "=", "41", "" },
        { "=41=A", "=", "41", "A" },
        { "A=B=C", "=", "A", "B" },
        { "A==B", "=", "A", "B" },
        { "41", "=", "41", "" },
        { " 4 = A ", "=", " 4 ", " A " },
        { "a::b::c", "::", "a", "b" },
        { "a:b", "::", "a:b", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        const auto parts = SplitLine(c.line, c.separator);
        EXPECT_EQ(parts.first, c.left);
        EXPECT_EQ(parts.second, c.right);
    }
}

struct LineCase
{
    std::string line;
    std::string normalKey, normalCode;
    std::string inverseKey, inverseCode;
};

const LineCase kLineCases[] = {
    { "41=A", "A", "41", "41", "A" },
    { "A=41", "41", "A", "A", "41" },
    { "3D==", "=", "3D", "=", "3D" },
    { "==3D", "=", "3D", "=", "3D" },
    { "==", "=", "", "=", "" },
    { "A=B=C", "B", "A", "A", "B" },
    { "A==B", "=", "A", "=", "B" },
    { "=41=A", "A", "41", "41", "A" },
    { "41", "", "41", "41", "" },
    { "=A", "", "A", "A", "" },
    { "41 = A", " A", "41 ", "41 ", " A" },
    { "\tE0=\xE0", "\xE0", "\tE0", "\tE0", "\xE0" },
};

TEST(AddTableLine, MakesOneEntryPerLineInBothModes)
{
    for (const LineCase& c : kLineCases)
    {
        SCOPED_TRACE(c.line);
        CharTable normal;
        AddTableLine(normal, c.line, "=", false);
        EXPECT_EQ(normal, (CharTable{ { c.normalKey, c.normalCode } }));

        CharTable inverse;
        AddTableLine(inverse, c.line, "=", true);
        EXPECT_EQ(inverse, (CharTable{ { c.inverseKey, c.inverseCode } }));
    }
}

TEST(AddTableLine, LaterLinesReplaceEarlierOnes)
{
    CharTable table;
    AddTableLine(table, "41=A", "=", false);
    AddTableLine(table, "42=B", "=", false);
    AddTableLine(table, "61=A", "=", false);
    EXPECT_EQ(table, (CharTable{ { "A", "61" }, { "B", "42" } }));
}

CharTable Read(const std::string& text, bool inverse, bool* ok = nullptr)
{
    std::istringstream in(text);
    CharTable table;
    const bool result = ReadTable(in, "=", inverse, table);
    if (ok)
        *ok = result;
    else
        EXPECT_TRUE(result);
    return table;
}

TEST(ReadTable, ReadsLinesAsTextModeWould)
{
    const std::string bom = "\xEF\xBB\xBF";
    const struct
    {
        const char* name;
        std::string text;
        bool inverse;
        CharTable expected;
    } cases[] = {
        { "LF", "41=A\n3D==\n\nC0=\xC0\n", false, { { "A", "41" }, { "=", "3D" }, { "\xC0", "C0" } } },
        { "CR LF", "41=A\r\n3D==\r\n\r\nC0=\xC0\r\n", false, { { "A", "41" }, { "=", "3D" }, { "\xC0", "C0" } } },
        { "inverse", "A=41\r\n==3D\n", true, { { "A", "41" }, { "=", "3D" } } },
        { "last line without LF", "41=A\n42=B", false, { { "A", "41" }, { "B", "42" } } },
        { "lone CR is content", "41=A\r42=B\n43=C\r", false, { { "A\r42", "41" }, { "C\r", "43" } } },
        { "CR before CR LF", "41=A\r\r\n", false, { { "A\r", "41" } } },
        { "empty file", "", false, {} },
        { "only empty lines", "\n\r\n\n", false, {} },
        { "BOM stays in the first piece", bom + "41=A\n", false, { { "A", bom + "41" } } },
        { "BOM in inverse mode", bom + "A=41\n", true, { { bom + "A", "41" } } },
        { "later duplicates win", "41=A\n42=B\n61=A\n", false, { { "A", "61" }, { "B", "42" } } },
        { "spaces are kept", "41 = A\n", false, { { " A", "41 " } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.text, c.inverse), c.expected);
    }
}

// Serves its text and throws once `failAt` bytes have been read, the way a stream buffer reports
// an I/O error.
class FailingBuf : public std::streambuf
{
public:
    FailingBuf(std::string text, size_t failAt) : m_text(std::move(text)), m_failAt(failAt) {}

protected:
    int_type underflow() override
    {
        if (gptr() != egptr())
            return traits_type::to_int_type(*gptr());
        const size_t pos = m_served;
        if (pos == m_failAt)
            throw std::runtime_error("read error");
        if (pos == m_text.size())
            return traits_type::eof();
        m_served = std::min(m_failAt, m_text.size());
        char* base = m_text.data();
        setg(base + pos, base + pos, base + m_served);
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string m_text;
    size_t m_failAt;
    size_t m_served = 0;
};

TEST(ReadTable, StopsAtAReadErrorAndKeepsTheLinesBeforeIt)
{
    const std::string text = "41=A\n42=B\n43=C\n";
    const struct
    {
        size_t failAt;
        bool ok;
        CharTable expected;
    } cases[] = {
        { 0, false, {} },
        { 7, false, { { "A", "41" } } },
        { 10, false, { { "A", "41" }, { "B", "42" } } },
        { 13, false, { { "A", "41" }, { "B", "42" } } },
        { 999, true, { { "A", "41" }, { "B", "42" }, { "C", "43" } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "fail after " << c.failAt << " bytes");
        FailingBuf buf(text, c.failAt);
        std::istream in(&buf);
        CharTable table;
        EXPECT_EQ(ReadTable(in, "=", false, table), c.ok);
        EXPECT_EQ(table, c.expected);
    }
}

TEST(ReadAllBytes, ReadsEveryByteAndStopsAtAReadError)
{
    std::string text;
    // Longer than one read, with every byte value, line ends and NULs among them.
    for (size_t i = 0; i < 200000; ++i)
        text += static_cast<char>((i * 7) % 256);
    const struct
    {
        size_t failAt;
        bool ok;
        size_t kept;
    } cases[] = {
        { 0, false, 0 },
        { 5, false, 5 },
        { 65536, false, 65536 },
        { 150001, false, 150001 },
        { text.size(), false, text.size() },
        { text.size() + 1, true, text.size() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "fail after " << c.failAt << " bytes");
        FailingBuf buf(text, c.failAt);
        std::istream in(&buf);
        std::string bytes;
        EXPECT_EQ(ReadAllBytes(in, bytes), c.ok);
        EXPECT_EQ(bytes.size(), c.kept);
        EXPECT_TRUE(bytes == text.substr(0, c.kept));
    }
    std::istringstream empty("");
    std::string none;
    EXPECT_TRUE(ReadAllBytes(empty, none));
    EXPECT_TRUE(none.empty());
}

// What converting one byte or one character at a time by the rule gives, to hold the batch
// conversions against.
void ExpectConvertedLike(const ConvertedText& got, const wxString& echo, const std::vector<wxString>& chunks)
{
    EXPECT_EQ(got.echo, echo);
    EXPECT_EQ(got.chunks, chunks);
    EXPECT_EQ(got.output, Joined(chunks));
}

TEST(ConvertSourceBytes, ConvertsEachByteAsOneCharacter)
{
    const CharTable aOnly = { { "A", "41" } };
    const CharTable withOdd = { { "\x98", "98" }, { "\xC0", "\xC0" } };
    const CharTable crCode = { { "\r", "0D" } };
    const CharTable lfCode = { { "\n", "0A" } };
    const CharTable empty;
    const struct
    {
        const char* name;
        std::string bytes;
        bool tableLoaded;
        const CharTable& table;
        const wchar_t* echo;
        std::vector<wxString> chunks;
    } cases[] = {
        // A CR LF pair is one line end: one character, one entry with both codes, so the hex output keeps
        // the file's bytes; without codes, one line end.
        { "hex, line end", "AB\r\n", false, empty, L"AB\n", Strings({ L"0x41", L"0x42", L"0xD0xA" }) },
        { "table, line end", "AB\r\n", true, aOnly, L"AB\n", Strings({ L"0x41", L"B", L"\n" }) },
        { "table, line end with a CR code", "A\r\n", true, crCode, L"A\n", Strings({ L"A", L"0x0D\n" }) },
        { "table, line end with an LF code", "A\r\n", true, lfCode, L"A\n", Strings({ L"A", L"\r0x0A" }) },
        { "hex, lone CR and lone LF", "A\rB\nC", false, empty, L"A\rB\nC",
          Strings({ L"0x41", L"0xD", L"0x42", L"0xA", L"0x43" }) },
        { "hex, LF CR is two", "\n\r", false, empty, L"\n\r", Strings({ L"0xA", L"0xD" }) },
        { "hex, CR CR LF", "\r\r\n", false, empty, L"\r\n", Strings({ L"0xD", L"0xD0xA" }) },
        { "hex, line ends at the end", "A\r\n\r\n", false, empty, L"A\n\n", Strings({ L"0x41", L"0xD0xA", L"0xD0xA" }) },
        { "hex, Cyrillic", "\xE0", false, empty, L"\u0430", Strings({ L"0xFFFFFFE0" }) },
        { "table, Cyrillic passes", "\xE0", true, aOnly, L"\u0430", Strings({ L"\u0430" }) },
#ifdef __WINDOWS__
        // Windows' own table for code page 1251 decodes every byte, 0x98 as U+0098.
        { "hex, byte 98", "\x98", false, empty, L"\u0098", Strings({ L"0xFFFFFF98" }) },
        { "table, byte 98 passes", "\x98", true, aOnly, L"\u0098", Strings({ L"\u0098" }) },
        { "table, byte 98 is looked up", "\x98\xC0", true, withOdd, L"\u0098\u0410", Strings({ L"0x98", L"0x\u0410" }) },
#else
        { "hex, undefined byte", "\x98", false, empty, L"?", Strings({ L"0xFFFFFF98" }) },
        { "table, undefined byte passes as ?", "\x98", true, aOnly, L"?", Strings({ L"?" }) },
        { "table, undefined byte is looked up", "\x98\xC0", true, withOdd, L"?\u0410", Strings({ L"0x98", L"0x\u0410" }) },
#endif
        { "backspace byte", "\b", true, aOnly, L"\b", Strings({ L"\b" }) },
        { "empty input", "", false, empty, L"", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ConvertedText out;
        ConvertSourceBytes(c.bytes.data(), c.bytes.size(), c.tableLoaded, c.table, W(L"0x"), out);
        ExpectConvertedLike(out, W(c.echo), c.chunks);
    }
}

TEST(ConvertSourceBytes, NulByteIsOneCharacter)
{
    const char bytes[] = { 'a', '\0', 'b' };
    ConvertedText hex;
    ConvertSourceBytes(bytes, 3, false, CharTable(), W(L"0x"), hex);
    EXPECT_EQ(hex.echo, wxString(L"a\0b", 3));
    EXPECT_EQ(hex.chunks, Strings({ L"0x61", L"0x0", L"0x62" }));

    ConvertedText table;
    ConvertSourceBytes(bytes, 3, true, CharTable(), W(L"0x"), table);
    ExpectConvertedLike(table, wxString(L"a\0b", 3),
                        { W(L"a"), wxString(L"\0", 1), W(L"b") });
}

TEST(ConvertSourceBytes, AppendsToWhatIsThere)
{
    ConvertedText out;
    out.echo = W(L"old");
    out.output = W(L"0x6F");
    out.chunks = Strings({ L"0x6F" });
    ConvertSourceBytes("AB", 2, false, CharTable(), W(L"0x"), out);
    EXPECT_EQ(out.echo, W(L"oldAB"));
    EXPECT_EQ(out.output, W(L"0x6F0x410x42"));
    EXPECT_EQ(out.chunks, Strings({ L"0x6F", L"0x41", L"0x42" }));
}

TEST(ConvertSourceBytes, MatchesTheRuleForEveryByte)
{
    std::string bytes;
    for (int round = 0; round < 3; ++round)
    {
        for (int b = 255; b >= 0; --b)
            bytes += static_cast<char>(b);
    }
    const CharTable table = { { "A", "41" }, { "\xFF", "\xE0\xE1" }, { "\x98", "" }, { kNul, "0" }, { "\n", "\xC0" } };
    for (const bool tableLoaded : { false, true })
    {
        SCOPED_TRACE(tableLoaded ? "table mode" : "hex mode");
        const wxString prefix = W(L"\\u");
        wxString echo;
        std::vector<wxString> chunks;
        for (const char b : bytes)
        {
            echo += WidenByte(b);
            chunks.push_back(OutputChunk(tableLoaded, table, b, WidenByte(b), prefix));
        }
        ConvertedText out;
        ConvertSourceBytes(bytes.data(), bytes.size(), tableLoaded, table, prefix, out);
        ExpectConvertedLike(out, echo, chunks);
    }
}

TEST(ConvertPastedText, ConvertsEachCodeUnit)
{
    const CharTable aTable = { { "a", "4E" } };
    const CharTable withCyrillic = { { "\xE6", "E6" }, { "?", "3F" } };
    const struct
    {
        const char* name;
        const wchar_t* text;
        bool tableLoaded;
        const CharTable& table;
        const wchar_t* prefix;
        const wchar_t* echo;
        std::vector<wxString> chunks;
    } cases[] = {
        { "hex ab", L"ab", false, aTable, L"0x", L"ab", Strings({ L"0x61", L"0x62" }) },
        { "table hit", L"a", true, aTable, L">", L"a", Strings({ L">4E" }) },
        { "table miss", L"b\n", true, aTable, L">", L"b\n", Strings({ L"b", L"\n" }) },
        { "hex line feed", L"\n", false, aTable, L"0x", L"\n", Strings({ L"0xA" }) },
        { "hex Cyrillic", L"\u0436", false, aTable, L"0x", L"\u0436", Strings({ L"0xFFFFFFE6" }) },
        { "table Cyrillic hit", L"\u0436", true, withCyrillic, L"0x", L"\u0436", Strings({ L"0xE6" }) },
        { "table Cyrillic miss", L"\u0436", true, aTable, L"0x", L"\u0436", Strings({ L"\u0436" }) },
        { "hex outside the code page", L"\u4E2D", false, aTable, L"0x", L"\u4E2D", Strings({ L"0x3F" }) },
        { "table outside, no ?", L"\u4E2D", true, aTable, L"0x", L"?", Strings({ L"\u4E2D" }) },
        { "table outside, ? listed", L"\u4E2D", true, withCyrillic, L"0x", L"?", Strings({ L"0x3F" }) },
        { "Latin-1 letter has no byte", L"\u00E9", false, aTable, L"0x", L"\u00E9", Strings({ L"0x3F" }) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ConvertedText out;
        ConvertPastedText(W(c.text), c.tableLoaded, c.table, W(c.prefix), out);
        ExpectConvertedLike(out, W(c.echo), c.chunks);
    }
}

TEST(ConvertPastedText, CharacterBeyondTheBmpMakesTwoEntries)
{
    const wxString grin(wxUniChar(0x1F600));
    const wxString text = W(L"a") + grin + W(L"b");
    const wxString twoReplacements = sizeof(wchar_t) == 4 ? W(L"\uFFFD\uFFFD") : grin;

    ConvertedText hex;
    ConvertPastedText(text, false, CharTable(), W(L"0x"), hex);
    ExpectConvertedLike(hex, W(L"a") + twoReplacements + W(L"b"),
                        Strings({ L"0x61", L"0x3F", L"0x3F", L"0x62" }));

    ConvertedText table;
    ConvertPastedText(text, true, CharTable(), W(L"0x"), table);
    EXPECT_EQ(table.echo, W(L"a??b"));
    ASSERT_EQ(table.chunks.size(), 4u);
    // The right pane shows the character once, whole.
    EXPECT_EQ(table.output, text);
    EXPECT_EQ(table.output, Joined(table.chunks));
    if (sizeof(wchar_t) == 4)
    {
        EXPECT_EQ(table.chunks[1], grin);
        EXPECT_EQ(table.chunks[2], wxString());
    }

    ConvertedText listed;
    ConvertPastedText(grin, true, CharTable{ { "?", "3F" } }, W(L"0x"), listed);
    ExpectConvertedLike(listed, W(L"??"), Strings({ L"0x3F", L"0x3F" }));
}

TEST(ConvertPastedText, MatchesTheRuleForEveryCodePageCharacter)
{
    wxString text;
    for (int b = 0; b < 256; ++b)
    {
        if (b != 0x98)
            text += WidenByte(static_cast<char>(b));
    }
    text += W(L"\u4E2D\u00E9\u00C0");
    const CharTable table = { { "a", "61" }, { "\xFF", "\xE0" }, { "?", "" }, { kNul, "NUL" } };
    for (const bool tableLoaded : { false, true })
    {
        SCOPED_TRACE(tableLoaded ? "table mode" : "hex mode");
        const wxString prefix = W(L"0x");
        wxString echo;
        std::vector<wxString> chunks;
        for (const wxUniChar c : text)
        {
            const char b = NarrowCharOr(c, '?');
            echo += tableLoaded ? WidenString(std::string(1, b)) : wxString(c);
            chunks.push_back(OutputChunk(tableLoaded, table, b, wxString(c), prefix));
        }
        ConvertedText out;
        ConvertPastedText(text, tableLoaded, table, prefix, out);
        ExpectConvertedLike(out, echo, chunks);
    }
}

TEST(ConvertPastedText, AppendsToWhatIsThere)
{
    ConvertedText out;
    ConvertPastedText(W(L"ab"), false, CharTable(), W(L"0x"), out);
    ConvertPastedText(W(L"ab"), false, CharTable(), W(L"0x"), out);
    ExpectConvertedLike(out, W(L"abab"), Strings({ L"0x61", L"0x62", L"0x61", L"0x62" }));

    ConvertPastedText(wxString(), false, CharTable(), W(L"0x"), out);
    EXPECT_EQ(out.chunks.size(), 4u);
}

// The sizes measured before a conversion are the sizes it then has, in every mode and for every kind
// of character: pass-through, codes of any length, no code, characters beyond U+FFFF, lone surrogates.
TEST(MeasureConversion, GivesTheSizesTheConversionHas)
{
    const CharTable table = { { "A", "41" }, { "?", "3F3F3F" }, { "\x98", "" }, { kNul, "0" },
                              { "\xE0", std::string(1000, 'x') } };
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += static_cast<char>(b);
    const struct
    {
        const char* name;
        std::string bytes;
        wxString text;
    } cases[] = {
        { "nothing", "", wxString() },
        { "letters", "AAB\r\n", W(L"AAB\n") },
        { "line ends", "\r\n\r\r\n\n\r", W(L"\n\r\n") },
        { "every byte", everyByte, WidenString(everyByte.substr(0, 0x98)) + WidenString(everyByte.substr(0x99)) },
        { "beyond the BMP and lone surrogates", "\xE0\xE0",
          wxString::FromUTF8("a\xF0\x9F\x98\x80\xE2\x82\xAC") + wxString(static_cast<wchar_t>(0xD800)) },
    };
    for (const auto& c : cases)
    {
        for (const bool tableLoaded : { false, true })
        {
            SCOPED_TRACE(testing::Message() << c.name << (tableLoaded ? ", table mode" : ", hex mode"));
            const wxString prefix = W(L"0x");
            ConvertedText source;
            ConvertSourceBytes(c.bytes.data(), c.bytes.size(), tableLoaded, table, prefix, source);
            const ConversionSize sourceSize =
                MeasureSourceBytes(c.bytes.data(), c.bytes.size(), tableLoaded, table, prefix);
            EXPECT_EQ(sourceSize.entries, source.chunks.size());
            EXPECT_EQ(sourceSize.outputLength, source.output.length());

            ConvertedText pasted;
            ConvertPastedText(c.text, tableLoaded, table, prefix, pasted);
            const ConversionSize pastedSize = MeasurePastedText(c.text, tableLoaded, table, prefix);
            EXPECT_EQ(pastedSize.entries, pasted.chunks.size());
            EXPECT_EQ(pastedSize.outputLength, pasted.output.length());
        }
    }
}

// A source that would make more right-pane text than any memory holds is measured, not overflowed.
TEST(MeasureConversion, CountsHugeOutputsWithoutWrappingAround)
{
    const CharTable table = { { "A", std::string(1 << 20, '1') } };
    const std::string bytes(1 << 20, 'A');
    const ConversionSize size = MeasureSourceBytes(bytes.data(), bytes.size(), true, table, W(L"0x"));
    EXPECT_EQ(size.entries, bytes.size());
    EXPECT_EQ(size.outputLength, (std::uint64_t(1) << 20) * ((1 << 20) + 2));
}

TEST(MirrorRange, MapsALeftSelectionOntoTheChunks)
{
    const History abc(Strings({ L"0x61", L"0x62", L"0x63" }));
    const History emptyChunks(Strings({ L"x", L"", L"", L"yy" }));
    const History none;
    const struct
    {
        const char* name;
        const History& history;
        long from, to;
        long start, end;
    } cases[] = {
        { "bc of abc", abc, 1, 3, 4, 12 },
        { "whole text", abc, 0, 3, 0, 12 },
        { "whole text with the paragraph end", abc, 0, 4, 0, 12 },
        { "nothing selected", abc, 2, 2, 8, 8 },
        { "reversed", abc, 3, 1, 12, 12 },
        { "empty chunks", emptyChunks, 1, 3, 1, 1 },
        { "empty chunks and a full one", emptyChunks, 1, 4, 1, 3 },
        { "negative from", abc, -5, 1, 0, 4 },
        { "negative to", abc, 0, -1, 0, 0 },
        { "from past the end", abc, 7, 9, 12, 12 },
        { "empty history", none, 0, 1, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MirrorRange(c.history, c.from, c.to), std::make_pair(c.start, c.end));
    }
}

TEST(HistoryAppend, KeepsEveryEntryInOrderAcrossGrowth)
{
    // A loaded history fills its vector exactly, so the first typed chunk makes it grow.
    std::vector<wxString> loaded{wxS("0x61"), wxS(""), wxS("0xFFFFFFFF")};
    loaded.shrink_to_fit();
    std::vector<wxString> expected = loaded;
    History history(loaded);
    for (int i = 0; i < 1000; ++i)
    {
        const wxString chunk = wxString::Format(wxS("0x%X"), i);
        history.push_back(chunk);
        expected.push_back(chunk);
    }
    EXPECT_EQ(history.Entries(), expected);
    History empty;
    empty.push_back(wxS("x"));
    EXPECT_EQ(empty.Entries(), std::vector<wxString>{wxS("x")});
}

TEST(HistoryErase, LeavesWhatTheVectorsOwnEraseLeaves)
{
    // Chunks that fit inside the string object and chunks on the heap, side by side in every order,
    // so that each way of moving an entry down meets each kind of entry it lands on.
    const std::vector<wxString> history = Strings({ L"0x61", L"", L"an entry far too long to sit inside a string",
                                                    L"\u0436", L"0xFFFFFFC0", L"0x0D0x0A", L"another long entry, table text",
                                                    L"x", L"0x4E" });
    for (size_t first = 0; first <= history.size(); ++first)
    {
        for (size_t second = first; second <= history.size(); ++second)
        {
            SCOPED_TRACE(testing::Message() << first << ".." << second);
            History removed(history);
            removed.Erase(first, second);
            std::vector<wxString> expected = history;
            expected.erase(expected.begin() + static_cast<long>(first), expected.begin() + static_cast<long>(second));
            EXPECT_EQ(removed.Entries(), expected);
        }
    }
}

TEST(ChunkOffset, SumsTheEntriesBefore)
{
    const History history(Strings({ L"0x61", L"", L"\u0436", L"0xFFFFFFFF" }));
    const size_t expected[] = { 0, 4, 4, 5, 15, 15, 15 };
    for (size_t count = 0; count < std::size(expected); ++count)
    {
        SCOPED_TRACE(count);
        EXPECT_EQ(ChunkOffset(history, count), expected[count]);
    }
}

TEST(KeyByteOfKey, GivesTheCodePageByte)
{
    const struct
    {
        const char* name;
        int keyCode;
        wxUniChar::value_type unicode;
        unsigned char byte;
    } cases[] = {
#ifdef __WINDOWS__
        { "Cyrillic zhe", 0xE6, 0x0436, 0xE6 },
        { "ya", 0xFF, 0x044F, 0xFF },
        { "outside the code page", 0, 0x4E2D, 0x00 },
#else
        { "Cyrillic zhe", 0, 0x0436, 0xE6 },
        { "ya", 0, 0x044F, 0xFF },
        { "euro", 0, 0x20AC, 0x88 },
        { "outside the code page", 0, 0x4E2D, 0x00 },
        { "Latin-1 letter", 0, 0x00E9, 0x00 },
        { "letter", 'a', 'a', 'a' },
        { "Enter as a character", 13, 13, 13 },
#endif
        { "Delete", 127, 0, 0x7F },
        { "Enter", 13, 0, 13 },
        { "key code above 255", 0x141, 0, 0x41 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<unsigned char>(KeyByteOfKey(c.keyCode, wxUniChar(c.unicode))), c.byte);
    }
}

} // namespace

// A job done in steps gives what it gives in one go, asks after every step but the last with the units
// done, and stopped at a step says so.
// A typed character without a byte in the code page is not converted at all; every other key is.
TEST(KeyHasCodePageByte, IsFalseOnlyForACharacterTheCodePageLacks)
{
#ifdef __WINDOWS__
    const int cyrillicKeyCode = 0xFF;  // wxMSW's key code is the character's byte
#else
    const int cyrillicKeyCode = WXK_NONE;
#endif
    const struct
    {
        const char* name;
        int keyCode;
        wxUniChar::value_type unicode;
        bool hasByte;
    } cases[] = {
        { "ASCII letter", 'a', 'a', true },
        { "Cyrillic letter", cyrillicKeyCode, 0x044F, true },
        { "Latin letter outside Windows-1251", WXK_NONE, 0x00E9, false },
        { "Chinese", WXK_NONE, 0x4E2D, false },
        { "NUL", 0, 0, true },
        { "key without a character", WXK_LEFT, WXK_NONE, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyHasCodePageByte(c.keyCode, wxUniChar(c.unicode)), c.hasByte);
    }
}

TEST(WorkSteps, ConversionsInStepsGiveTheSameAndStopWhereAsked)
{
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
    {
        bytes += static_cast<char>(i * 37 % 256);
        // Line end pairs that steps of every length cut in two.
        if (i % 5 == 0)
            bytes += "\r\n";
    }
    wxString pasted;
    for (int i = 0; i < 40; ++i)
        pasted += WidenString(std::string("Abc \xE0\xE1\xE2\r\n")) + wxString::FromUTF8("\xF0\x9F\x98\x80z");
    const CharTable table = {{"A", "41"}, {"\xE0", "E0"}};
    std::string narrowInput;
    for (int i = 0; i < 700; ++i)
        narrowInput += static_cast<char>('a' + i % 26);
    narrowInput += "\xE0\xFF";
    const wxString wide = WidenString(narrowInput);

    const auto sourceWith = [&](const WorkSteps& steps, ConvertedText& out) {
        return ConvertSourceBytes(bytes.data(), bytes.size(), true, table, wxS(">"), out, steps);
    };
    const auto pasteWith = [&](const WorkSteps& steps, ConvertedText& out) {
        return ConvertPastedText(pasted, false, table, wxS("0x"), out, steps);
    };
    ConvertedText wholeSource, wholePaste;
    ASSERT_TRUE(sourceWith({}, wholeSource));
    ASSERT_TRUE(pasteWith({}, wholePaste));
    std::string wholeNarrow;
    ASSERT_TRUE(NarrowString(wide, wholeNarrow));

    for (const size_t every : {size_t(1), size_t(7), size_t(64), size_t(999), size_t(100000)})
    {
        SCOPED_TRACE("every " + std::to_string(every));
        std::vector<size_t> asked;
        const WorkSteps steps{every, [&](size_t done) {
                                  asked.push_back(done);
                                  return true;
                              }};
        const auto expectAskedEvery = [&](size_t count) {
            std::vector<size_t> expected;
            for (size_t done = every; done < count; done += every)
                expected.push_back(done);
            EXPECT_EQ(asked, expected);
            asked.clear();
        };

        ConvertedText source;
        EXPECT_TRUE(sourceWith(steps, source));
        EXPECT_TRUE(source.echo == wholeSource.echo && source.output == wholeSource.output
                    && source.chunks == wholeSource.chunks);
        expectAskedEvery(bytes.size());

        ConvertedText paste;
        EXPECT_TRUE(pasteWith(steps, paste));
        EXPECT_TRUE(paste.echo == wholePaste.echo && paste.output == wholePaste.output
                    && paste.chunks == wholePaste.chunks);
        expectAskedEvery(pasted.ToStdWstring().size());

        std::string narrow;
        EXPECT_TRUE(NarrowString(wide, narrow, nullptr, steps));
        EXPECT_EQ(narrow, wholeNarrow);
        expectAskedEvery(wide.length());
    }

    // Stopped at its third step, each job says so and asks no more.
    int asked = 0;
    const WorkSteps stopAtThird{5, [&](size_t) { return ++asked < 3; }};
    ConvertedText stopped;
    EXPECT_FALSE(sourceWith(stopAtThird, stopped));
    EXPECT_EQ(asked, 3);
    asked = 0;
    stopped = ConvertedText();
    EXPECT_FALSE(pasteWith(stopAtThird, stopped));
    EXPECT_EQ(asked, 3);
    asked = 0;
    std::string narrow;
    size_t bad = 12345;
    EXPECT_FALSE(NarrowString(wide, narrow, &bad, stopAtThird));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(bad, 12345u) << "a stopped narrowing names no character";
}
