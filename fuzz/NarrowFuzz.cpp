// Fuzzes the Windows-1251 layer against the published code page: every byte that decodes comes back
// from its character, the undefined byte widens to "?" alone and empties any whole string holding it,
// and whole-string narrowing fails exactly at the first character the code page lacks.
#include <cstddef>
#include <cstdint>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzCheck.h"
#include "FuzzText.h"
#include "NarrowText.h"
#include "Windows1251.h"

namespace
{

// Bytes are tested one at a time before the whole string, because a single undefined byte empties
// the whole result and would hide what became of the others.
void CheckBytes(const std::string& bytes)
{
    bool anyUndefined = false;
    for (const char byte : bytes)
    {
        // Where char is signed, 0xC0 reads as -64, so the code page lookups get the unsigned value
        // 192.
        const unsigned char b = static_cast<unsigned char>(byte);
        const wxString single = WidenByte(byte);
        FUZZ_CHECK(single.length() == 1);
        FUZZ_CHECK(single[0] == WidenByteChar(byte));
        if (!IsByteDefined(b))
        {
            anyUndefined = true;
            FUZZ_CHECK(single == wxString(L"?"));
            FUZZ_CHECK(WidenString(std::string(1, byte)).empty());
            // There is no way back to test here: "?" narrows to 0x3F, not to the undefined byte it
            // replaced.
            continue;
        }
        FUZZ_CHECK(static_cast<std::uint32_t>(single[0].GetValue()) == CharOfByte(b));
        char back = 0;
        FUZZ_CHECK(NarrowChar(single[0], back));
        FUZZ_CHECK(back == byte);
    }

    const wxString wide = WidenString(bytes);
    if (anyUndefined)
    {
        FUZZ_CHECK(wide.empty());
        return;
    }
    FUZZ_CHECK(wide.length() == bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        FUZZ_CHECK(static_cast<std::uint32_t>(wide[i].GetValue()) == CharOfByte(static_cast<unsigned char>(bytes[i])));
    std::string back;
    size_t bad = 0;
    FUZZ_CHECK(NarrowString(wide, back, &bad));
    FUZZ_CHECK(back == bytes);
}

void CheckWide(const wxString& wide)
{
    // The length means "none missing", since the last valid index is one less. For "A", U+4E00,
    // "B" the loop sets this to 1, so NarrowString must fail and report 1.
    size_t firstMissing = wide.length();
    std::string expected;
    for (size_t i = 0; i < wide.length(); ++i)
    {
        const wxUniChar ch = wide[i];
        unsigned char expectedByte = 0;
        const bool has = ByteOfChar(ch.GetValue(), expectedByte);
        // A marker: a failed NarrowChar must leave its output as it was.
        char byte = 'x';
        FUZZ_CHECK(NarrowChar(ch, byte) == has);
        if (has)
        {
            FUZZ_CHECK(static_cast<unsigned char>(byte) == expectedByte);
            FUZZ_CHECK(NarrowCharOr(ch, '?') == byte);
            expected.push_back(byte);
        }
        else
        {
            FUZZ_CHECK(byte == 'x');
            FUZZ_CHECK(NarrowCharOr(ch, '?') == '?');
            // Later misses must not move the index, as NarrowString reports the first.
            if (firstMissing == wide.length())
                firstMissing = i;
        }
    }

    std::string narrow;
    // An index no character can have, so a write to it on success shows up below.
    size_t bad = wide.length() + 7;
    const bool ok = NarrowString(wide, narrow, &bad);
    FUZZ_CHECK(ok == (firstMissing == wide.length()));
    if (ok)
    {
        FUZZ_CHECK(narrow == expected);
        FUZZ_CHECK(bad == wide.length() + 7);
        FUZZ_CHECK(WidenString(narrow) == wide);
    }
    else
    {
        // What a failed call leaves in the narrow string is not checked.
        FUZZ_CHECK(bad == firstMissing);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // The same input read as bytes and as wide text.
    CheckBytes(std::string(reinterpret_cast<const char*>(data), size));
    FuzzedDataProvider provider(data, size);
    CheckWide(FuzzWideText(provider, size));
    return 0;
}
