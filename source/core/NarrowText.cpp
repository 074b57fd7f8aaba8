// The Windows-1251 layer: one byte/character table built from wx's converter, then plain look-ups,
// so converting megabytes costs no converter call per character.
#include "NarrowText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include <wx/strconv.h>

namespace
{

class CodePage
{
public:
    CodePage()
    {
#ifdef __WINDOWS__
        // The system ANSI code page, which the program's narrow texts and files are written in.
        wxCSConv conv(wxFONTENCODING_SYSTEM);
#else
        // No ANSI code page here, and the process locale says nothing useful about the files,
        // so the code page the program expects is named outright.
        wxCSConv conv(wxFONTENCODING_CP1251);
#endif
        for (unsigned b = 0; b < 0x80; ++b)
        {
            m_wide[b] = static_cast<wchar_t>(b);
            m_defined[b] = true;
        }
        for (unsigned b = 0x80; b < 0x100; ++b)
        {
            m_wide[b] = L'?';
            m_defined[b] = false;
            // Each byte alone: a byte is only defined if it makes exactly one character by itself.
            const char single[2] = { static_cast<char>(b), '\0' };
            const wxWCharBuffer wide = conv.cMB2WC(single);
            if (!wide.data() || wxWcslen(wide.data()) != 1)
                continue;
            m_wide[b] = wide.data()[0];
            m_defined[b] = true;
            m_toByte.emplace_back(static_cast<std::uint32_t>(m_wide[b]), static_cast<unsigned char>(b));
        }
        std::sort(m_toByte.begin(), m_toByte.end());
    }

    bool IsDefined(unsigned char b) const { return m_defined[b]; }
    wchar_t Wide(unsigned char b) const { return m_wide[b]; }

    bool Narrow(std::uint32_t ch, char& byte) const
    {
        if (ch < 0x80)
        {
            byte = static_cast<char>(ch);
            return true;
        }
        const auto it = std::lower_bound(m_toByte.begin(), m_toByte.end(),
                                         std::make_pair(ch, static_cast<unsigned char>(0)));
        if (it == m_toByte.end() || it->first != ch)
            return false;
        byte = static_cast<char>(it->second);
        return true;
    }

private:
    std::array<wchar_t, 256> m_wide{};
    std::array<bool, 256> m_defined{};
    std::vector<std::pair<std::uint32_t, unsigned char>> m_toByte;
};

const CodePage& TheCodePage()
{
    static const CodePage codePage;
    return codePage;
}

} // namespace

wxString WidenString(const std::string& narrow)
{
    const CodePage& cp = TheCodePage();
    std::wstring wide;
    wide.reserve(narrow.size());
    for (const char c : narrow)
    {
        const unsigned char b = static_cast<unsigned char>(c);
        if (!cp.IsDefined(b))
            return wxString();
        wide.push_back(cp.Wide(b));
    }
    return wxString(wide);
}

wxUniChar WidenByteChar(char byte)
{
    return wxUniChar(TheCodePage().Wide(static_cast<unsigned char>(byte)));
}

wxString WidenByte(char byte)
{
    return wxString(TheCodePage().Wide(static_cast<unsigned char>(byte)));
}

bool NarrowChar(wxUniChar ch, char& byte)
{
    return TheCodePage().Narrow(ch.GetValue(), byte);
}

char NarrowCharOr(wxUniChar ch, char missing)
{
    char byte = missing;
    return TheCodePage().Narrow(ch.GetValue(), byte) ? byte : missing;
}

bool NarrowString(const wxString& wide, std::string& narrow, size_t* badIndex, const WorkSteps& steps)
{
    const CodePage& cp = TheCodePage();
    narrow.clear();
    narrow.reserve(wide.length());
    const size_t count = wide.length();
    size_t index = 0;
    size_t stepEnd = steps.StepEnd(0, count);
    for (wxString::const_iterator it = wide.begin(); it != wide.end(); ++it, ++index)
    {
        if (index == stepEnd)
        {
            if (!steps.GoOn(index, count))
                return false;
            stepEnd = steps.StepEnd(index, count);
        }
        char byte = 0;
        if (!cp.Narrow(static_cast<wxUniChar>(*it).GetValue(), byte))
        {
            if (badIndex)
                *badIndex = index;
            return false;
        }
        narrow.push_back(byte);
    }
    return true;
}
