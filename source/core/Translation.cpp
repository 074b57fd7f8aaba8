// The translation rule, table files, whole texts converted in one go, history offsets and key bytes.
#include "Translation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <ios>
#include <new>
#include <sstream>
#include <utility>

#include <wx/defs.h>

#include "NarrowText.h"
#include "Saturating.h"

namespace
{

const CharTable::mapped_type* FindCode(const CharTable& table, char keyByte)
{
    // Built by appending to an empty string so that byte 0 makes a one-byte key, not an empty one.
    std::string key;
    key += keyByte;
    const auto it = table.find(key);
    return it == table.end() ? nullptr : &it->second;
}

// Every chunk that does not depend on the pass-through text, for all 256 key bytes. The prefix is
// fixed for the length of one conversion, so each table code is widened once, not once per character.
struct ChunkCache
{
    std::array<wxString, 256> fixed;
    std::array<bool, 256> passesThrough{};

    ChunkCache(bool tableLoaded, const CharTable& table, const wxString& prefix)
    {
        for (unsigned b = 0; b < 256; ++b)
        {
            const char byte = static_cast<char>(b);
            passesThrough[b] = tableLoaded && !FindCode(table, byte);
            if (!passesThrough[b])
                fixed[b] = OutputChunk(tableLoaded, table, byte, wxString(), prefix);
        }
    }
};

std::uint32_t Unit(wchar_t c)
{
    if constexpr (sizeof(wchar_t) == 2)
        return static_cast<std::uint16_t>(c);
    else
        return static_cast<std::uint32_t>(c);
}

bool IsSurrogate(std::uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

} // namespace

std::string CharToHex(char c)
{
    std::ostringstream out;
    out.flags(std::ios_base::hex | std::ios_base::uppercase);
    out << static_cast<int>(static_cast<signed char>(c));
    return out.str();
}

wxString OutputChunk(bool tableLoaded, const CharTable& table, char keyByte,
                     const wxString& passThrough, const wxString& prefix)
{
    if (tableLoaded)
    {
        const auto* code = FindCode(table, keyByte);
        if (!code)
            return passThrough;
        return prefix + WidenString(*code);
    }
    return prefix + wxString::FromAscii(CharToHex(keyByte).c_str());
}

std::pair<std::string, std::string> SplitLine(const std::string& line, const std::string& separator)
{
    std::string parts[2];
    // An empty separator would never move past the start of the line.
    if (separator.empty())
    {
        parts[0] = line;
        return { parts[0], parts[1] };
    }
    size_t start = 0;
    size_t count = 0;
    size_t pos = 0;
    do
    {
        pos = line.find(separator, start);
        if (pos == std::string::npos)
            pos = line.size();
        if (pos > start)
            parts[count++] = line.substr(start, pos - start);
        start = pos + separator.size();
    } while (pos < line.size() && start < line.size() && count < 2);
    return { parts[0], parts[1] };
}

namespace
{

// The entry of one table line: (key, code).
std::pair<std::string, std::string> TableEntryOf(const std::string& line, const std::string& separator,
                                                 bool inverse)
{
    auto [left, right] = SplitLine(line, separator);
    const bool doubled = !separator.empty() && line.find(separator + separator) != std::string::npos;
    if (inverse)
    {
        std::string code = (doubled && right.empty()) ? left : right;
        return { doubled ? separator : left, code };
    }
    return { doubled ? separator : right, left };
}

const char kUtf8Mark[] = "\xEF\xBB\xBF";

bool StartsWith(const std::string& bytes, const char* start)
{
    return bytes.compare(0, std::char_traits<char>::length(start), start) == 0;
}

// The length of the UTF-8 sequence at `at` and its character, or 0 when the bytes there are no valid
// sequence: a stray continuation byte, a lead byte without its continuations, an overlong form, a
// surrogate or a value past U+10FFFF.
size_t Utf8SequenceAt(const std::string& bytes, size_t at, std::uint32_t& ch)
{
    const unsigned char lead = static_cast<unsigned char>(bytes[at]);
    size_t length = 0;
    std::uint32_t least = 0;
    if (lead < 0x80)
    {
        ch = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        ch = lead & 0x1F;
        least = 0x80;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        ch = lead & 0x0F;
        least = 0x800;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        ch = lead & 0x07;
        least = 0x10000;
    }
    else
    {
        return 0;
    }
    if (bytes.size() - at < length)
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        const unsigned char next = static_cast<unsigned char>(bytes[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        ch = (ch << 6) | (next & 0x3F);
    }
    if (ch < least || ch > 0x10FFFF || IsSurrogate(ch))
        return 0;
    return length;
}

bool IsUtf8WithMultiByte(const std::string& bytes)
{
    bool multiByte = false;
    for (size_t at = 0; at < bytes.size();)
    {
        std::uint32_t ch = 0;
        const size_t length = Utf8SequenceAt(bytes, at, ch);
        if (length == 0)
            return false;
        multiByte = multiByte || length > 1;
        at += length;
    }
    return multiByte;
}

void AppendUtf8(std::string& out, std::uint32_t ch)
{
    if (ch < 0x80)
    {
        out += static_cast<char>(ch);
    }
    else if (ch < 0x800)
    {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
    else if (ch < 0x10000)
    {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

// UTF-16 after its byte-order mark, as UTF-8. A surrogate without its other half becomes U+FFFD, a
// character that no code page has; an odd byte at the very end is no character and is dropped.
std::string Utf16AsUtf8(const std::string& bytes, bool bigEndian)
{
    std::string out;
    out.reserve(bytes.size());
    auto unitAt = [&](size_t at) {
        const unsigned first = static_cast<unsigned char>(bytes[at]);
        const unsigned second = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<std::uint32_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    };
    for (size_t at = 2; at + 1 < bytes.size(); at += 2)
    {
        const std::uint32_t unit = unitAt(at);
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 3 < bytes.size())
        {
            const std::uint32_t low = unitAt(at + 2);
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                at += 2;
                continue;
            }
        }
        AppendUtf8(out, IsSurrogate(unit) ? 0xFFFD : unit);
    }
    return out;
}

// A piece of a Unicode line (UTF-8) in Windows-1251. A character without a byte gives `missing`, or,
// when `missing` is 0, stays as its UTF-8 bytes.
std::string Utf8To1251(const std::string& text, char missing)
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();)
    {
        std::uint32_t ch = 0;
        size_t length = Utf8SequenceAt(text, at, ch);
        // A file with the UTF-8 mark may still hold bytes that are no UTF-8: each is a character that
        // no code page has, as a lone surrogate in UTF-16 is.
        if (length == 0)
        {
            ch = 0xFFFD;
            length = 1;
        }
        char byte = 0;
        if (NarrowChar(wxUniChar(ch), byte))
            out += byte;
        else if (missing != 0)
            out += missing;
        else
            AppendUtf8(out, ch);
        at += length;
    }
    return out;
}

// Calls `line` for every line of `text` that is not empty. `cutOff`: the last line counts only if
// it ends with an LF.
template <typename Line>
void ForEachTableLine(const std::string& text, size_t start, bool cutOff, Line line)
{
    while (start < text.size())
    {
        const size_t lf = text.find('\n', start);
        if (lf == std::string::npos && cutOff)
            return;
        size_t end = lf == std::string::npos ? text.size() : lf;
        // Only a CR that an LF follows belongs to the line end; a CR ending the file is content.
        if (lf != std::string::npos && end > start && text[end - 1] == '\r')
            --end;
        if (end > start)
            line(text.substr(start, end - start));
        if (lf == std::string::npos)
            return;
        start = lf + 1;
    }
}

} // namespace

void AddTableLine(CharTable& table, const std::string& line, const std::string& separator, bool inverse)
{
    auto [key, code] = TableEntryOf(line, separator, inverse);
    table[key] = std::move(code);
}

bool IsCommentLine(const std::string& line, const std::string& separator, bool inverse)
{
    if (line.empty())
        return false;
    if (line[0] == '#' || line[0] == ';')
        return !(inverse && !separator.empty() && line.compare(1, separator.size(), separator) == 0);
    return line.compare(0, 2, "//") == 0;
}

TableEncoding TableEncodingOf(const std::string& bytes)
{
    if (StartsWith(bytes, kUtf8Mark))
        return TableEncoding::Utf8;
    if (StartsWith(bytes, "\xFF\xFE"))
        return TableEncoding::Utf16LE;
    if (StartsWith(bytes, "\xFE\xFF"))
        return TableEncoding::Utf16BE;
    return IsUtf8WithMultiByte(bytes) ? TableEncoding::Utf8 : TableEncoding::Windows1251;
}

namespace
{

// `cutOff`: the bytes end where reading failed, so the last line, unless it ends, is not taken.
TableEncoding ReadTableAs(const std::string& bytes, const std::string& separator, bool inverse,
                          CharTable& table, bool cutOff)
{
    // A cut-off file may end inside a character, which would make valid UTF-8 look invalid: its
    // encoding is judged by the lines that will be read.
    TableEncoding encoding = TableEncoding::Windows1251;
    if (cutOff && !StartsWith(bytes, "\xFF\xFE") && !StartsWith(bytes, "\xFE\xFF"))
    {
        const size_t lf = bytes.rfind('\n');
        encoding = TableEncodingOf(lf == std::string::npos ? std::string() : bytes.substr(0, lf + 1));
        if (StartsWith(bytes, kUtf8Mark))
            encoding = TableEncoding::Utf8;
    }
    else
    {
        encoding = TableEncodingOf(bytes);
    }

    if (encoding == TableEncoding::Windows1251)
    {
        ForEachTableLine(bytes, 0, cutOff, [&](const std::string& line) {
            if (!IsCommentLine(line, separator, inverse))
                AddTableLine(table, line, separator, inverse);
        });
        return encoding;
    }

    std::string text;
    size_t start = 0;
    if (encoding == TableEncoding::Utf8)
        start = StartsWith(bytes, kUtf8Mark) ? 3 : 0;
    else
        text = Utf16AsUtf8(bytes, encoding == TableEncoding::Utf16BE);
    const std::string& lines = encoding == TableEncoding::Utf8 ? bytes : text;
    // The separator is Windows-1251 like the rest of the program's narrow text.
    const std::string unicodeSeparator = WidenString(separator).utf8_string();
    ForEachTableLine(lines, start, cutOff, [&](const std::string& line) {
        if (IsCommentLine(line, unicodeSeparator, inverse))
            return;
        const auto [key, code] = TableEntryOf(line, unicodeSeparator, inverse);
        table[Utf8To1251(key, '\0')] = Utf8To1251(code, '?');
    });
    return encoding;
}

} // namespace

bool ReadTable(std::istream& in, const std::string& separator, bool inverse, CharTable& table)
{
    return ReadTableFile(in, separator, inverse, table).complete;
}

bool CanEverMatch(const CharTable& table)
{
    return std::any_of(table.begin(), table.end(), [](const auto& entry) { return entry.first.size() == 1; });
}

TableReading ReadTableFile(std::istream& in, const std::string& separator, bool inverse, CharTable& table)
{
    TableReading reading;
    std::string bytes;
    // A read error ends the file where it happened; a line cut off by it is not taken.
    reading.complete = ReadAllBytes(in, bytes);
    reading.encoding = ReadTableAs(bytes, separator, inverse, table, !reading.complete);
    if (CanEverMatch(table))
        return reading;
    if (table.empty())
    {
        reading.trouble = TableTrouble::NoEntries;
        return reading;
    }
    CharTable otherMode;
    ReadTableAs(bytes, separator, !inverse, otherMode, !reading.complete);
    reading.trouble = CanEverMatch(otherMode) ? TableTrouble::OtherMode : TableTrouble::NoCharacters;
    return reading;
}

bool ReadAllBytes(std::istream& in, std::string& bytes)
{
    if (!in.good())
        return !in.bad();
    using Traits = std::istream::traits_type;
    std::streambuf* buffer = in.rdbuf();
    char chunk[16 * 1024];
    // istream::read would drop every byte of a call that ends in a read error. Here a refill reads
    // nothing by itself and bytes are taken only from what the buffer already holds, so an error loses
    // none of the bytes before it.
    try
    {
        while (!Traits::eq_int_type(buffer->sgetc(), Traits::eof()))
        {
            const std::streamsize held = buffer->in_avail();
            if (held > 0)
            {
                const std::streamsize count = std::min<std::streamsize>(held, sizeof chunk);
                bytes.append(chunk, static_cast<size_t>(buffer->sgetn(chunk, count)));
            }
            else
            {
                bytes.push_back(Traits::to_char_type(buffer->sbumpc()));
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        // Not a read error: the text does not fit, and the command that reads it is to be taken back.
        throw;
    }
    catch (...)
    {
        in.setstate(std::ios_base::badbit);
        return false;
    }
    in.setstate(std::ios_base::eofbit);
    return true;
}

namespace
{

// The chunk of every byte value in a source file.
std::array<wxString, 256> SourceChunks(bool tableLoaded, const CharTable& table, const wxString& prefix)
{
    ChunkCache cache(tableLoaded, table, prefix);
    std::array<wxString, 256> chunk;
    for (unsigned b = 0; b < 256; ++b)
    {
        const char byte = static_cast<char>(b);
        chunk[b] = cache.passesThrough[b] ? WidenByte(byte) : cache.fixed[b];
    }
    return chunk;
}

// The chunk of a CR LF pair, which is one character of the left pane: the two codes one after the
// other, so that the hex output stays the file's bytes, or one line end where neither byte has a code.
wxString LineEndPairChunk(const std::array<wxString, 256>& chunk, bool tableLoaded, const CharTable& table)
{
    if (tableLoaded && !FindCode(table, '\r') && !FindCode(table, '\n'))
        return wxS("\n");
    return chunk[static_cast<unsigned char>('\r')] + chunk[static_cast<unsigned char>('\n')];
}

bool IsLineEndPair(const char* bytes, size_t count, size_t i)
{
    return bytes[i] == '\r' && i + 1 < count && bytes[i + 1] == '\n';
}

size_t CountLineEndPairs(const char* bytes, size_t count)
{
    size_t pairs = 0;
    for (size_t i = 0; i + 1 < count; ++i)
        pairs += bytes[i] == '\r' && bytes[i + 1] == '\n';
    return pairs;
}

std::uint64_t SourceOutputLength(const std::array<wxString, 256>& chunk, const wxString& pairChunk,
                                 const char* bytes, size_t count)
{
    std::array<std::uint64_t, 256> seen{};
    for (size_t i = 0; i < count; ++i)
        ++seen[static_cast<unsigned char>(bytes[i])];
    // Each pair's CR and LF are counted above on their own; the pair's chunk takes their place.
    const std::uint64_t pairs = CountLineEndPairs(bytes, count);
    seen[static_cast<unsigned char>('\r')] -= pairs;
    seen[static_cast<unsigned char>('\n')] -= pairs;
    std::uint64_t outputLength = SaturatingProduct(pairs, pairChunk.length());
    for (unsigned b = 0; b < 256; ++b)
        outputLength = SaturatingAdd(outputLength, SaturatingProduct(seen[b], chunk[b].length()));
    return outputLength;
}

} // namespace

bool ConvertSourceBytes(const char* bytes, size_t count, bool tableLoaded, const CharTable& table,
                        const wxString& prefix, ConvertedText& out, const WorkSteps& steps)
{
    if (count == 0)
        return true;
    const std::array<wxString, 256> chunk = SourceChunks(tableLoaded, table, prefix);
    const wxString pairChunk = LineEndPairChunk(chunk, tableLoaded, table);
    std::array<wchar_t, 256> echo{};
    for (unsigned b = 0; b < 256; ++b)
        echo[b] = static_cast<wchar_t>(WidenByteChar(static_cast<char>(b)).GetValue());
    const size_t outputLength = static_cast<size_t>(SourceOutputLength(chunk, pairChunk, bytes, count));

    std::wstring echoText;
    echoText.reserve(count);
    out.output.reserve(out.output.length() + outputLength);
    // Room for what is typed afterwards: the history grows by copying none of its strings, but still
    // all at once; the room costs no memory until it is used.
    out.chunks.reserve(out.chunks.size() + count + count / 2);
    // A pair may straddle two steps: its LF is then already taken when the next step begins.
    size_t next = 0;
    const bool whole = steps.Run(count, [&](size_t from, size_t to) {
        size_t i = std::max(from, next);
        while (i < to)
        {
            if (IsLineEndPair(bytes, count, i))
            {
                echoText.push_back(L'\n');
                out.chunks.push_back(pairChunk);
                out.output += pairChunk;
                i += 2;
                continue;
            }
            const unsigned char b = static_cast<unsigned char>(bytes[i]);
            echoText.push_back(echo[b]);
            out.chunks.push_back(chunk[b]);
            out.output += chunk[b];
            ++i;
        }
        next = i;
        return true;
    });
    if (!whole)
        return false;
    out.echo.append(echoText.data(), echoText.size());
    return true;
}

ConversionSize MeasureSourceBytes(const char* bytes, size_t count, bool tableLoaded, const CharTable& table,
                                  const wxString& prefix)
{
    ConversionSize size;
    size.entries = count - CountLineEndPairs(bytes, count);
    if (count > 0)
    {
        const std::array<wxString, 256> chunk = SourceChunks(tableLoaded, table, prefix);
        size.outputLength = SourceOutputLength(chunk, LineEndPairChunk(chunk, tableLoaded, table), bytes, count);
    }
    return size;
}

namespace
{

// Walks pasted text one UTF-16 code unit at a time. `visit` gets each unit's key byte, its hex-mode
// echo and its pass-through text, which is empty for the second unit of a character beyond U+FFFF.
//
// With 32-bit wchar_t a lone surrogate cannot be stored in a wxString usefully: the panes cannot
// show it and it does not convert to UTF-8. A character beyond U+FFFF still makes two entries,
// one per UTF-16 unit, as it does where wxString is UTF-16. Its pass-through goes whole into
// the first unit's chunk and nothing into the second, so the right pane still shows the
// character. Its hex-mode echo is U+FFFD for each unit instead, because the left pane must keep
// one character per history entry for selection mirroring and Backspace to line up.
// A lone surrogate already in the text is shown as U+FFFD for the same reasons.
template <typename Visit>
void ForEachPastedUnit(const wchar_t* first, const wchar_t* last, Visit visit)
{
    const wchar_t replacement = static_cast<wchar_t>(0xFFFD);
    auto keyByte = [](std::uint32_t unit) {
        return IsSurrogate(unit) ? '?' : NarrowCharOr(wxUniChar(unit), '?');
    };
    for (const wchar_t* it = first; it != last; ++it)
    {
        const wchar_t c = *it;
        const std::uint32_t unit = Unit(c);
        if (unit > 0xFFFF)
        {
            const std::uint32_t v = unit - 0x10000;
            visit(keyByte(0xD800 + (v >> 10)), replacement, wxString(c));
            visit(keyByte(0xDC00 + (v & 0x3FF)), replacement, wxString());
        }
        else if (sizeof(wchar_t) == 4 && IsSurrogate(unit))
        {
            visit(keyByte(unit), replacement, wxString(replacement));
        }
        else
        {
            visit(keyByte(unit), c, wxString(c));
        }
    }
}

} // namespace

bool ConvertPastedText(const wxString& text, bool tableLoaded, const CharTable& table,
                       const wxString& prefix, ConvertedText& out, const WorkSteps& steps)
{
    if (text.empty())
        return true;
    ChunkCache cache(tableLoaded, table, prefix);
    std::array<std::wstring, 256> tableEcho;
    if (tableLoaded)
    {
        for (unsigned b = 0; b < 256; ++b)
            tableEcho[b] = WidenString(std::string(1, static_cast<char>(b))).ToStdWstring();
    }

    const std::wstring units = text.ToStdWstring();
    std::wstring echoText;
    echoText.reserve(units.size());
    out.chunks.reserve(out.chunks.size() + units.size() + units.size() / 2);
    out.output.reserve(out.output.length() + units.size());
    const auto convert = [&](char byte, wchar_t echo, const wxString& passThrough) {
        const unsigned char b = static_cast<unsigned char>(byte);
        if (tableLoaded)
            echoText += tableEcho[b];
        else
            echoText.push_back(echo);
        out.chunks.push_back(cache.passesThrough[b] ? passThrough : cache.fixed[b]);
        out.output += out.chunks.back();
    };
    // Each unit makes its entries on its own, so a step may end anywhere.
    const bool whole = steps.Run(units.size(), [&](size_t from, size_t to) {
        ForEachPastedUnit(units.data() + from, units.data() + to, convert);
        return true;
    });
    if (!whole)
        return false;
    out.echo.append(echoText.data(), echoText.size());
    return true;
}

ConversionSize MeasurePastedText(const wxString& text, bool tableLoaded, const CharTable& table,
                                 const wxString& prefix)
{
    ConversionSize size;
    if (text.empty())
        return size;
    ChunkCache cache(tableLoaded, table, prefix);
    const std::wstring units = text.ToStdWstring();
    ForEachPastedUnit(units.data(), units.data() + units.size(), [&](char byte, wchar_t, const wxString& passThrough) {
        const unsigned char b = static_cast<unsigned char>(byte);
        ++size.entries;
        const size_t length = cache.passesThrough[b] ? passThrough.length() : cache.fixed[b].length();
        size.outputLength = SaturatingAdd(size.outputLength, length);
    });
    return size;
}

size_t ChunkOffset(const History& history, size_t count)
{
    return history.Offset(count);
}

std::pair<long, long> MirrorRange(const History& history, long from, long to)
{
    const size_t size = history.size();
    const size_t first = from < 0 ? 0 : std::min(static_cast<size_t>(from), size);
    const size_t last = to < 0 ? 0 : std::min(static_cast<size_t>(to), size);
    const size_t start = history.Offset(first);
    const size_t end = std::max(start, history.Offset(last));
    return { static_cast<long>(start), static_cast<long>(end) };
}

char KeyByteOfKey(int keyCode, wxUniChar unicodeKey)
{
#ifdef __WINDOWS__
    (void)unicodeKey;
    return static_cast<char>(keyCode & 0xFF);
#else
    // GTK gives no code-page byte in the key code (0 for every Cyrillic letter), so the character
    // itself is narrowed; keys without a character keep the key code.
    if (unicodeKey.GetValue() != static_cast<wxUniChar::value_type>(WXK_NONE))
        return NarrowCharOr(unicodeKey, '\0');
    return static_cast<char>(keyCode & 0xFF);
#endif
}

bool KeyHasCodePageByte(int keyCode, wxUniChar unicodeKey)
{
    const auto none = static_cast<wxUniChar::value_type>(WXK_NONE);
    if (unicodeKey.GetValue() == none)
        return true;
#ifdef __WINDOWS__
    // wxMSW gives such a character no key code, only the character.
    return keyCode != WXK_NONE;
#else
    (void)keyCode;
    char byte = 0;
    return NarrowChar(unicodeKey, byte);
#endif
}

bool KeyCodeHasCharacter(int keyCode)
{
    return keyCode < 256;
}
