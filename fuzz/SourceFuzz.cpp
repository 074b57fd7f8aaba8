// Fuzzes the conversion of a source file's bytes, with and without a table: one history entry and
// one left-pane character per byte, or per CR LF pair (a line end whose entry is the two bytes' chunks
// one after the other, or a line end where the table lists neither), each entry the chunk the rule
// gives for that byte alone, the
// right pane's text the entries joined and as long as measured beforehand, and a second load
// appending behind the first.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzCheck.h"
#include "FuzzText.h"
#include "NarrowText.h"
#include "Translation.h"

namespace
{

// The chunk of a byte by the rule, written out independently of the core.
wxString ExpectedChunk(bool tableLoaded, const CharTable& table, unsigned char b, const wxString& prefix)
{
    if (!tableLoaded)
    {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(static_cast<int>(static_cast<signed char>(b))));
        return prefix + wxString::FromAscii(hex);
    }
    const auto it = table.find(std::string(1, static_cast<char>(b)));
    if (it == table.end())
        return wxString(static_cast<wchar_t>(IsByteDefined(b) ? CharOfByte(b) : '?'));
    for (const char c : it->second)
    {
        if (!IsByteDefined(static_cast<unsigned char>(c)))
            return prefix;
    }
    std::wstring code;
    for (const char c : it->second)
        code.push_back(static_cast<wchar_t>(CharOfByte(static_cast<unsigned char>(c))));
    return prefix + wxString(code);
}

void CheckLoad(const std::string& bytes, bool tableLoaded, const CharTable& table, const wxString& prefix,
               ConvertedText& out)
{
    const ConvertedText before = out;
    const ConversionSize size = MeasureSourceBytes(bytes.data(), bytes.size(), tableLoaded, table, prefix);
    ConvertSourceBytes(bytes.data(), bytes.size(), tableLoaded, table, prefix, out);
    // Each CR directly followed by an LF makes one character with the LF.
    size_t pairs = 0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        pairs += bytes[i] == '\r' && bytes[i + 1] == '\n';
    const size_t entries = bytes.size() - pairs;
    FUZZ_CHECK(size.entries == entries);
    FUZZ_CHECK(size.outputLength == out.output.length() - before.output.length());

    FUZZ_CHECK(out.chunks.size() == before.chunks.size() + entries);
    FUZZ_CHECK(out.echo.length() == before.echo.length() + entries);
    FUZZ_CHECK(out.echo.substr(0, before.echo.length()) == before.echo);
    FUZZ_CHECK(out.output == before.output + Joined(out.chunks, before.chunks.size()));
    for (size_t i = 0; i < before.chunks.size(); ++i)
        FUZZ_CHECK(out.chunks[i] == before.chunks[i]);

    size_t entry = before.chunks.size();
    size_t echoAt = before.echo.length();
    for (size_t i = 0; i < bytes.size(); ++i, ++entry, ++echoAt)
    {
        const wxString& chunk = out.chunks[entry];
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
        {
            const bool noCodes = tableLoaded && table.count("\r") == 0 && table.count("\n") == 0;
            FUZZ_CHECK(chunk == (noCodes ? wxString(L"\n")
                                         : ExpectedChunk(tableLoaded, table, '\r', prefix)
                                               + ExpectedChunk(tableLoaded, table, '\n', prefix)));
            FUZZ_CHECK(out.echo[echoAt] == L'\n');
            ++i;
            continue;
        }
        const char byte = bytes[i];
        const unsigned char b = static_cast<unsigned char>(byte);
        FUZZ_CHECK(chunk == OutputChunk(tableLoaded, table, byte, WidenByte(byte), prefix));
        FUZZ_CHECK(chunk == ExpectedChunk(tableLoaded, table, b, prefix));
        const wchar_t echo = IsByteDefined(b) ? static_cast<wchar_t>(CharOfByte(b)) : L'?';
        FUZZ_CHECK(out.echo[echoAt] == echo);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    const bool tableLoaded = provider.ConsumeBool();
    const bool inverse = provider.ConsumeBool();
    const wxString prefix = FuzzPrefix(provider);
    const CharTable table = FuzzTable(provider, inverse);
    const std::string first = provider.ConsumeRandomLengthString(256);
    const std::string second = provider.ConsumeRemainingBytesAsString();

    ConvertedText out;
    CheckLoad(first, tableLoaded, table, prefix, out);
    CheckLoad(second, tableLoaded, table, prefix, out);
    return 0;
}
