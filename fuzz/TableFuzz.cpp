// Fuzzes table-file reading: any bytes, read in normal and in inverse mode. Every line that is neither
// empty nor a comment must make exactly one entry, built from pieces of that line, later lines
// overriding earlier ones, and CR LF, LF and the original line ends must all give the same table. A
// Unicode file (a byte-order mark, or valid UTF-8 with a multi-byte sequence) must give the table that
// a model written apart from the reader gives: the same lines cut, then taken to Windows-1251 by the
// code page written out by hand; and, when all its characters have bytes, the table of the same text
// saved as Windows-1251.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "FuzzCheck.h"
#include "Translation.h"
#include "Windows1251.h"

namespace
{

const std::string kSeparator = "=";

struct Line
{
    std::string text;
    bool ended; // followed by an LF in the file
};

// The lines as text mode hands them over: cut at LF, a CR right before the LF dropped.
std::vector<Line> LinesOf(const std::string& bytes)
{
    std::vector<Line> lines;
    size_t start = 0;
    while (start < bytes.size())
    {
        const size_t lf = bytes.find('\n', start);
        if (lf == std::string::npos)
        {
            lines.push_back({ bytes.substr(start), false });
            break;
        }
        std::string text = bytes.substr(start, lf - start);
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        lines.push_back({ text, true });
        start = lf + 1;
    }
    return lines;
}

// The separator rule written out independently: every non-empty piece between separators, first two.
std::pair<std::string, std::string> ReferenceSplit(const std::string& line)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (const char c : line)
    {
        if (c == '=')
        {
            if (!piece.empty())
                pieces.push_back(piece);
            piece.clear();
        }
        else
        {
            piece += c;
        }
    }
    if (!piece.empty())
        pieces.push_back(piece);
    pieces.resize(std::max<size_t>(pieces.size(), 2));
    return { pieces[0], pieces[1] };
}

CharTable Read(const std::string& bytes, bool inverse)
{
    std::istringstream in(bytes);
    CharTable table;
    FUZZ_CHECK(ReadTable(in, kSeparator, inverse, table));
    return table;
}

std::string Rejoined(const std::vector<Line>& lines, const char* lineEnd)
{
    std::string bytes;
    for (const Line& line : lines)
    {
        bytes += line.text;
        if (line.ended)
            bytes += lineEnd;
    }
    return bytes;
}

bool IsPieceOf(const std::string& piece, const std::string& line)
{
    return line.find(piece) != std::string::npos;
}

// Comment lines written out from the rule: '#' or ';' first, unless in inverse mode the separator
// comes second; or "//" first.
template <typename Text>
bool ReferenceIsComment(const Text& line, bool inverse)
{
    if (line.empty())
        return false;
    if (line[0] == '#' || line[0] == ';')
        return !(inverse && line.size() > 1 && line[1] == '=');
    return line.size() > 1 && line[0] == '/' && line[1] == '/';
}

using Chars = std::vector<std::uint32_t>;

// Well-formed UTF-8 as the Unicode standard tables it: the ranges each byte of a sequence may take,
// keyed by its first byte. Decodes into `chars`; false at the first ill-formed byte, unless `lenient`,
// when each byte that starts no well-formed sequence is U+FFFD.
bool ReferenceUtf8(const std::string& bytes, Chars& chars, bool& multiByte, bool lenient)
{
    multiByte = false;
    for (size_t i = 0; i < bytes.size();)
    {
        const unsigned b0 = static_cast<unsigned char>(bytes[i]);
        unsigned count = 0;
        unsigned low = 0x80;
        unsigned high = 0xBF;
        if (b0 <= 0x7F)
        {
            chars.push_back(b0);
            ++i;
            continue;
        }
        if (b0 >= 0xC2 && b0 <= 0xDF)
            count = 1;
        else if (b0 == 0xE0)
            count = 2, low = 0xA0;
        else if (b0 == 0xED)
            count = 2, high = 0x9F;
        else if (b0 >= 0xE1 && b0 <= 0xEF)
            count = 2;
        else if (b0 == 0xF0)
            count = 3, low = 0x90;
        else if (b0 == 0xF4)
            count = 3, high = 0x8F;
        else if (b0 >= 0xF1 && b0 <= 0xF3)
            count = 3;
        bool wellFormed = count > 0 && i + count < bytes.size();
        std::uint32_t ch = b0 & (0x3F >> count);
        for (unsigned k = 1; wellFormed && k <= count; ++k)
        {
            const unsigned b = static_cast<unsigned char>(bytes[i + k]);
            const unsigned from = k == 1 ? low : 0x80;
            const unsigned to = k == 1 ? high : 0xBF;
            wellFormed = b >= from && b <= to;
            ch = (ch << 6) | (b & 0x3F);
        }
        if (!wellFormed)
        {
            if (!lenient)
                return false;
            chars.push_back(0xFFFD);
            ++i;
            continue;
        }
        chars.push_back(ch);
        multiByte = true;
        i += count + 1;
    }
    return true;
}

