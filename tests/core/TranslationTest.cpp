// Tests of the translation rule, table lines and files, whole-text conversion, history offsets
// and key bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "NarrowText.h"
#include "Translation.h"
#include "WxPrint.h"

namespace
{

// The text ends at its first NUL, so the case tables can give a NUL character only as L"" through
// this helper. Tests that need a NUL inside the text build the wxString with an explicit length
// instead.
wxString W(const wchar_t* text)
{
    return wxString(text);
}

// Each item is read up to its NUL terminator, so an entry holding a NUL character cannot be made
// here. The NUL byte test lists its chunks by hand for that reason.
std::vector<wxString> Strings(std::initializer_list<const wchar_t*> items)
{
    std::vector<wxString> result;
    for (const wchar_t* item : items)
        result.push_back(wxString(item));
    return result;
}

// Gives the output text that a list of entries stands for: the entries end to end with nothing
// between them. Strings({ L"0x41", L"B" }) joins to "0x41B", and an empty entry adds nothing.
wxString Joined(const std::vector<wxString>& chunks)
{
    wxString all;
    for (const wxString& chunk : chunks)
        all += chunk;
    return all;
}

// One character long, with the length given because std::string("\0") would be the empty string.
// Tables here hold both keys, and they must stay different: a NUL byte may match this key but
// never the empty one.
const std::string kNul(1, '\0');

TEST(CharToHex, SignExtendsAndWritesUpperCase)
{
    // Digits are not padded, so 0x0A gives "A" and not "0A". From 0x80 up the byte is negative as
    // a signed char and is widened with its sign: 0xC0 is -64, which as 32 bits is FFFFFFC0. The
    // values on both sides of 0x7F fix where the output jumps from two digits to eight.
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
        // The cast hands the byte over as a plain char, the type in which 0x80 to 0xFF can be
        // negative. The unsigned field only keeps the case table readable.
        EXPECT_EQ(CharToHex(static_cast<char>(c.byte)), c.hex);
    }
}

TEST(OutputChunk, FollowsTheRuleInBothModes)
{
    // One table serves the hit, miss and hex cases, so the hex case with this table shows that a
    // loaded entry for 'A' has no effect while tableLoaded is false.
    const CharTable table = {
        { "A", "41" },
        { "E", "" },                 // empty code
        { "Z", "\x98" },             // code that does not decode
        { "\xDF", "\xC0\xE1" },      // Cyrillic code, decoded on output
        { kNul, "00" },
        { "bc", "99" },              // two-byte key, never matched
        { "", "EMPTY" },             // empty key, never matched
    };
    // Neither key is one byte long, so any lookup of a single byte has to miss. A NUL looked up as
    // a C string would shrink to the empty key and wrongly give "EMPTY".
    const CharTable onlyLongKeys = { { "bc", "99" }, { "", "EMPTY" } };
    const CharTable empty;

    // A hit puts the prefix before the code, and a miss returns passThrough with no prefix: with
    // the table above 'B' stays "B" while 'A' becomes "0x41". An entry with an empty code is still
    // a hit, so 'E' leaves the bare prefix "0x". In hex mode passThrough is ignored.
    const struct
    {
        const char* name;
        bool tableLoaded;
        // A reference, so the cases share the tables declared above instead of copying them. Those
        // tables must be declared before the array and outlive it.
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
    // Empty pieces are skipped, not returned: "=41=A" splits into "", "41" and "A" and gives "41"
    // and "A". Pieces after the second are dropped, so "A=B=C" loses "C". A separator of several
    // characters counts only as a whole, which leaves "a:b" in one piece for "::". Spaces belong
    // to their piece.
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

// One table line with the entry it must make in each mode. In normal mode the code stands before
// the separator and the key after it; in inverse mode the key comes first.
struct LineCase
{
    std::string line;
    std::string normalKey, normalCode;
    std::string inverseKey, inverseCode;
};

// Two separators in a row stand for the character "=" as a key, in both modes and on either side:
// "3D==" and "==3D" both map "=" to "3D". With text on both sides, as in "A==B", normal mode takes
// "A" as the code and inverse mode takes "B". A line with one piece uses it as the code in normal
// mode and as the key in inverse mode, and leaves the other part empty.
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
        // The whole table is compared, not just the expected key, so a line that made a second,
        // stray entry would fail too.
        EXPECT_EQ(normal, (CharTable{ { c.normalKey, c.normalCode } }));

        CharTable inverse;
        AddTableLine(inverse, c.line, "=", true);
        EXPECT_EQ(inverse, (CharTable{ { c.inverseKey, c.inverseCode } }));
    }
}

TEST(AddTableLine, LaterLinesReplaceEarlierOnes)
{
    // The first and third lines share the key "A". The later code "61" takes the place of "41" and
    // the table stays at two entries, so the order of lines in a table decides the result.
    CharTable table;
    AddTableLine(table, "41=A", "=", false);
    AddTableLine(table, "42=B", "=", false);
    AddTableLine(table, "61=A", "=", false);
    EXPECT_EQ(table, (CharTable{ { "A", "61" }, { "B", "42" } }));
}

