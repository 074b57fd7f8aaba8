// Fuzzes table-file reading: any bytes, read in normal and in inverse mode. Each non-empty line must
// make exactly one entry, built from pieces of that line, later lines overriding earlier ones, and
// CR LF, LF and the original line ends must all give the same table.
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

void CheckMode(const std::string& bytes, const std::vector<Line>& lines, bool inverse)
{
    const CharTable table = Read(bytes, inverse);

    std::vector<std::pair<std::string, std::string>> entries; // one per non-empty line, in order
    for (const Line& line : lines)
    {
        if (line.text.empty())
            continue;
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

    // The same lines written with CR LF ends read back the same.
    FUZZ_CHECK(Read(Rejoined(lines, "\r\n"), inverse) == table);
    // With bare LF ends too, unless a line itself ends in a CR, which a bare LF would then swallow.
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
    const std::vector<Line> lines = LinesOf(bytes);
    CheckMode(bytes, lines, false);
    CheckMode(bytes, lines, true);
    return 0;
}
