// Text and file helpers shared by the window tests: UTF-8 for messages and comparisons, and whole
// files read and written byte for byte under wide names.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/string.h>

inline std::string U8(const wxString& s)
{
    return s.utf8_string();
}

inline std::vector<std::string> U8(const std::vector<wxString>& strings)
{
    std::vector<std::string> result;
    for (const wxString& s : strings)
        result.push_back(U8(s));
    return result;
}

inline std::string ReadBytes(const wxString& path)
{
    std::ifstream in(path.fn_str(), std::ios_base::in | std::ios_base::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << U8(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const wxString& path, const std::string& bytes)
{
    std::ofstream out(path.fn_str(), std::ios_base::out | std::ios_base::binary | std::ios_base::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    ASSERT_TRUE(out.good()) << "cannot write " << U8(path);
}