// Without `ok` a failed read fails the running test, but the table read so far is still returned
// because EXPECT_TRUE does not leave the function. With `ok` the result goes to the caller and
// nothing is checked here.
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
    // Only the one CR directly before an LF belongs to the line end. In "41=A\r42=B\n" the CR is
    // content, so the pieces are "41", "A\r42" and "B", and the third is dropped. A last line
    // without an LF still counts, and its CR stays in the key. The UTF-8 mark is removed only at
    // the very start; later it is decoded as a character and, standing in a code, becomes "?".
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
        { "UTF-8 mark is no part of the first line", bom + "41=A\n", false, { { "A", "41" } } },
        { "UTF-8 mark in inverse mode", bom + "A=41\n", true, { { "A", "41" } } },
        { "a mark after the start is a character Windows-1251 lacks", "41=A\n" + bom + "42=B\n", false,
          { { "A", "41" }, { "B", "?42" } } },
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
    // A failAt beyond the end of the text means no error: the text is served whole and then the
    // end is reported. A failAt equal to the length serves the whole text too, but ends in the
    // error.
    FailingBuf(std::string text, size_t failAt) : m_text(std::move(text)), m_failAt(failAt) {}

protected:
    // Hands out the text up to the failure point as one block, then throws or reports the end on
    // the next call. std::istream catches an exception from its buffer and sets badbit, which is
    // what the reader under test gets to see. With failAt 7 and "41=A\n42=B\n" the reader receives
    // "41=A\n42" and then the error.
    int_type underflow() override
    {
        // This function only peeks: while characters are left it returns the current one without
        // moving on, as the streambuf contract asks.
        if (gptr() != egptr())
            return traits_type::to_int_type(*gptr());
        const size_t pos = m_served;
        // Tested before the end of the text, so that a failure point exactly at the end throws
        // instead of reporting a normal end.
        if (pos == m_failAt)
            throw std::runtime_error("read error");
        if (pos == m_text.size())
            return traits_type::eof();
        // From here on `pos` is the start of the new block and m_served its end. The smaller of
        // the two limits keeps the block inside the text when failAt lies beyond it, as with 999
        // for 15 bytes.
        m_served = std::min(m_failAt, m_text.size());
        char* base = m_text.data();
        // The get area points straight into m_text, so the string must not change or move while a
        // stream reads from this buffer.
        setg(base + pos, base + pos, base + m_served);
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string m_text;
    size_t m_failAt;
    // Counts the bytes handed out as blocks, not the bytes the reader has consumed. It is both the
    // start of the next block and the value compared with the failure point.
    size_t m_served = 0;
};

