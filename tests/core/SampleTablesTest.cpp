// Tests of the two sample tables shipped with the program (samples/test.tbl and test_inv.tbl): their
// bytes are what a table must be, and the normal and the inverse table translate Russian text alike.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "NarrowText.h"
#include "Translation.h"
#include "WxPrint.h"

namespace
{

struct SampleFile
{
    const char* name;
    bool inverse;
};

const SampleFile kSamples[] = { { "test.tbl", false }, { "test_inv.tbl", true } };

// Every capital and small letter of the alphabet, Ё and ё included, and the marks the tables list.
const wchar_t kSentence[] = L"Съешь же ещё этих мягких французских булок, да выпей чаю — "
                            L"«СЪЕШЬ ЖЕ ЕЩЁ ЭТИХ МЯГКИХ ФРАНЦУЗСКИХ БУЛОК, ДА ВЫПЕЙ ЧАЮ…»";

std::string SamplePath(const char* name)
{
    return std::string(TABLOOM_SAMPLES) + "/" + name;
}

std::string ReadBytes(const char* name)
{
    std::ifstream in(SamplePath(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot open " << SamplePath(name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CharTable LoadSample(const SampleFile& sample)
{
    std::ifstream in(SamplePath(sample.name), std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot open " << SamplePath(sample.name);
    CharTable table;
    EXPECT_TRUE(ReadTable(in, "=", sample.inverse, table));
    return table;
}

bool IsTableCharacter(wxUniChar ch)
{
    const unsigned long v = ch.GetValue();
    return (v >= 0x410 && v <= 0x44F) || v == 0x401 || v == 0x451 // А..я, Ё, ё
           || v == 0xAB || v == 0xBB || v == 0x2014 || v == 0x2026;  // « » — …
}

// The chunks of the text typed character by character, each key byte taken as the paste and the
// typing paths take it off Windows.
std::string Translate(const CharTable& table, const wxString& text, const wxString& prefix)
{
    wxString out;
    for (const wxUniChar ch : text)
    {
        char byte = 0;
        EXPECT_TRUE(NarrowChar(ch, byte)) << "no Windows-1251 byte for U+" << std::hex << ch.GetValue();
        out += OutputChunk(true, table, byte, wxString(ch), prefix);
    }
    return out.utf8_string();
}

TEST(SampleTables, AreWindows1251LinesWithCrLfEndsAndNoBlanks)
{
    for (const SampleFile& sample : kSamples)
    {
        SCOPED_TRACE(sample.name);
        const std::string bytes = ReadBytes(sample.name);
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << "the last line has no CR LF";
        // Widening the whole file fails if any byte is not a Windows-1251 character.
        EXPECT_FALSE(WidenString(bytes).empty()) << "not Windows-1251 text";
        // Read as Windows-1251, not taken for UTF-8.
        EXPECT_EQ(static_cast<int>(TableEncodingOf(bytes)), static_cast<int>(TableEncoding::Windows1251));

        size_t lines = 0;
        for (size_t start = 0; start < bytes.size();)
        {
            const size_t end = bytes.find("\r\n", start);
            ASSERT_NE(end, std::string::npos) << "bytes after the last CR LF";
            const std::string line = bytes.substr(start, end - start);
            SCOPED_TRACE(testing::Message() << "line " << lines + 1);
            EXPECT_FALSE(line.empty());
            EXPECT_EQ(line.find_first_of(" \t\r\n"), std::string::npos) << "blank, tab or stray line end";
            EXPECT_EQ(line.find('='), line.rfind('=')) << "more than one separator";
            EXPECT_NE(line.find('='), std::string::npos) << "no separator";
            ++lines;
            start = end + 2;
        }
        EXPECT_EQ(lines, 70u);
    }
}

TEST(SampleTables, BothModesReadTheSameOneByteKeys)
{
    const CharTable normal = LoadSample(kSamples[0]);
    const CharTable inverse = LoadSample(kSamples[1]);
    EXPECT_EQ(normal, inverse);
    ASSERT_EQ(normal.size(), 70u);

    std::set<std::string> codes;
    for (const auto& [key, code] : normal)
    {
        SCOPED_TRACE(code);
        // A longer key would be stored but never matched.
        EXPECT_EQ(key.size(), 1u);
        EXPECT_TRUE(IsTableCharacter(WidenByteChar(key[0])));
        codes.insert(code);
    }
    EXPECT_EQ(codes.size(), normal.size()) << "two characters share a code";
    EXPECT_EQ(*codes.begin(), "80");
    EXPECT_EQ(*codes.rbegin(), "C5");
}

TEST(SampleTables, TranslateARussianSentenceAlike)
{
    const wxString sentence(kSentence);
    std::string translations[2];
    for (size_t i = 0; i < 2; ++i)
    {
        const SampleFile& sample = kSamples[i];
        SCOPED_TRACE(sample.name);
        const CharTable table = LoadSample(sample);

        std::set<std::string> keysUsed;
        for (const wxUniChar ch : sentence)
        {
            if (!IsTableCharacter(ch))
                continue;
            SCOPED_TRACE(testing::Message() << "U+" << std::hex << ch.GetValue());
            char byte = 0;
            ASSERT_TRUE(NarrowChar(ch, byte));
            const std::string chunk = OutputChunk(true, table, byte, wxString(ch), wxS("0x")).utf8_string();
            EXPECT_NE(chunk, wxString(ch).utf8_string()) << "passed through: not in the table";
            EXPECT_EQ(chunk.size(), 4u) << chunk;
            keysUsed.insert(std::string(1, byte));
        }
        EXPECT_EQ(keysUsed.size(), table.size()) << "the sentence does not use every entry";

        translations[i] = Translate(table, sentence, wxS("0x"));
        EXPECT_EQ(Translate(table, wxS("Ёж, «я»"), wxString()), "86A8, C2C1C3");
    }
    EXPECT_EQ(translations[0], translations[1]);
}

} // namespace
