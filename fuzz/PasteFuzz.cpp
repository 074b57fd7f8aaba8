// Fuzzes the conversion of pasted text: one history entry per UTF-16 unit (two for a character beyond
// U+FFFF), one left-pane character per entry, each entry the chunk of its character alone, the right
// pane's text the entries joined, both sizes as measured beforehand, and a second paste appending
// behind the first.
#include <cstddef>
#include <cstdint>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzCheck.h"
#include "FuzzText.h"
#include "NarrowText.h"
#include "Translation.h"

namespace
{

const wchar_t kReplacement = static_cast<wchar_t>(0xFFFD);

bool IsSurrogate(std::uint32_t ch)
{
    return ch >= 0xD800 && ch <= 0xDFFF;
}

void CheckPaste(const wxString& text, bool tableLoaded, const CharTable& table, const wxString& prefix,
                ConvertedText& out)
{
    const ConvertedText before = out;
    const ConversionSize size = MeasurePastedText(text, tableLoaded, table, prefix);
    ConvertPastedText(text, tableLoaded, table, prefix, out);
    FUZZ_CHECK(size.entries == out.chunks.size() - before.chunks.size());
    FUZZ_CHECK(size.outputLength == out.output.length() - before.output.length());

    size_t entries = 0;
    for (const wxUniChar ch : text)
        entries += ch.GetValue() > 0xFFFF ? 2 : 1;
    FUZZ_CHECK(out.chunks.size() == before.chunks.size() + entries);
    FUZZ_CHECK(out.echo.length() == before.echo.length() + entries);
    FUZZ_CHECK(out.echo.substr(0, before.echo.length()) == before.echo);
    FUZZ_CHECK(out.output == before.output + Joined(out.chunks, before.chunks.size()));

    size_t entry = before.chunks.size();
    size_t echo = before.echo.length();
    for (const wxUniChar ch : text)
    {
        const std::uint32_t value = ch.GetValue();
        const char byte = NarrowCharOr(ch, '?');
        if (value > 0xFFFF)
        {
            // Two units with no byte: the character itself passes through once, with the first.
            FUZZ_CHECK(byte == '?');
            FUZZ_CHECK(out.chunks[entry] == OutputChunk(tableLoaded, table, '?', wxString(ch), prefix));
            FUZZ_CHECK(out.chunks[entry + 1] == OutputChunk(tableLoaded, table, '?', wxString(), prefix));
            const wchar_t shown = tableLoaded ? L'?' : kReplacement;
            FUZZ_CHECK(out.echo[echo] == shown && out.echo[echo + 1] == shown);
            entry += 2;
            echo += 2;
            continue;
        }
        // A lone surrogate cannot be shown; it stands as U+FFFD, and has no byte either.
        const wxString passThrough = IsSurrogate(value) ? wxString(kReplacement) : wxString(ch);
        FUZZ_CHECK(out.chunks[entry] == OutputChunk(tableLoaded, table, byte, passThrough, prefix));
        const wxUniChar shown = tableLoaded ? WidenByteChar(byte) : passThrough[0];
        FUZZ_CHECK(out.echo[echo] == shown);
        ++entry;
        ++echo;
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
    const wxString first = FuzzWideText(provider, 64);
    const wxString second = FuzzWideText(provider, size);

    ConvertedText out;
    CheckPaste(first, tableLoaded, table, prefix, out);
    CheckPaste(second, tableLoaded, table, prefix, out);
    return 0;
}