TEST(ReadTable, StopsAtAReadErrorAndKeepsTheLinesBeforeIt)
{
    const std::string text = "41=A\n42=B\n43=C\n";
    // Each line is five bytes, so 10 ends exactly after the second line, while 7 and 13 cut the
    // next line at "42" and "43=". Such a remainder must make no entry, or the table would hold a
    // key or code that the file never gave.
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

// A table's text in each encoding a table file may have.
enum class Saved
{
    // The order of these values matters: NameOf uses them as indexes into its list of names, so a
    // new encoding has to be added at the same place in both.
    Windows1251,
    Utf8,
    Utf8Mark,
    Utf16LE,
    Utf16BE,
};

// Builds the bytes of a table file by hand, so that one wide text can be read back in several
// encodings and compared. Text that Windows-1251 or the plain UTF-16 loop below cannot hold fails
// the running test instead of quietly giving other bytes.
std::string SavedAs(const std::wstring& text, Saved how)
{
    const wxString wide(text);
    switch (how)
    {
    case Saved::Windows1251:
    {
        std::string narrow;
        EXPECT_TRUE(NarrowString(wide, narrow)) << "not Windows-1251 text";
        return narrow;
    }
    case Saved::Utf8:
        return wide.utf8_string();
    case Saved::Utf8Mark:
        return "\xEF\xBB\xBF" + wide.utf8_string();
    default:
    {
        // Both UTF-16 forms come through here and differ only in the order of the two bytes in
        // each unit, in the mark as well as in the text. U+0410 is written as 10 04 in
        // little-endian and as 04 10 in big-endian.
        const bool big = how == Saved::Utf16BE;
        std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
        for (const wchar_t c : text)
        {
            const unsigned unit = static_cast<unsigned>(c);
            // Each wchar_t is written as exactly one 16-bit unit. Where wchar_t has 32 bits, a
            // character above U+FFFF would need a surrogate pair, which this loop does not make,
            // and its upper bits would be lost in the casts.
            EXPECT_LT(unit, 0x10000u) << "a test text beyond the BMP";
            const char high = static_cast<char>(unit >> 8);
            const char low = static_cast<char>(unit & 0xFF);
            bytes += big ? high : low;
            bytes += big ? low : high;
        }
        return bytes;
    }
    }
}

const char* NameOf(Saved how)
{
    // Must follow the order of Saved, since the enum value is the index.
    static const char* const names[] = { "Windows-1251", "UTF-8", "UTF-8 with its mark", "UTF-16 LE",
                                         "UTF-16 BE" };
    return names[static_cast<int>(how)];
}

// Windows-1251 is left out because the tests that loop over this list either check it separately
// or use characters it has no byte for.
const Saved kUnicode[] = { Saved::Utf8, Saved::Utf8Mark, Saved::Utf16LE, Saved::Utf16BE };

TEST(TableEncodingOf, TellsUnicodeFromWindows1251)
{
    // The bytes of Russian text in Windows-1251 almost never make valid UTF-8: a letter from 0xC0 up
    // opens a sequence that only bytes 0x80 to 0xBF may go on, and those are marks and a few letters.
    const struct
    {
        const char* name;
        std::string bytes;
        // ASCII reads the same in both encodings, and Windows1251 is the answer then. The
        // malformed cases each break one UTF-8 rule: D0 at the end lacks its second byte, C0 81
        // spells U+0001 in two bytes instead of one, ED A0 80 would be the surrogate U+D800, and
        // F4 90 80 80 would be U+110000. One such spot makes the whole file Windows-1251, while F0
        // 9F 98 80 is a valid U+1F600.
        TableEncoding expected;
    } cases[] = {
        { "empty", "", TableEncoding::Windows1251 },
        { "ASCII only", "41=A\r\n3D==\r\n", TableEncoding::Windows1251 },
        { "Russian in Windows-1251, one letter a line", SavedAs(L"C0=А\r\nE0=а\r\nA8=Ё\r\nFF=я\r\n", Saved::Windows1251),
          TableEncoding::Windows1251 },
        { "Russian in Windows-1251, codes of words", SavedAs(L"Привет=50\nЁлка=45\n«=AB\n", Saved::Windows1251),
          TableEncoding::Windows1251 },
        // The rule's price: bytes that are valid UTF-8 throughout are UTF-8, here a letter before a mark
        // on every line.
        { "Windows-1251 that is valid UTF-8 throughout", SavedAs(L"Р«=1\nС—=2\nв„–=3\n", Saved::Windows1251),
          TableEncoding::Utf8 },
        { "UTF-8 Russian", SavedAs(L"C0=А\nE0=а\n", Saved::Utf8), TableEncoding::Utf8 },
        { "UTF-8 with its mark", SavedAs(L"41=A\n", Saved::Utf8Mark), TableEncoding::Utf8 },
        { "UTF-16 LE", SavedAs(L"41=A\n", Saved::Utf16LE), TableEncoding::Utf16LE },
        { "UTF-16 BE", SavedAs(L"41=A\n", Saved::Utf16BE), TableEncoding::Utf16BE },
        { "UTF-8 cut inside a character", "41=\xD0", TableEncoding::Windows1251 },
        { "overlong form", "41=\xC0\x81\n", TableEncoding::Windows1251 },
        { "surrogate in UTF-8", "41=\xED\xA0\x80\n", TableEncoding::Windows1251 },
        { "past U+10FFFF", "41=\xF4\x90\x80\x80\n", TableEncoding::Windows1251 },
        { "four-byte character", "41=\xF0\x9F\x98\x80\n", TableEncoding::Utf8 },
        { "valid UTF-8 but for one byte", SavedAs(L"C0=А\n", Saved::Utf8) + "C1=\xC1\n", TableEncoding::Windows1251 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Compared as int so that a failure prints plain numbers; the scoped enum has no printer
        // here.
        EXPECT_EQ(static_cast<int>(TableEncodingOf(c.bytes)), static_cast<int>(c.expected));
    }
}

TEST(ReadTable, UnicodeTablesGiveTheTableSavedAsWindows1251)
{
    // Whatever the file's encoding, keys and codes end up as Windows-1251 bytes. In UTF-8 the line
    // "C0=А" holds D0 90 for the letter, yet its key must be the single byte C0, because the
    // conversion looks up one byte at a time.
    const struct
    {
        const char* name;
        std::wstring text;
        bool inverse;
        CharTable expected;
    } cases[] = {
        { "one letter a line", L"C0=А\r\nE0=а\r\nA8=Ё\r\nFF=я\r\n", false,
          { { "\xC0", "C0" }, { "\xE0", "E0" }, { "\xA8", "A8" }, { "\xFF", "FF" } } },
        { "inverse, marks", L"«=AB\n»=BB\n—=97\n…=85\n№=B9\n", true,
          { { "\xAB", "AB" }, { "\xBB", "BB" }, { "\x97", "97" }, { "\x85", "85" }, { "\xB9", "B9" } } },
        { "Russian codes and DTE keys", L"80=Ёж\nА=привет\n3D==\n", false,
          { { "\xA8\xE6", "80" }, { "\xEF\xF0\xE8\xE2\xE5\xF2", "\xC0" }, { "=", "3D" } } },
        { "inverse codes in Russian", L"А=Б\nя=ЁЁ\n==ъ\n", true,
          { { "\xC0", "\xC1" }, { "\xFF", "\xA8\xA8" }, { "=", "\xFA" } } },
        { "last line without an end, spaces kept", L"41 = A\nC1=Б", false, { { " A", "41 " }, { "\xC1", "C1" } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The Windows-1251 form is checked against the expected table first. If it fails, the
        // expectation itself is in doubt; if only a later encoding fails, the decoding is.
        const CharTable saved1251 = Read(SavedAs(c.text, Saved::Windows1251), c.inverse);
        EXPECT_EQ(saved1251, c.expected) << "as Windows-1251";
        for (const Saved how : kUnicode)
        {
            SCOPED_TRACE(NameOf(how));
            EXPECT_EQ(Read(SavedAs(c.text, how), c.inverse), c.expected);
        }
    }
}

// The byte strings below are split with care. An octal escape takes up to three digits, so
// "4\0001" is '4', NUL, '1'; a hex escape takes as many hex digits as follow, so "\xFE" and "4"
// have to be separate literals. The explicit lengths 20 and 12 are needed because a NUL would
// otherwise end the string.
TEST(ReadTable, CharactersWindows1251LacksMakeNoKeyThatMatches)
{
    for (const Saved how : kUnicode)
    {
        SCOPED_TRACE(NameOf(how));
        // あ and ß have no byte: their keys keep their UTF-8 bytes and are never looked up; in a code
        // each becomes "?". ™ and € do have bytes.
        const CharTable table = Read(SavedAs(L"0A=あ\nDF=ß\n99=™\n88=€\nあ=A\n41=Aあ\n", how), true);
        const CharTable expected = {
            { "0A", "?" }, { "DF", "?" }, { "99", "\x99" }, { "88", "\x88" },
            { "\xE3\x81\x82", "A" }, { "41", "A?" },
        };
        EXPECT_EQ(table, expected);
        // Read in normal mode, the same characters become keys. ß keeps its two UTF-8 bytes C3 9F,
        // which a one-byte lookup cannot hit. Turned into "?", the keys of あ and ß would collide
        // and would match a real question mark in the source.
        const CharTable normal = Read(SavedAs(L"0A=あ\nDF=ß\n99=™\n88=€\n", how), false);
        EXPECT_EQ(normal, (CharTable{ { "\xE3\x81\x82", "0A" }, { "\xC3\x9F", "DF" }, { "\x99", "99" },
                                      { "\x88", "88" } }));
    }
    // A surrogate without its other half in UTF-16 is a character without a byte too.
    EXPECT_EQ(Read(std::string("\xFF\xFE" "4\0001\0=\0\x00\xD8\n\0" "A\0=\0\x00\xDC\n\0", 20), true),
              (CharTable{ { "41", "?" }, { "A", "?" } }));
    // So is a byte that is no UTF-8 in a file with the UTF-8 mark: it cannot be the Windows-1251 letter.
    EXPECT_EQ(Read("\xEF\xBB\xBF" "C0=\xC0\n\xC1=C1\n", false),
              (CharTable{ { "\xEF\xBF\xBD", "C0" }, { "C1", "?" } }));
    // A character beyond the BMP, in UTF-16 made of two units.
    EXPECT_EQ(Read(std::string("\xFF\xFE" "4\0001\0=\0\x3D\xD8\x00\xDE", 12), false),
              (CharTable{ { "\xF0\x9F\x98\x80", "41" } }));
}

TEST(ReadTable, CommentLinesMakeNoEntryButTheEntriesOfHashAndSemicolon)
{
    // Rulers and notes as translators write them; in inverse mode "#=23" and ";=3B" are entries.
    const std::string text = "# ==== table ====\n"
                             "; ====\n"
                             ";   FD = Line break\n"
                             "// made by hand=yes\n"
                             "#\n"
                             "#=23\n"
                             ";=3B\n"
                             "//=2F\n"
                             "/=2F\n"
                             " #=20\n"
                             "41=A\n";
    // In normal mode "#=23" and ";=3B" are comments, so neither "23" nor "3B" is a key. "/=2F" has
    // a single slash and " #=20" starts with a space, so both are entries in either mode. "//=2F"
    // makes no entry in either: the "/" key of the inverse table comes from the line "/=2F".
    const CharTable normal = { { "2F", "/" }, { "20", " #" }, { "A", "41" } };
    const CharTable inverse = { { "#", "23" }, { ";", "3B" }, { "/", "2F" }, { " #", "20" }, { "41", "A" } };
    EXPECT_EQ(Read(text, false), normal);
    EXPECT_EQ(Read(text, true), inverse);
    for (const Saved how : kUnicode)
    {
        SCOPED_TRACE(NameOf(how));
        // The text above is pure ASCII, which would be taken for Windows-1251 when saved as UTF-8
        // without a mark. The added Russian letters make it recognizable as UTF-8, and the one in
        // a comment shows that comments are still skipped after decoding.
        const std::wstring wide = wxString::FromUTF8(text).ToStdWstring() + L"# ёлка=E0\nE0=а\n";
        CharTable withLetter = normal;
        withLetter["\xE0"] = "E0";
        EXPECT_EQ(Read(SavedAs(wide, how), false), withLetter);
        // The mark is no part of the first line, which is a comment after it.
        EXPECT_EQ(Read(SavedAs(L"#=23\n;x\n", how), false), CharTable{});
        EXPECT_EQ(Read(SavedAs(L"#=23\n;x\n", how), true), (CharTable{ { "#", "23" } }));
    }
    // The modes differ only for a lone "#" or ";" with the separator directly behind it, which
    // inverse mode needs as the entry of that character. Thus "#==" is an entry in inverse mode,
    // while "#" alone, "#A=1" and "//=2F" are comments in both. A leading space makes the line an
    // entry in both.
    const struct
    {
        const char* line;
        bool normal;
        bool inverse;
    } lines[] = {
        { "#=23", true, false }, { ";=3B", true, false }, { "#==", true, false },  { "#", true, true },
        { "#A=1", true, true },  { "//=2F", true, true }, { "/=2F", false, false }, { " ;x", false, false },
        { "41=#", false, false },
    };
    for (const auto& c : lines)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(IsCommentLine(c.line, "=", false), c.normal);
        EXPECT_EQ(IsCommentLine(c.line, "=", true), c.inverse);
    }
}

TEST(ReadTableFile, TellsWhyATableCanConvertNothing)
{
    // A table works as soon as one key is a single byte: in "41=AB\n==\n" the second line gives
    // the key "=". OtherMode means no key can match as read but swapping the sides would give
    // some, as for "41=A" read in inverse mode, whose key is "41". NoCharacters means neither side
    // helps, as for "80=th", or for UTF-16 without its mark, where NUL bytes surround each
    // character.
    const struct
    {
        const char* name;
        std::string bytes;
        bool inverse;
        TableTrouble trouble;
        TableEncoding encoding;
    } cases[] = {
        { "normal table", "41=A\n", false, TableTrouble::Works, TableEncoding::Windows1251 },
        { "one usable entry is enough", "41=AB\n==\n", false, TableTrouble::Works, TableEncoding::Windows1251 },
        { "byte 0x98 is a key a source file can hold", "98=\x98\n", false, TableTrouble::Works,
          TableEncoding::Windows1251 },
        { "HEX=CHAR read as inverse", "41=A\n42=B\n", true, TableTrouble::OtherMode, TableEncoding::Windows1251 },
        { "CHAR=HEX read as normal", SavedAs(L"А=C0\nБ=C1\n", Saved::Utf8), false, TableTrouble::OtherMode,
          TableEncoding::Utf8 },
        { "empty file", "", false, TableTrouble::NoEntries, TableEncoding::Windows1251 },
        { "comments and blank lines only", "# table\n\n; none yet\n", true, TableTrouble::NoEntries,
          TableEncoding::Windows1251 },
        { "UTF-16 BE without its mark", std::string("\0" "4" "\0" "1" "\0" "=" "\0" "A" "\0" "\n", 10), false, TableTrouble::NoCharacters,
          TableEncoding::Windows1251 },
        { "keys only of characters Windows-1251 lacks", SavedAs(L"0A=あ\n0B=い\n", Saved::Utf16LE), false,
          TableTrouble::NoCharacters, TableEncoding::Utf16LE },
        { "DTE keys only", "80=th\n81=he\n", false, TableTrouble::NoCharacters, TableEncoding::Windows1251 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.bytes);
        CharTable table;
        const TableReading reading = ReadTableFile(in, "=", c.inverse, table);
        // A string stream has no read error to report, so whatever the trouble is, the file itself
        // was read to its end.
        EXPECT_TRUE(reading.complete);
        EXPECT_EQ(static_cast<int>(reading.trouble), static_cast<int>(c.trouble));
        EXPECT_EQ(static_cast<int>(reading.encoding), static_cast<int>(c.encoding));
        // Ties the two answers together: a reading may be reported as Works exactly when some key
        // of its table can be hit.
        EXPECT_EQ(CanEverMatch(table), c.trouble == TableTrouble::Works);
    }
}

TEST(ReadTable, ReadErrorInAUnicodeTableKeepsItsWholeLines)
{
    // In UTF-8 each line has six bytes, so a stop at 10 leaves "C1=" and half of a letter. That
    // half alone would make the bytes invalid UTF-8, and the first line would then be read as
    // Windows-1251 with a two-byte key. In UTF-16 a line has ten bytes after the two of the mark:
    // 19 cuts a unit in half, and 20 leaves the second line whole but without its end, so it is
    // dropped too.
    const struct
    {
        const char* name;
        std::string text;
        size_t failAt;
        CharTable expected;
    } cases[] = {
        // Cut inside the last letter: the lines before are still UTF-8.
        { "UTF-8 cut inside a letter", SavedAs(L"C0=А\nC1=Б\n", Saved::Utf8), 10, { { "\xC0", "C0" } } },
        { "UTF-8 with its mark, cut", SavedAs(L"C0=А\nC1=Б\n", Saved::Utf8Mark), 13, { { "\xC0", "C0" } } },
        { "UTF-16 cut inside a unit", SavedAs(L"C0=А\nC1=Б\n", Saved::Utf16LE), 19, { { "\xC0", "C0" } } },
        { "UTF-16 cut before the last line end", SavedAs(L"C0=А\nC1=Б\n", Saved::Utf16BE), 20,
          { { "\xC0", "C0" } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FailingBuf buf(c.text, c.failAt);
        std::istream in(&buf);
        CharTable table;
        EXPECT_FALSE(ReadTable(in, "=", false, table));
        EXPECT_EQ(table, c.expected);
    }
}

// Binary mode keeps the line ends as they are in the file, so the reader under test has to deal
// with them on each platform. A file that cannot be opened is reported here and gives an empty
// string; the lookups with at() then throw in the calling test.
std::string PublicTable(const char* name)
{
    std::ifstream in(std::string(TABLOOM_TEST_DATA) + "/public/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot open " << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ReadTable, ReadsTablesOfPublicTranslationProjects)
{
    // UTF-8, a ruler of ';' comments (one of them with '='), Russian capitals from 60 up.
    const CharTable russian = Read(PublicTable("kr-02-life-russian.tbl"), false);
    EXPECT_EQ(russian.size(), 95u);
    // Keys are counted in Windows-1251 bytes, so this also shows that the Russian letters, two
    // bytes each in the UTF-8 file, were decoded.
    EXPECT_TRUE(std::all_of(russian.begin(), russian.end(), [](const auto& e) { return e.first.size() == 1; }));
    EXPECT_EQ(russian.at("\xC0"), "61"); // А
    EXPECT_EQ(russian.at("\xDE"), "60"); // Ю
    EXPECT_EQ(russian.at("\xD7"), "7e"); // Ч
    EXPECT_EQ(russian.at("="), "3d");
    EXPECT_EQ(russian.at(" "), "20");
    EXPECT_EQ(russian.at(";"), "3b");

    // CHAR=HEX with ';=$C4', the entry of ';' itself.
    const CharTable font = Read(PublicTable("neotoxin-font.tbl"), true);
    EXPECT_EQ(font.size(), 17u);
    EXPECT_EQ(font.at(";"), "$C4");
    EXPECT_EQ(font.at(" "), "$00");
    EXPECT_EQ(font.at("0-9"), "$80"); // a range: stored, never matched

    // UTF-8 Japanese: kana have no byte and never match, … and ° have one.
    const CharTable japanese = Read(PublicTable("dqtrad-jp.tbl"), false);
    EXPECT_EQ(japanese.at("\x85"), "6C");  // …
    EXPECT_EQ(japanese.at("\xB0"), "54");  // °, the later line
    EXPECT_EQ(japanese.at("H"), "63");
    EXPECT_EQ(japanese.at("\xE3\x81\x82"), "0A"); // あ
    EXPECT_EQ(japanese.at("[END]"), "F8");        // no line end after the last line
    EXPECT_EQ(japanese.count("0"), 1u);

    // DTE and marker lines stored, « » in UTF-8 taken to their bytes, '72==' the entry of '='.
    const CharTable dte = Read(PublicTable("ff6-dialogue-expansion-table.tbl"), false);
    EXPECT_EQ(dte.at("\xAB"), "73");
    EXPECT_EQ(dte.at("\xBB"), "62");
    EXPECT_EQ(dte.at("="), "72");
    EXPECT_EQ(dte.at(" "), "7F");
    EXPECT_EQ(dte.at("th"), "83");
    EXPECT_EQ(dte.at("<[E]>,1"), "!11");
}

TEST(ReadAllBytes, ReadsEveryByteAndStopsAtAReadError)
{
    // The factor 7 is odd and so shares no divisor with 256, which means any 256 bytes in a row
    // hold each value once. Line ends and NULs therefore turn up all through the text, near the
    // places where the reads stop too.
    std::string text;
    // Longer than one read, with every byte value, line ends and NULs among them.
    for (size_t i = 0; i < 200000; ++i)
        text += static_cast<char>((i * 7) % 256);
    // The bytes before an error are kept, and the result alone tells an incomplete read. An error
    // exactly at the end still gives false although no byte is missing; one byte further the end
    // comes first and the read succeeds.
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
        // EXPECT_TRUE on the comparison, because EXPECT_EQ would print up to 200000 bytes of
        // binary data on a failure.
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
    // The output text must be the entries joined, in each mode. Offsets into the right pane are
    // worked out from entry lengths, as MirrorRange and ChunkOffset do, and would point at the
    // wrong place if the two drifted apart.
    EXPECT_EQ(got.output, Joined(chunks));
}

TEST(ConvertSourceBytes, ConvertsEachByteAsOneCharacter)
{
    const CharTable aOnly = { { "A", "41" } };
    const CharTable withOdd = { { "\x98", "98" }, { "\xC0", "\xC0" } };
    // These two tables give a code to just one half of a CR LF pair. With the CR code the entry is
    // "0x0D" followed by the LF passing through; with the LF code the CR passes and "0x0A"
    // follows. Only when neither half has a code does the pair shrink to a single "\n".
    const CharTable crCode = { { "\r", "0D" } };
    const CharTable lfCode = { { "\n", "0A" } };
    const CharTable empty;
    // A pair is a CR with an LF right after it. "\r\r\n" therefore makes two entries, a lone "0xD"
    // and then "0xD0xA", and its echo is one CR and one LF. In "\n\r" nothing pairs up. The echo
    // shows a pair as one "\n", so echo characters and entries keep the same count.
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
    // The array has no terminator and the length is passed, so a NUL in the middle must not end
    // the conversion.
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
    // The three fields are filled with values that can be told apart, so that a conversion which
    // overwrites just one of them is noticed. A caller who wants only the new text has to pass an
    // empty ConvertedText.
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
    // Counting down keeps two other bytes between CR (13) and LF (10), and a round ends with 0 and
    // starts again with 255. No CR LF pair arises, which would make one entry from two bytes and
    // break the byte by byte comparison below.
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
            // The expected result uses the same widening and the single-byte rule that have tests
            // of their own, so a difference here points at the batch conversion.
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
    // The "?" entry matters for characters without a byte: they are looked up as "?", so with this
    // table they get its code, and without the entry they pass through unchanged.
    const CharTable withCyrillic = { { "\xE6", "E6" }, { "?", "3F" } };
    // A character that Windows-1251 lacks counts as the byte 3F. Hex mode gives "0x3F" but echoes
    // the character itself. Table mode echoes "?" and, if "?" has no entry, passes the original
    // character to the output, so U+4E2D shows as "?" on the left and whole on the right.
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
    // The two halves are echoed separately in hex mode. Where wchar_t has 32 bits a half cannot
    // stand alone and shows as U+FFFD; where it has 16 bits the halves side by side are the
    // character again.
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
    // With 32-bit wchar_t the first of the two entries carries the whole character and the second
    // is empty. The entry count stays equal to the echo length, and joining the entries still
    // shows the character once.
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
        // Byte 0x98 decodes to U+0098 on Windows and to "?" elsewhere, so it would make the text
        // differ between platforms.
        if (b != 0x98)
            text += WidenByte(static_cast<char>(b));
    }
    // Three characters without a Windows-1251 byte, to take the "?" path; the table gives "?" an
    // empty code, so in table mode each leaves only the prefix.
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
            // Table mode shows what the lookup worked on, the character after its trip through the
            // code page, while hex mode shows the pasted character as it was.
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

    // Empty text is valid input and must leave the four entries from the two calls before
    // untouched.
    ConvertPastedText(wxString(), false, CharTable(), W(L"0x"), out);
    EXPECT_EQ(out.chunks.size(), 4u);
}

// The sizes measured before a conversion are the sizes it then has, in every mode and for every kind
// of character: pass-through, codes of any length, no code, characters beyond U+FFFF, lone surrogates.
TEST(MeasureConversion, GivesTheSizesTheConversionHas)
{
    // The code lengths are far apart on purpose. In table mode the source "\xE0\xE0" needs 2 * (2
    // + 1000) = 2004 characters, and the key with an empty code still counts its two prefix
    // characters.
    const CharTable table = { { "A", "41" }, { "?", "3F3F3F" }, { "\x98", "" }, { kNul, "0" },
                              { "\xE0", std::string(1000, 'x') } };
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += static_cast<char>(b);
    // In the "line ends" case seven bytes make five entries: CR LF, CR, CR LF, LF and CR. A
    // measurement that counted bytes would be wrong there. The text of the "every byte" case
    // leaves out 0x98, whose decoding depends on the platform.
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
            // Lengths are compared in wxString's own units, so the measured value can be used
            // directly as the length of the output string.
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
    // Each of the 2^20 bytes gives two prefix characters and 2^20 code characters, in total 2^40 +
    // 2^21, far beyond 32 bits. The first factor is made 64 bits wide so that the expected value
    // does not overflow either. Only the measurement runs here; the conversion would need that
    // much memory.
    EXPECT_EQ(size.outputLength, (std::uint64_t(1) << 20) * ((1 << 20) + 2));
}

TEST(MirrorRange, MapsALeftSelectionOntoTheChunks)
{
    // Each entry is four characters long, so entries 1 up to but not including 3 cover output
    // characters 4 to 12. Positions are held inside the history: below zero counts as zero, and
    // past the last entry counts as the end of the output. A reversed selection gives an empty
    // range at its start, here 12 to 12, and never an end before the start.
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
    // A thousand appends make the storage grow several times over. The plain vector gets the same
    // entries and serves as the reference for content and order.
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
    // Tries each range with first <= second, 55 of them for nine entries, with the second position
    // not included, as in std::vector. Empty ranges, ranges that reach the end and the removal of
    // the whole history are among them.
    for (size_t first = 0; first <= history.size(); ++first)
    {
        for (size_t second = first; second <= history.size(); ++second)
        {
            SCOPED_TRACE(testing::Message() << first << ".." << second);
            // A fresh copy for each range, so that one removal cannot hide or cause a fault in the
            // next.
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
    // The lengths are 4, 0, 1 and 10, which gives the running sums 0, 4, 4, 5 and 15. The last two
    // counts, 5 and 6, exceed the four entries and must stay at the total instead of reading past
    // the end.
    const size_t expected[] = { 0, 4, 4, 5, 15, 15, 15 };
    for (size_t count = 0; count < std::size(expected); ++count)
    {
        SCOPED_TRACE(count);
        EXPECT_EQ(ChunkOffset(history, count), expected[count]);
    }
}

TEST(KeyByteOfKey, GivesTheCodePageByte)
{
    // On Windows the key code of a character already is its code page byte, so the cases give it
    // there; elsewhere the byte has to come from the Unicode value. With a Unicode value of 0 the
    // key code decides and only its low byte counts: 0x141 gives 0x41. A character without a byte
    // gives 0.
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
        // Compared as unsigned, since a plain char holding E6 may be -26 and would not equal 230.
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
    // Only a real character can lack a byte. The left arrow carries no character at all, so the
    // answer is true and the key is not held back, and NUL has the byte 0.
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
    // Each round holds letters, a CR LF and a character beyond U+FFFF, which makes two entries, so
    // that steps can end next to any of these.
    wxString pasted;
    for (int i = 0; i < 40; ++i)
        pasted += WidenString(std::string("Abc \xE0\xE1\xE2\r\n")) + wxString::FromUTF8("\xF0\x9F\x98\x80z");
    const CharTable table = {{"A", "41"}, {"\xE0", "E0"}};
    std::string narrowInput;
    for (int i = 0; i < 700; ++i)
        narrowInput += static_cast<char>('a' + i % 26);
    narrowInput += "\xE0\xFF";
    // Made from code page bytes, so narrowing it has no unknown character to stop at, and any
    // false result further down comes from the steps alone.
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

    // A step of 1 asks after each unit but the last, and 100000 is longer than any of the inputs,
    // so nothing is asked at all. 7 divides the 1400 source bytes exactly, which tests the end:
    // the last question comes at 1393 and none at 1400.
    for (const size_t every : {size_t(1), size_t(7), size_t(64), size_t(999), size_t(100000)})
    {
        SCOPED_TRACE("every " + std::to_string(every));
        std::vector<size_t> asked;
        const WorkSteps steps{every, [&](size_t done) {
                                  // Returning true lets the job go on. The recorded counts are
                                  // compared afterwards by the helper below.
                                  asked.push_back(done);
                                  return true;
                              }};
        // Questions must come at exact multiples of the step, even where one falls between the CR
        // and LF of a pair that is still converted as one entry. The list is cleared at the end
        // because the three jobs share it; without that the second job would be compared with the
        // questions of the first as well.
        const auto expectAskedEvery = [&](size_t count) {
            std::vector<size_t> expected;
            for (size_t done = every; done < count; done += every)
                expected.push_back(done);
            EXPECT_EQ(asked, expected);
            asked.clear();
        };

        ConvertedText source;
        EXPECT_TRUE(sourceWith(steps, source));
        // The fields are compared inside EXPECT_TRUE to keep a failure from printing the whole
        // converted texts.
        EXPECT_TRUE(source.echo == wholeSource.echo && source.output == wholeSource.output
                    && source.chunks == wholeSource.chunks);
        expectAskedEvery(bytes.size());

        ConvertedText paste;
        EXPECT_TRUE(pasteWith(steps, paste));
        EXPECT_TRUE(paste.echo == wholePaste.echo && paste.output == wholePaste.output
                    && paste.chunks == wholePaste.chunks);
        // Progress counts wchar_t units of the text, not entries: with 32-bit wchar_t a character
        // beyond U+FFFF is one unit here although it makes two entries.
        expectAskedEvery(pasted.ToStdWstring().size());

        std::string narrow;
        EXPECT_TRUE(NarrowString(wide, narrow, nullptr, steps));
        EXPECT_EQ(narrow, wholeNarrow);
        expectAskedEvery(wide.length());
    }

    // Stopped at its third step, each job says so and asks no more.
    int asked = 0;
    // Answers true, true and then false, so each job is stopped after 15 units. The counter is set
    // back to zero before the next job, or that one would be stopped at its first question.
    const WorkSteps stopAtThird{5, [&](size_t) { return ++asked < 3; }};
    ConvertedText stopped;
    EXPECT_FALSE(sourceWith(stopAtThird, stopped));
    EXPECT_EQ(asked, 3);
    asked = 0;
    // Conversions append, so the part left by the stopped source conversion is cleared before the
    // next job.
    stopped = ConvertedText();
    EXPECT_FALSE(pasteWith(stopAtThird, stopped));
    EXPECT_EQ(asked, 3);
    asked = 0;
    std::string narrow;
    // A marker larger than any index in the 702 characters of the input, so a position written by
    // mistake could not be confused with it.
    size_t bad = 12345;
    EXPECT_FALSE(NarrowString(wide, narrow, &bad, stopAtThird));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(bad, 12345u) << "a stopped narrowing names no character";
}
