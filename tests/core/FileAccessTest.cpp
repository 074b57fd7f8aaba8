// Tests of the opening of table and source files, without a display: the bytes come through as they
// are on disk, what cannot be opened says why, and a file's listed size. (The window's tests check the
// same failures as the user sees them: a missing file, a folder, a pipe, a device, a link loop.)
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "FileAccess.h"
#include "TestText.h"
#include "Translation.h"

namespace
{
// A fresh folder of the test's own, removed with everything in it.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        const wxString file =
            wxFileName::CreateTempFileName(wxFileName::GetTempDir() + wxFILE_SEP_PATH + wxS("tabloom-core-"));
        wxRemoveFile(file);
        m_path = file + wxS("-d");
        wxMkdir(m_path);
    }
    ~ScratchFolder() { wxFileName::Rmdir(m_path, wxPATH_RMDIR_RECURSIVE); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    wxString In(const wxString& name) const { return m_path + wxFILE_SEP_PATH + name; }
    const wxString& Path() const { return m_path; }

private:
    wxString m_path;
};
}

// Every byte comes through as it is on disk: line ends of either kind, a Ctrl-Z (which ends a file read
// in the Windows runtime's text mode) and a NUL byte. Its listed size counts the same bytes.
TEST(OpenForReading, ReadsTheBytesAsTheyAreOnDisk)
{
    const ScratchFolder folder;
    const std::string bytes = std::string("41=A\r\n42=B\n\x1A" "43=C\r") + '\0' + "44=D\r\n";
    const wxString path = folder.In(wxS("table.tbl"));
    WriteBytes(path, bytes);

    std::ifstream in;
    FileFailure failure{FileProblem::DeviceError, 5};
    ASSERT_TRUE(OpenForReading(in, path, &failure));
    EXPECT_EQ(failure.problem, FileProblem::Unknown);
    EXPECT_EQ(failure.code, 0);
    std::string read;
    EXPECT_TRUE(ReadAllBytes(in, read));
    EXPECT_EQ(read, bytes);
    EXPECT_EQ(ListedFileSize(path), bytes.size());
}

// A path that names no file the program may read fails before anything is opened, with the reason the
// user is given; its size cannot be told either.
TEST(OpenForReading, SaysWhyAFileCannotBeOpened)
{
    const ScratchFolder folder;
    WriteBytes(folder.In(wxS("plain.txt")), "41=A\n");
    const struct
    {
        const char* name;
        wxString path;
        FileProblem problem;
    } cases[] = {
        {"a file that is not there", folder.In(wxS("missing.tbl")), FileProblem::NotFound},
        {"a folder that is not there", folder.In(wxS("missing")) + wxFILE_SEP_PATH + wxS("table.tbl"),
         FileProblem::NotFound},
        {"a path below a regular file", folder.In(wxS("plain.txt")) + wxFILE_SEP_PATH + wxS("table.tbl"),
         FileProblem::NotFound},
        {"a folder", folder.Path(), FileProblem::NotRegular},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::ifstream in;
        FileFailure failure;
        EXPECT_FALSE(OpenForReading(in, c.path, &failure));
        EXPECT_FALSE(in.is_open());
        EXPECT_EQ(failure.problem, c.problem);
        if (c.problem == FileProblem::NotFound)
        {
            EXPECT_EQ(ListedFileSize(c.path), 0u);
        }
    }
}

// A read that stopped with the system's reason gives that reason; one that stopped without any is told
// as a file not read to its end, never as nothing at all.
TEST(ReadFailure, GivesTheSystemsReasonOrSaysTheReadStoppedShort)
{
    const FileFailure device = ReadFailure(EIO);
    EXPECT_EQ(device.problem, FileProblem::DeviceError);
    EXPECT_EQ(device.code, EIO);
    const FileFailure silent = ReadFailure(0);
    EXPECT_EQ(silent.problem, FileProblem::Incomplete);
    EXPECT_EQ(silent.code, 0);
    EXPECT_FALSE(FileFailureText(silent).empty());
}