Chars ReferenceUtf16(const std::string& bytes, bool bigEndian)
{
    Chars units;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    {
        const unsigned a = static_cast<unsigned char>(bytes[i]);
        const unsigned b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(bigEndian ? a * 256 + b : b * 256 + a);
    }
    Chars chars;
    for (size_t i = 0; i < units.size(); ++i)
    {
        const std::uint32_t u = units[i];
        const bool high = u >= 0xD800 && u < 0xDC00;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
        {
            chars.push_back(0x10000 + (u - 0xD800) * 0x400 + (units[i + 1] - 0xDC00));
            ++i;
        }
        else
        {
            chars.push_back(u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
        }
    }
    return chars;
}

std::string Utf8Of(std::uint32_t ch)
{
    if (ch < 0x80)
        return std::string(1, static_cast<char>(ch));
    // The continuation bytes, last first, then the lead byte with as many high bits as bytes.
    unsigned count = ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
    std::string tail;
    for (unsigned k = 1; k < count; ++k)
    {
        tail.insert(tail.begin(), static_cast<char>(0x80 | (ch & 0x3F)));
        ch >>= 6;
    }
    const unsigned lead = (0xF00u >> count) & 0xFF;
    return std::string(1, static_cast<char>(lead | ch)) + tail;
}

// Whether the reader takes the file for Unicode, and its characters when it does.
bool ReferenceUnicode(const std::string& bytes, Chars& chars, bool& utf16)
{
    utf16 = false;
    const auto starts = [&](const char* mark, size_t n) { return bytes.compare(0, n, mark, n) == 0; };
    if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2))
    {
        utf16 = true;
        chars = ReferenceUtf16(bytes, bytes[0] == '\xFE');
        return true;
    }
    bool multiByte = false;
    if (starts("\xEF\xBB\xBF", 3))
    {
        ReferenceUtf8(bytes.substr(3), chars, multiByte, true);
        return true;
    }
    return ReferenceUtf8(bytes, chars, multiByte, false) && multiByte;
}

std::vector<Chars> ReferenceLines(const Chars& chars)
{
    std::vector<Chars> lines;
    Chars line;
    for (const std::uint32_t c : chars)
    {
        if (c == '\n')
        {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            line.clear();
        }
        else
        {
            line.push_back(c);
        }
    }
    lines.push_back(line);
    return lines;
}

std::string In1251(const Chars& piece, bool isKey)
{
    std::string out;
    for (const std::uint32_t c : piece)
    {
        unsigned char byte = 0;
        if (ByteOfChar(c, byte))
            out += static_cast<char>(byte);
        else
            out += isKey ? Utf8Of(c) : std::string("?");
    }
    return out;
}

CharTable ReferenceUnicodeTable(const Chars& chars, bool inverse)
{
    CharTable table;
    for (const Chars& line : ReferenceLines(chars))
    {
        if (line.empty() || ReferenceIsComment(line, inverse))
            continue;
        std::vector<Chars> pieces;
        Chars piece;
        bool doubled = false;
        for (size_t i = 0; i < line.size(); ++i)
        {
            if (line[i] != '=')
            {
                piece.push_back(line[i]);
                continue;
            }
            doubled = doubled || (i + 1 < line.size() && line[i + 1] == '=');
            if (!piece.empty())
                pieces.push_back(piece);
            piece.clear();
        }
        if (!piece.empty())
            pieces.push_back(piece);
        pieces.resize(std::max<size_t>(pieces.size(), 2));
        const Chars& left = pieces[0];
        const Chars& right = pieces[1];
        const Chars equals{ '=' };
        if (inverse)
            table[In1251(doubled ? equals : left, true)] = In1251(doubled && right.empty() ? left : right, false);
        else
            table[In1251(doubled ? equals : right, true)] = In1251(left, false);
    }
    return table;
}

