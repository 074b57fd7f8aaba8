// The translation rule, table files, whole texts converted in one go, history offsets and key bytes.
#include "Translation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <ios>
#include <sstream>

#include <wx/defs.h>

#include "NarrowText.h"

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

void AddTableLine(CharTable& table, const std::string& line, const std::string& separator, bool inverse)
{
    auto [left, right] = SplitLine(line, separator);
    const bool doubled = !separator.empty() && line.find(separator + separator) != std::string::npos;
    if (inverse)
    {
        const std::string& key = doubled ? separator : left;
        table[key] = (doubled && right.empty()) ? left : right;
    }
    else
    {
        table[doubled ? separator : right] = left;
    }
}

bool ReadTable(std::istream& in, const std::string& separator, bool inverse, CharTable& table)
{
    std::string line;
    while (std::getline(in, line, '\n'))
    {
        // getline leaves eof clear only when it stopped at an LF; a CR ending an unterminated last
        // line is content, as text mode would leave it.
        if (!in.eof() && !line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            AddTableLine(table, line, separator, inverse);
    }
    // A read error sets badbit and ends the loop; a line cut off by it is not taken.
    return !in.bad();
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

// Adds without wrapping around: a size this large is refused anyway.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b)
{
    return (b != 0 && a > UINT64_MAX / b) ? UINT64_MAX : a * b;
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