void CheckUnicode(const std::string& bytes, const Chars& chars, bool inverse)
{
    const CharTable table = Read(bytes, inverse);
    FUZZ_CHECK(table == ReferenceUnicodeTable(chars, inverse));

    // The same text saved as Windows-1251 gives the same table, when every character has a byte and
    // those bytes are not taken for Unicode themselves.
    std::string saved;
    for (const std::uint32_t c : chars)
    {
        unsigned char byte = 0;
        if (!ByteOfChar(c, byte))
            return;
        saved += static_cast<char>(byte);
    }
    Chars again;
    bool utf16 = false;
    if (ReferenceUnicode(saved, again, utf16))
        return;
    FUZZ_CHECK(Read(saved, inverse) == table);
}

void CheckLineEnds(const std::string& bytes, const std::vector<Line>& lines, bool inverse);

void CheckMode(const std::string& bytes, const std::vector<Line>& lines, bool inverse)
{
    const CharTable table = Read(bytes, inverse);

    std::vector<std::pair<std::string, std::string>> entries; // one per non-empty line, in order
    for (const Line& line : lines)
    {
        if (line.text.empty())
            continue;
        FUZZ_CHECK(IsCommentLine(line.text, kSeparator, inverse) == ReferenceIsComment(line.text, inverse));
        const bool comment = ReferenceIsComment(line.text, inverse);
        const auto split = SplitLine(line.text, kSeparator);
        FUZZ_CHECK(split == ReferenceSplit(line.text));

        CharTable single;
        AddTableLine(single, line.text, kSeparator, inverse);
        FUZZ_CHECK(single.size() == 1);
        const auto& [key, code] = *single.begin();
        const bool doubled = line.text.find("==") != std::string::npos;
        if (doubled)
            FUZZ_CHECK(key == "=");
        else
            FUZZ_CHECK(key == (inverse ? split.first : split.second));
        FUZZ_CHECK(code == split.first || code == split.second);
        FUZZ_CHECK(IsPieceOf(key, line.text));
        FUZZ_CHECK(IsPieceOf(code, line.text));
        if (!comment)
            entries.emplace_back(key, code);
    }

    // The last line with a key decides its code, and nothing else is in the table.
    std::map<std::string, std::string> expected;
    for (const auto& entry : entries)
        expected[entry.first] = entry.second;
    FUZZ_CHECK(table == expected);
    std::set<std::string> laterKeys;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
    {
        if (!laterKeys.insert(entry->first).second)
            continue;
        const auto it = table.find(entry->first);
        FUZZ_CHECK(it != table.end() && it->second == entry->second);
    }

    CheckLineEnds(bytes, lines, inverse);
}

// The same lines written with CR LF ends read back the same; with bare LF ends too, unless a line
// itself ends in a CR, which a bare LF would then swallow.
void CheckLineEnds(const std::string& bytes, const std::vector<Line>& lines, bool inverse)
{
    const CharTable table = Read(bytes, inverse);
    FUZZ_CHECK(Read(Rejoined(lines, "\r\n"), inverse) == table);
    bool crBeforeEnd = false;
    for (const Line& line : lines)
        crBeforeEnd = crBeforeEnd || (line.ended && !line.text.empty() && line.text.back() == '\r');
    if (!crBeforeEnd)
        FUZZ_CHECK(Read(Rejoined(lines, "\n"), inverse) == table);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Chars chars;
    bool utf16 = false;
    const bool unicode = ReferenceUnicode(bytes, chars, utf16);
    for (const bool inverse : { false, true })
    {
        if (unicode)
            CheckUnicode(bytes, chars, inverse);
        // UTF-8 lines are cut at the same bytes as Windows-1251 ones, and only ASCII line ends are
        // rewritten, which leaves a file as valid UTF-8 as it was.
        if (!utf16)
        {
            const std::vector<Line> lines = LinesOf(bytes);
            if (unicode)
                CheckLineEnds(bytes, lines, inverse);
            else
                CheckMode(bytes, lines, inverse);
        }
    }
    return 0;
}
