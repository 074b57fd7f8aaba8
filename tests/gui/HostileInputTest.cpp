// Files and pastes that fight back: huge, binary and vanishing files, files the user may not read,
// folders chosen as files, a full file system under a save, and clipboards holding megabytes,
// characters beyond the Basic Multilingual Plane or NULs. Every fixture is made by the test itself
// in a fresh temporary folder.
#include "GuiTest.h"
#include "TestText.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef __WINDOWS__
#include <wx/msw/wrapwin.h>
#endif
#ifdef __UNIX__
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/process.h>
#include <wx/stdpaths.h>
#include <wx/stopwatch.h>
#include <wx/stream.h>

#include "MemoryBudget.h"
#include "NarrowText.h"
#include "Translation.h"

namespace
{
// The message of a text refused for want of memory, figures in megabytes rounded up.
wxString MemoryRefusalText(const wxString& what, std::uint64_t needed, std::uint64_t available,
                           const wxString& notDone)
{
    const auto megabytes = [](std::uint64_t bytes) {
        return wxString::Format(wxS("%llu"), static_cast<unsigned long long>((bytes + (1 << 20) - 1) >> 20));
    };
    return what + wxS(" слишком велик: для него нужно около ") + megabytes(needed) + wxS(" МБ памяти, а свободно около ")
           + megabytes(available) + wxS(" МБ.\n") + notDone;
}

// The same bytes on every run, so a failure can be repeated.
std::string RandomBytes(size_t count, std::uint32_t seed)
{
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; i += 4)
    {
        const std::uint32_t value = generator();
        std::memcpy(&bytes[i], &value, std::min<size_t>(4, count - i));
    }
    return bytes;
}

bool RunningUnderWine()
{
#ifdef __WINDOWS__
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

std::vector<unsigned long> UnitsOf(const wxString& text)
{
    std::vector<unsigned long> units;
    for (const wchar_t c : text.ToStdWstring())
        units.push_back(static_cast<unsigned long>(c));
    return units;
}

// Compares texts of megabytes without printing them whole.
::testing::AssertionResult SameText(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    const auto mismatch = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const size_t at = static_cast<size_t>(mismatch.first - actual.begin());
    return ::testing::AssertionFailure() << "texts of " << actual.size() << " and " << expected.size()
                                         << " bytes differ from byte " << at << ": \""
                                         << actual.substr(at, 40) << "\" against \"" << expected.substr(at, 40)
                                         << "\"";
}

CharTable TableOf(const std::string& bytes, bool inverse)
{
    std::istringstream in(bytes);
    CharTable table;
    EXPECT_TRUE(ReadTable(in, "=", inverse, table));
    return table;
}

#ifdef __UNIX__
// Answers whoever opens the pipe for reading with a table line and the end of the file, so that a
// program that waits on the pipe fails the test instead of hanging it.
class PipeFeeder
{
public:
    explicit PipeFeeder(const wxString& path) : m_path(path.fn_str()), m_thread([this] { Run(); }) {}
    ~PipeFeeder()
    {
        m_stop = true;
        m_thread.join();
    }
    PipeFeeder(const PipeFeeder&) = delete;
    PipeFeeder& operator=(const PipeFeeder&) = delete;

    int Fed() const { return m_fed; }

private:
    void Run()
    {
        while (!m_stop)
        {
            // Without a reader this fails at once instead of waiting for one.
            const int fd = open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
            {
                const char line[] = "41=A\n";
                if (write(fd, line, sizeof line - 1) > 0)
                    ++m_fed;
                close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::string m_path;
    std::atomic<bool> m_stop{ false };
    std::atomic<int> m_fed{ 0 };
    std::thread m_thread;
};

const uid_t kNobody = 65534;

// While it lives, the process acts as the unprivileged user `nobody`, both for opening files and for
// access() checks, which go by the real user (root can read any file whatever its mode, so a file
// only fails to open for someone else). The saved ids stay root's, so the rights come back at the end.
class AsNobody
{
public:
    AsNobody()
    {
        // Root's supplementary groups go too, or a file of group root would stay readable.
        m_groups.resize(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
        const int groups = getgroups(static_cast<int>(m_groups.size()), m_groups.data());
        m_groups.resize(static_cast<size_t>(std::max(groups, 0)));
        m_dropped = setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, 0) == 0
                    && setresuid(kNobody, kNobody, 0) == 0;
        if (!m_dropped)
            m_error = std::strerror(errno);
    }
    ~AsNobody()
    {
        if (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0 || setgroups(m_groups.size(), m_groups.data()) != 0)
            std::abort(); // the remaining tests would run without their rights
    }
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;

    bool Dropped() const { return m_dropped; }
    const std::string& Error() const { return m_error; }

private:
    std::vector<gid_t> m_groups;
    bool m_dropped = false;
    std::string m_error;
};
#endif
}

class HostileInputTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Open to everyone: some cases act as another user inside it.
        m_dir = MakeScratchFolder(wxS("tabloom-hostile-"), 0755);
        ASSERT_FALSE(m_dir.empty());
    }

    void TearDown() override
    {
#ifdef __UNIX__
        if (!m_mounted.empty())
            umount2(m_mounted.fn_str(), MNT_DETACH);
#endif
        wxFileName::Rmdir(m_dir, wxPATH_RMDIR_RECURSIVE);
        FrameTest::TearDown();
    }

    wxString InDir(const wxString& name) const { return m_dir + wxFILE_SEP_PATH + name; }

    wxString MakeFile(const wxString& name, const std::string& bytes)
    {
        const wxString path = InDir(name);
        WriteBytes(path, bytes);
        return path;
    }

    void Clear() { ClearHistory(); }

    // After whatever went before, a small source still loads and converts as it should, and the left
    // pane keeps one character per history entry.
    void ExpectStillUsable()
    {
        SCOPED_TRACE("the window afterwards");
        Clear();
        const wxString path = MakeFile(wxS("afterwards.txt"), "ok");
        LoadSource(path);
        EXPECT_EQ(U8(m_frame->m_origText->GetValue()), "ok");
        ASSERT_EQ(m_frame->m_history.size(), 2u);
        ConvertedText expected;
        ConvertSourceBytes("ok", 2, m_frame->m_tableLoaded, m_frame->m_table, m_frame->GetPrefix(), expected);
        EXPECT_EQ(U8(m_frame->m_history[0]), U8(expected.chunks[0]));
        EXPECT_EQ(U8(m_frame->m_history[1]), U8(expected.chunks[1]));
        EXPECT_EQ(U8(m_frame->m_transText->GetValue()), U8(expected.output));
    }

    // The left pane has one character per history entry, so mirroring and Backspace line up.
    void ExpectPanesMatchHistory()
    {
        EXPECT_EQ(static_cast<size_t>(m_frame->m_origText->GetLastPosition()), m_frame->m_history.size());
        size_t outputLength = 0;
        for (const wxString& chunk : m_frame->m_history)
            outputLength += chunk.length();
        EXPECT_EQ(static_cast<size_t>(m_frame->m_transText->GetLastPosition()), outputLength);
    }

    wxString m_dir;
    wxString m_mounted;
};

// Keys are every byte that can end a line's right part; each comes back many times, so only its last
// line counts. Line ends alternate between CR LF and LF.
TEST_F(HostileInputTest, TableOfAMillionLinesLoadsWhole)
{
    std::string keys;
    for (int b = 0; b < 256; ++b)
    {
        if (b != '\n' && b != '\r' && b != '=')
            keys += static_cast<char>(b);
    }
    const size_t lineCount = 1000000;
    std::string file;
    file.reserve(lineCount * 10);
    CharTable expected;
    for (size_t i = 0; i < lineCount; ++i)
    {
        const std::string code = std::to_string(i);
        const std::string key(1, keys[i % keys.size()]);
        file += code + "=" + key + (i % 2 ? "\r\n" : "\n");
        expected[key] = code;
    }
    const wxString path = MakeFile(wxS("million.tbl"), file);

    LoadTable(path, false);
    EXPECT_TRUE(m_frame->m_tableLoaded);
    EXPECT_TRUE(m_frame->m_table == expected) << "the table has " << m_frame->m_table.size() << " entries";

    LoadSource(MakeFile(wxS("keys.txt"), keys));
    ASSERT_EQ(m_frame->m_history.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "key byte " << static_cast<int>(static_cast<unsigned char>(keys[i])));
        EXPECT_EQ(U8(m_frame->m_history[i]), "0x" + expected[std::string(1, keys[i])]);
    }
    ExpectStillUsable();
}

// A binary file read as a table: NULs, stray CRs, the undefined byte 0x98 and separators anywhere.
// Its lines make the entries the table rules give, and text converted through them keeps the panes
// and the history in step.
TEST_F(HostileInputTest, BinaryFileAsATableMakesTheEntriesItsLinesSpell)
{
    const std::string bytes = RandomBytes(256 * 1024, 7);
    const wxString path = MakeFile(wxS("binary.tbl"), bytes);
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += static_cast<char>(b);
    const wxString source = MakeFile(wxS("every-byte.txt"), everyByte);

    for (const bool inverse : { false, true })
    {
        SCOPED_TRACE(inverse ? "inverse mode" : "normal mode");
        Clear();
        LoadTable(path, inverse);
        const CharTable expected = TableOf(bytes, inverse);
        EXPECT_TRUE(m_frame->m_table == expected) << m_frame->m_table.size() << " entries, not " << expected.size();

        LoadSource(source);
        ConvertedText converted;
        ConvertSourceBytes(everyByte.data(), everyByte.size(), true, expected, wxS("0x"), converted);
        ASSERT_EQ(m_frame->m_history.size(), converted.chunks.size());
        for (size_t i = 0; i < converted.chunks.size(); ++i)
        {
            SCOPED_TRACE(testing::Message() << "byte " << i);
            EXPECT_EQ(U8(m_frame->m_history[i]), U8(converted.chunks[i]));
        }
        ExpectPanesMatchHistory();
    }
    ExpectStillUsable();
}

// Lines of a megabyte: a code of a megabyte, a key of a megabyte (never matched), a line of nothing
// but separators and a line without one; then a source file that is one line of a megabyte.
TEST_F(HostileInputTest, LinesOfAMegabyte)
{
    const size_t megabyte = 1024 * 1024;
    std::string longCode = RandomBytes(megabyte, 11);
    for (char& c : longCode)
        c = "0123456789ABCDEF"[static_cast<unsigned char>(c) % 16];
    const std::string longKey(megabyte, 'B');
    const std::string separators(megabyte, '=');
    const std::string noSeparator(megabyte, 'x');
    const wxString table = MakeFile(wxS("long-lines.tbl"), longCode + "=A\r\n42=" + longKey + "\r\n" + separators
                                                              + "\r\n" + noSeparator + "\r\n");

    LoadTable(table, false);
    const CharTable expected = { { "A", longCode }, { longKey, "42" }, { "=", "" }, { "", noSeparator } };
    EXPECT_TRUE(m_frame->m_table == expected);

    LoadSource(MakeFile(wxS("two.txt"), "A=B"));
    ASSERT_EQ(m_frame->m_history.size(), 3u);
    EXPECT_TRUE(SameText(U8(m_frame->m_history[0]), "0x" + longCode));
    EXPECT_EQ(U8(m_frame->m_history[1]), "0x");
    EXPECT_EQ(U8(m_frame->m_history[2]), "B");
    EXPECT_EQ(static_cast<size_t>(m_frame->m_transText->GetLastPosition()), 2 + megabyte + 2 + 1);

    // The one-line source goes through an ordinary table: through the long code every 'A' in it would
    // become a megabyte.
    Clear();
    LoadTable(MakeFile(wxS("short.tbl"), "41=A\r\n"), false);
    std::string oneLine = RandomBytes(megabyte, 12);
    for (char& c : oneLine)
    {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    LoadSource(MakeFile(wxS("one-line.txt"), oneLine));
    EXPECT_EQ(m_frame->m_history.size(), megabyte);
    ExpectPanesMatchHistory();
    ExpectStillUsable();
}

// Between the dialog and the read the chosen file vanishes, is replaced by another file, or by a
// folder. A file that is gone is the file error; a replaced file is read as it is now.
TEST_F(HostileInputTest, FileThatChangesBetweenTheDialogAndTheRead)
{
    enum class Change
    {
        Vanishes,
        ReplacedByAFile,
        ReplacedByAFolder
    };
    const struct
    {
        const char* name;
        int command;
        Change change;
    } cases[] = {
        { "table vanishes", ID_LOAD_TABLE, Change::Vanishes },
        { "table replaced by a file", ID_LOAD_TABLE, Change::ReplacedByAFile },
        { "table replaced by a folder", ID_LOAD_TABLE, Change::ReplacedByAFolder },
        { "source vanishes", ID_LOAD_SOURCE, Change::Vanishes },
        { "source replaced by a file", ID_LOAD_SOURCE, Change::ReplacedByAFile },
        { "source replaced by a folder", ID_LOAD_SOURCE, Change::ReplacedByAFolder },
    };
    const std::string chosen = "41=A\n42=B\n";
    const std::string replacement = "43=C\n";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Clear();
        // A table from before and some converted text, which a failed load must leave as they are.
        LoadTable(MakeFile(wxS("before.tbl"), "30=0\n"), false);
        LoadSource(MakeFile(wxS("before.txt"), "0A"));
        const wxString left = m_frame->m_origText->GetValue();
        const wxString right = m_frame->m_transText->GetValue();
        const std::vector<wxString> history = m_frame->m_history;

        const wxString path = MakeFile(wxS("chosen.txt"), chosen);
        auto change = [&] {
            ASSERT_TRUE(wxRemoveFile(path));
            if (c.change == Change::ReplacedByAFile)
            {
                WriteBytes(path + wxS(".new"), replacement);
                ASSERT_TRUE(wxRenameFile(path + wxS(".new"), path));
            }
            else if (c.change == Change::ReplacedByAFolder)
            {
                ASSERT_TRUE(wxMkdir(path));
            }
        };
        if (c.change == Change::ReplacedByAFile)
        {
            wxTEST_DIALOG(SendMenu(c.command), EarlierWorkDropped(), ExpectFileDialogThen(path, change));
        }
        else
        {
            ExpectFileError(c.command, path,
                            c.change == Change::Vanishes ? FileProblem::NotFound : FileProblem::NotRegular, change);
        }

        const bool failed = c.change != Change::ReplacedByAFile;
        if (c.command == ID_LOAD_TABLE)
        {
            // A table that cannot be read leaves the one in use.
            const CharTable expected = failed ? CharTable{ { "0", "30" } } : CharTable{ { "C", "43" } };
            EXPECT_TRUE(m_frame->m_table == expected) << m_frame->m_table.size() << " entries";
            EXPECT_TRUE(m_frame->m_tableLoaded);
            EXPECT_EQ(U8(m_frame->m_origText->GetValue()), U8(left));
            EXPECT_EQ(m_frame->m_history.size(), history.size());
        }
        else if (failed)
        {
            EXPECT_EQ(U8(m_frame->m_origText->GetValue()), U8(left));
            EXPECT_EQ(U8(m_frame->m_transText->GetValue()), U8(right));
            EXPECT_EQ(m_frame->m_history.size(), history.size());
        }
        else
        {
            // The file takes the place of what both panes held.
            EXPECT_EQ(U8(m_frame->m_origText->GetValue()), replacement);
            EXPECT_EQ(m_frame->m_history.size(), replacement.size());
            EXPECT_EQ(m_frame->m_transText->GetValue().length(), m_frame->m_history.Length());
        }
        if (wxDirExists(path))
        {
            ASSERT_TRUE(wxRmdir(path));
        }
        else if (wxFileExists(path))
        {
            ASSERT_TRUE(wxRemoveFile(path));
        }
    }
    ExpectStillUsable();
}

// A folder, a named pipe or a device where a file is expected: every file command shows the file error
// at once and changes nothing, the table in use and the title included. Opening a pipe would
// wait for a writer forever and /dev/zero never ends; the folder keeps what it holds.
TEST_F(HostileInputTest, WhatIsNoFileIsRefusedAtOnce)
{
    const wxString folder = InDir(wxS("folder.txt"));
    ASSERT_TRUE(wxMkdir(folder));
    WriteBytes(folder + wxFILE_SEP_PATH + wxS("inside.txt"), "inside");
    std::vector<wxString> paths = { folder };
#ifdef __UNIX__
    const wxString pipe = InDir(wxS("pipe.txt"));
    ASSERT_EQ(mkfifo(pipe.fn_str(), 0644), 0);
    paths.push_back(pipe);
    PipeFeeder feeder(pipe);
    if (wxFileName::Exists(wxS("/dev/zero"), wxFILE_EXISTS_DEVICE))
        paths.push_back(wxS("/dev/zero"));
#endif

    for (const wxString& path : paths)
    {
        for (const int command : { ID_LOAD_TABLE, ID_LOAD_SOURCE, ID_SAVE_TRANSLATION })
        {
            SCOPED_TRACE(testing::Message() << U8(path) << ", command " << command);
            Clear();
            m_frame->m_tableLoaded = false;
            m_frame->m_table = { { "A", "41" } };
            LoadSource(MakeFile(wxS("before.txt"), "AB"));
            const wxString left = m_frame->m_origText->GetValue();
            const wxString right = m_frame->m_transText->GetValue();
            const wxString title = m_frame->GetTitle();

            ExpectFileError(command, path, FileProblem::NotRegular);

            EXPECT_FALSE(m_frame->m_tableLoaded);
            EXPECT_TRUE(m_frame->m_table == (CharTable{ { "A", "41" } })) << m_frame->m_table.size() << " entries";
            EXPECT_EQ(U8(m_frame->GetTitle()), U8(title));
            EXPECT_EQ(U8(m_frame->m_origText->GetValue()), U8(left));
            EXPECT_EQ(U8(m_frame->m_transText->GetValue()), U8(right));
            EXPECT_EQ(m_frame->m_history.size(), 2u);
        }
    }
#ifdef __UNIX__
    EXPECT_EQ(feeder.Fed(), 0) << "the pipe was opened for reading";
    struct stat status = {};
    ASSERT_EQ(lstat(pipe.fn_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the pipe was replaced";
#endif
    EXPECT_TRUE(wxDirExists(folder));
    const wxArrayString inside = EverythingIn(folder);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(U8(inside[0]), "inside.txt");
    EXPECT_EQ(ReadBytes(folder + wxFILE_SEP_PATH + wxS("inside.txt")), "inside");
    ExpectStillUsable();
}

// Files the user may not read, a file the user may not write and a folder the user may not write in.
// Each is the file error, and changes nothing on disk or in the window. Root may read and write
// anything, so when the tests run as root the program acts as the user nobody from the moment the
// dialog has closed until the error box has been answered.
TEST_F(HostileInputTest, FilesTheUserMayNotReadOrWrite)
{
#ifndef __UNIX__
    GTEST_SKIP() << "file modes and users are the POSIX way of denying a file";
#else
    const bool root = geteuid() == 0;
    if (root)
    {
        AsNobody probe;
        if (!probe.Dropped())
            GTEST_SKIP() << "running as root and unable to act as the user nobody (" << probe.Error()
                         << "), so no file can be made unreadable";
    }
    const wxString unreadable = MakeFile(wxS("unreadable.txt"), "41=A\n");
    ASSERT_EQ(chmod(unreadable.fn_str(), 0200), 0);
    // A folder anyone may write in, holding a file nobody may write: replacing the file through the
    // folder would succeed, and must not be done.
    const wxString open = InDir(wxS("open"));
    ASSERT_TRUE(wxMkdir(open, 0777));
    ASSERT_EQ(chmod(open.fn_str(), 0777), 0);
    const std::string old = "the old translation\r\n";
    const wxString readOnly = open + wxFILE_SEP_PATH + wxS("read-only.txt");
    WriteBytes(readOnly, old);
    ASSERT_EQ(chmod(readOnly.fn_str(), 0444), 0);
    const wxString closed = InDir(wxS("closed"));
    ASSERT_TRUE(wxMkdir(closed, 0555));
    ASSERT_EQ(chmod(closed.fn_str(), 0555), 0);
    const wxString inClosed = closed + wxFILE_SEP_PATH + wxS("new.txt");

    const struct
    {
        const char* name;
        int command;
        wxString path;
    } cases[] = {
        { "table without read rights", ID_LOAD_TABLE, unreadable },
        { "source without read rights", ID_LOAD_SOURCE, unreadable },
        { "save over a file without write rights", ID_SAVE_TRANSLATION, readOnly },
        { "save into a folder without write rights", ID_SAVE_TRANSLATION, inClosed },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Clear();
        m_frame->m_tableLoaded = false;
        m_frame->m_table = { { "A", "41" } };
        LoadSource(MakeFile(wxS("before.txt"), "AB"));
        const wxString left = m_frame->m_origText->GetValue();
        const wxString right = m_frame->m_transText->GetValue();
        const wxArrayString openBefore = EverythingIn(open);

        std::optional<AsNobody> nobody;
        wxString message;
        wxTEST_DIALOG(SendMenu(c.command), EarlierWorkDropped(), ExpectFileDialogThen(c.path, [&] {
                          if (root)
                              nobody.emplace();
                      }),
                      ExpectMessageBox(&message));
        nobody.reset();
        EXPECT_EQ(U8(message), U8(FileErrorText(c.path, FileProblem::NoRight)));

        EXPECT_FALSE(m_frame->m_tableLoaded);
        EXPECT_TRUE(m_frame->m_table == (CharTable{ { "A", "41" } })) << m_frame->m_table.size() << " entries";
        EXPECT_EQ(U8(m_frame->m_origText->GetValue()), U8(left));
        EXPECT_EQ(U8(m_frame->m_transText->GetValue()), U8(right));
        EXPECT_EQ(m_frame->m_history.size(), 2u);
        EXPECT_EQ(ReadBytes(readOnly), old);
        EXPECT_EQ(EverythingIn(open), openBefore);
        EXPECT_TRUE(EverythingIn(closed).empty());
    }
    ExpectStillUsable();
#endif
}

// A save onto a file system with no room left: the file error, and the old file survives byte for byte
// with nothing left beside it. The test mounts a tmpfs of 64 KiB, which needs root (or CAP_SYS_ADMIN).
TEST_F(HostileInputTest, SaveOnAFullFileSystemKeepsTheOldFile)
{
#ifndef __linux__
    GTEST_SKIP() << "the small file system is a Linux tmpfs";
#else
    const wxString small = InDir(wxS("small"));
    ASSERT_TRUE(wxMkdir(small));
    if (mount("tabloom-test", small.fn_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0)
        GTEST_SKIP() << "cannot mount a 64 KiB tmpfs here (" << std::strerror(errno)
                     << "): a full file system needs root or CAP_SYS_ADMIN";
    m_mounted = small;

    const std::string old = RandomBytes(4 * 1024, 21);
    const wxString target = small + wxFILE_SEP_PATH + wxS("translation.txt");
    WriteBytes(target, old);
    // Fill every byte that is left, in ever smaller writes.
    const wxString filler = small + wxFILE_SEP_PATH + wxS("filler");
    {
        std::FILE* file = std::fopen(filler.fn_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::setvbuf(file, nullptr, _IONBF, 0);
        const std::string block(4096, 'f');
        for (size_t size = block.size(); size > 0; size /= 2)
        {
            while (std::fwrite(block.data(), 1, size, file) == size)
            {
            }
            std::clearerr(file);
        }
        std::fclose(file);
    }
    const wxArrayString before = EverythingIn(small);

    // About 40 KB of translation, far more than is left.
    LoadSource(MakeFile(wxS("ten-kilobytes.txt"), std::string(10 * 1024, 'a')));
    ExpectFileError(ID_SAVE_TRANSLATION, target, FileProblem::NoSpace);
    EXPECT_TRUE(SameText(ReadBytes(target), old));
    EXPECT_EQ(EverythingIn(small), before);

    // With room again, the same save goes through.
    ASSERT_TRUE(wxRemoveFile(filler));
    Save(target);
    EXPECT_TRUE(SameText(ReadBytes(target), U8(m_frame->m_transText->GetValue()) + "\n"));
    ExpectStillUsable();
#endif
}

// A source or paste that would take more memory than the system can give is refused with a message
// that says how much it needs and how much there is, and changes nothing; one that fits goes through.
// The system's figure is fixed at 64 MiB, so the line falls in the same place on every machine. A
// source longer than there is room for its entries alone is refused before it is read (the message
// counts its entries only); a short one whose codes are long, once it is measured.
TEST_F(HostileInputTest, ConversionThatWouldExhaustTheMemoryIsRefused)
{
    const std::string longCode(1000, '7');
    LoadTable(MakeFile(wxS("long-code.tbl"), longCode + "=A\r\n"), false);
    const CharTable& table = m_frame->m_table;
    const std::uint64_t available = std::uint64_t(64) << 20;
    AvailableMemoryOverride budget(available);

    const struct
    {
        const char* name;
        int command;
        std::string text;
        bool refused;
        bool beforeReading;
    } cases[] = {
        { "source with too many bytes", ID_LOAD_SOURCE, std::string(600000, 'B'), true, true },
        { "short source with long codes", ID_LOAD_SOURCE, std::string(50000, 'A'), true, false },
        { "paste of too many characters", ID_PASTE, std::string(600000, 'B'), true, false },
        { "short paste with long codes", ID_PASTE, std::string(50000, 'A'), true, false },
        { "source that fits", ID_LOAD_SOURCE, std::string(100000, 'B') + std::string(20, 'A'), false, false },
        { "paste that fits", ID_PASTE, std::string(100000, 'B') + std::string(20, 'A'), false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Clear();
        LoadSource(MakeFile(wxS("before.txt"), "BA"));
        const wxString left = m_frame->m_origText->GetValue();
        const wxString right = m_frame->m_transText->GetValue();
        const std::vector<wxString> history = m_frame->m_history;

        const wxString path = MakeFile(wxS("text.txt"), c.text);
        const wxString pasted = WidenString(c.text);
        ConversionSize size;
        if (c.beforeReading)
            size.entries = c.text.size();
        else if (c.command == ID_LOAD_SOURCE)
            size = MeasureSourceBytes(c.text.data(), c.text.size(), true, table, wxS("0x"));
        else
            size = MeasurePastedText(pasted, true, table, wxS("0x"));
        ASSERT_EQ(FitsInMemory(BytesNeededFor(size), available), !c.refused);

        wxString message;
        wxString caption;
        long style = 0;
        if (c.command == ID_PASTE)
        {
            SetClipboardText(pasted);
            if (c.refused)
            {
                wxTEST_DIALOG(SendMenu(ID_PASTE), ExpectMessageBox(&message, &caption, &style));
            }
            else
            {
                SendMenu(ID_PASTE);
            }
        }
        else if (c.refused)
        {
            wxTEST_DIALOG(SendMenu(ID_LOAD_SOURCE), EarlierWorkDropped(), ExpectFileDialog(path),
                          ExpectMessageBox(&message, &caption, &style));
        }
        else
        {
            LoadSource(path);
        }

        if (c.refused)
        {
            const wxString expected =
                c.command == ID_PASTE
                    ? MemoryRefusalText(wxS("Текст в буфере обмена"), BytesNeededFor(size), available,
                                        wxS("Ничего не вставлено."))
                    : MemoryRefusalText(wxS("Файл \"") + path + wxS("\""), BytesNeededFor(size), available,
                                        wxS("Ничего не загружено."));
            EXPECT_EQ(U8(message), U8(expected));
            EXPECT_EQ(U8(caption), "Ошибочка!");
            EXPECT_TRUE(style & wxICON_ERROR);
            EXPECT_EQ(U8(m_frame->m_origText->GetValue()), U8(left));
            EXPECT_EQ(U8(m_frame->m_transText->GetValue()), U8(right));
            EXPECT_EQ(m_frame->m_history, history);
        }
        else
        {
            // A paste adds to what was there; a source load takes its place.
            const bool added = c.command == ID_PASTE;
            const wxString expectedLeft = added ? left + pasted : pasted;
            const size_t before = added ? history.size() : 0;
            EXPECT_TRUE(SameText(U8(m_frame->m_origText->GetValue()), U8(expectedLeft)));
            ASSERT_EQ(m_frame->m_history.size(), before + c.text.size());
            EXPECT_EQ(U8(m_frame->m_history[before]), "B");
            EXPECT_EQ(U8(m_frame->m_history.back()), "0x" + longCode);
            EXPECT_EQ(static_cast<std::uint64_t>(m_frame->m_transText->GetLastPosition()),
                      (added ? right.length() : 0) + size.outputLength);
        }
    }
    ExpectStillUsable();
}

// Fifty megabytes of random bytes as a source text, in hex mode: 52 million history entries and about
// 360 million right-pane characters, some 12 to 15 GB by the budget. With room for the entries but not
// the codes the file is read and refused once measured; with less than the entries need it is refused
// before it is read. Either way nothing changes and the window goes on working.
TEST_F(HostileInputTest, SourceOfFiftyMegabytesOfRandomBytes)
{
    const std::string bytes = RandomBytes(50 << 20, 50);
    const wxString path = MakeFile(wxS("random.bin"), bytes);
    const ConversionSize measured = MeasureSourceBytes(bytes.data(), bytes.size(), false, CharTable(), wxS("0x"));
    ConversionSize lengthOnly;
    lengthOnly.entries = bytes.size();

    const struct
    {
        const char* name;
        std::uint64_t available;
        ConversionSize named;
    } cases[] = {
        // What the budget finds available, of which it lets a command take three quarters.
        { "room for the entries, not the codes",
          (BytesNeededFor(lengthOnly) + BytesNeededFor(measured)) / 2 / 3 * 4, measured },
        { "room for half the entries", BytesNeededFor(lengthOnly) / 2, lengthOnly },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Clear();
        LoadSource(MakeFile(wxS("before.txt"), "BB"));
        const wxString left = m_frame->m_origText->GetValue();
        const wxString right = m_frame->m_transText->GetValue();
        const std::vector<wxString> history = m_frame->m_history;
        AvailableMemoryOverride budget(c.available);
        ASSERT_FALSE(FitsInMemory(BytesNeededFor(measured), c.available));
        ASSERT_EQ(FitsInMemory(BytesNeededFor(lengthOnly), c.available), c.named.outputLength != 0);

        wxString message;
        wxTEST_DIALOG(SendMenu(ID_LOAD_SOURCE), EarlierWorkDropped(), ExpectFileDialog(path),
                      ExpectMessageBox(&message));
        EXPECT_EQ(U8(message), U8(MemoryRefusalText(wxS("Файл \"") + path + wxS("\""), BytesNeededFor(c.named),
                                                     c.available, wxS("Ничего не загружено."))));
        EXPECT_EQ(U8(m_frame->m_origText->GetValue()), U8(left));
        EXPECT_EQ(U8(m_frame->m_transText->GetValue()), U8(right));
        EXPECT_EQ(m_frame->m_history, history);
    }
    ExpectStillUsable();
}

#ifdef TABLOOM_CLIPBOARD_OWNER
namespace
{
// Another program that owns the clipboard while this lives (see its source for the arguments).
class ForeignClipboardOwner
{
public:
    explicit ForeignClipboardOwner(const wxString& arguments)
    {
        const wxString program = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath()
                                 + wxFILE_SEP_PATH + wxS(TABLOOM_CLIPBOARD_OWNER);
        m_process = new wxProcess();
        m_process->Redirect();
        m_pid = wxExecute(wxS("\"") + program + wxS("\" ") + arguments, wxEXEC_ASYNC, m_process);
        if (m_pid == 0)
            return;
        wxString line;
        wxStopWatch watch;
        while (watch.Time() < 15000 && !line.EndsWith(wxS("\n")))
        {
            wxInputStream* out = m_process->GetInputStream();
            while (out && m_process->IsInputAvailable() && !line.EndsWith(wxS("\n")))
                line += static_cast<char>(out->GetC());
            wxYield();
            wxMilliSleep(10);
        }
        m_ready = line.StartsWith(wxS("ready "));
    }
    ~ForeignClipboardOwner()
    {
        if (m_pid == 0)
        {
            delete m_process;
            return;
        }
        // Let go of first: wx deletes it itself once the program has ended.
        m_process->Detach();
        wxProcess::Kill(static_cast<int>(m_pid), wxSIGKILL);
        DrainEvents(100);
    }
    ForeignClipboardOwner(const ForeignClipboardOwner&) = delete;
    ForeignClipboardOwner& operator=(const ForeignClipboardOwner&) = delete;

    bool Ready() const { return m_ready; }

private:
    wxProcess* m_process = nullptr;
    long m_pid = 0;
    bool m_ready = false;
};

double ProcessorSeconds()
{
#ifdef __WINDOWS__
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto seconds = [](const FILETIME& t) {
        return ((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
#endif
}
}

// Another program owns the clipboard: its text pastes as any other. One that never answers costs the
// paste a few seconds at most, with the processor idle meanwhile (wxGTK's own wait spun a core for a
// minute and a half; Windows waits for as long as the owner hangs), and a box says that the clipboard
// did not answer; nothing changes.
TEST_F(HostileInputTest, ClipboardOwnedByAnotherProgram)
{
    LoadSource(MakeFile(wxS("before.txt"), "AB"));
    {
        SCOPED_TRACE("an owner that answers");
        ForeignClipboardOwner owner(wxS("text \"Ёж, abc\""));
        ASSERT_TRUE(owner.Ready());
        SendMenu(ID_PASTE);
        EXPECT_EQ(U8(m_frame->m_origText->GetValue()), "ABЁж, abc");
        EXPECT_EQ(m_frame->m_history.size(), 2u + 7u);
    }
    {
        SCOPED_TRACE("an owner that never answers");
        ForeignClipboardOwner owner(wxS("silent"));
        ASSERT_TRUE(owner.Ready());
        const wxString left = m_frame->m_origText->GetValue();
        const wxString right = m_frame->m_transText->GetValue();
        const std::vector<wxString> history = m_frame->m_history;
        const double processor = ProcessorSeconds();
        const auto start = std::chrono::steady_clock::now();
        wxString message;
        wxString caption;
        wxTEST_DIALOG(SendMenu(ID_PASTE), ExpectMessageBox(&message, &caption));
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double used = ProcessorSeconds() - processor;
        EXPECT_EQ(U8(message), "Буфер обмена не ответил: программа, которой принадлежит его содержимое, не отдала "
                               "текст за 3 с.\nНичего не вставлено.");
        EXPECT_EQ(U8(caption), "Ошибочка!");
        EXPECT_GE(waited, 2.5);
        EXPECT_LT(waited, 10.0);
        EXPECT_LT(used, waited / 4) << "the wait kept the processor busy";
        EXPECT_EQ(U8(m_frame->m_origText->GetValue()), U8(left));
        EXPECT_EQ(U8(m_frame->m_transText->GetValue()), U8(right));
        EXPECT_EQ(m_frame->m_history, history);
    }
    ExpectStillUsable();
}
#endif

#if defined(__linux__) && !defined(TABLOOM_SANITIZED_BUILD)
// The process's own address space held low, as `prlimit --as` or a ulimit holds it, and the budget told
// of memory enough, so that the allocations themselves fail: in the conversion (a long source) or in the
// panes (a shorter one). The load is taken back, the box says so, and the earlier text, history and
// table are as they were. (The sanitizer's allocator ends the program on a failed allocation instead.)
TEST_F(HostileInputTest, LoadThatRunsOutOfAddressSpaceIsTakenBack)
{
    LoadTable(MakeFile(wxS("table.tbl"), "41=A\r\n42=B\r\n"), false);
    const CharTable table = m_frame->m_table;
    const std::uint64_t mib = std::uint64_t(1) << 20;
    const struct
    {
        const char* name;
        size_t bytes;
        std::uint64_t room;
    } cases[] = {
        { "a source whose conversion does not fit", 24 << 20, 600 * mib },
        { "a source whose panes do not fit", 3 << 20, 600 * mib },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Clear();
        LoadSource(MakeFile(wxS("before.txt"), "ABC\r\nxyz"));
        SetClipboardText(wxS("pasted"));
        SendMenu(ID_PASTE);
        const wxString left = m_frame->m_origText->GetValue();
        const wxString right = m_frame->m_transText->GetValue();
        const std::vector<wxString> history = m_frame->m_history;
        std::string bytes;
        for (size_t i = 0; bytes.size() < c.bytes; ++i)
            bytes += i % 64 == 63 ? "\r\n" : i % 3 ? "A" : "b";
        const wxString path = MakeFile(wxS("big.txt"), bytes);
        std::string().swap(bytes);

        AvailableMemoryOverride budget(std::uint64_t(1) << 50);
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
        std::ifstream statusFile("/proc/self/status");
        const std::string status((std::istreambuf_iterator<char>(statusFile)), std::istreambuf_iterator<char>());
        const size_t at = status.find("VmSize:");
        ASSERT_NE(at, std::string::npos);
        rlimit lowered = saved;
        lowered.rlim_cur = static_cast<rlim_t>(std::stoull(status.substr(at + 7)) * 1024 + c.room);
        wxString message;
        wxString caption;
        ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
        wxTEST_DIALOG(SendMenu(ID_LOAD_SOURCE), EarlierWorkDropped(), ExpectFileDialog(path),
                      ExpectMessageBox(&message, &caption));
        ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);

        EXPECT_TRUE(message.StartsWith(wxS("Не хватило памяти: для этого нужно около "))) << U8(message);
        EXPECT_TRUE(message.EndsWith(wxS("Ничего не загружено. Всё осталось как было."))) << U8(message);
        EXPECT_EQ(U8(caption), "Ошибочка!");
        EXPECT_FALSE(m_frame->m_busy);
        EXPECT_TRUE(m_frame->IsEnabled());
        EXPECT_EQ(U8(m_frame->m_origText->GetValue()), U8(left));
        EXPECT_EQ(U8(m_frame->m_transText->GetValue()), U8(right));
        EXPECT_EQ(m_frame->m_history, history);
        EXPECT_TRUE(m_frame->m_tableLoaded);
        EXPECT_EQ(m_frame->m_table, table);
    }
    ExpectStillUsable();
}
#endif

// Ten megabytes of Russian and English text on the clipboard (as UTF-8, the form X hands it over in), in
// lines of 63 characters, pasted in table mode: one history entry per character, each line's entries
// the same, the panes in step with the history, the window usable after. The sanitizer build, several
// times slower, and the Windows build under Wine paste one megabyte.
TEST_F(HostileInputTest, PasteOfTenMegabytes)
{
#ifdef TABLOOM_SANITIZED_BUILD
    size_t clipboardBytes = 1 << 20;
#else
    size_t clipboardBytes = 10 << 20;
#endif
    // Wine measures text far more slowly than Windows: ten megabytes took over ten minutes there.
    if (RunningUnderWine())
        clipboardBytes = 1 << 20;
    std::string table;
    for (int b = 0xC0; b <= 0xFF; ++b)
    {
        char line[8];
        std::snprintf(line, sizeof line, "%02X=%c\r\n", b - 0x40, b);
        table += line;
    }
    LoadTable(MakeFile(wxS("russian.tbl"), table), false);
    m_frame->m_prefixText->SetValue(wxEmptyString);

    const wxString line = wxS("Съешь же ещё этих мягких французских булок, да выпей чаю. 0123\n");
    const size_t lineCount = clipboardBytes / line.utf8_string().size();
    wxString text;
    text.reserve(lineCount * line.length());
    for (size_t i = 0; i < lineCount; ++i)
        text += line;
    const ConversionSize size = MeasurePastedText(text, true, m_frame->m_table, wxEmptyString);
    ASSERT_TRUE(FitsInMemory(BytesNeededFor(size), AvailableMemory()))
        << "the test needs about " << (BytesNeededFor(size) >> 20) << " MB of free memory, and has "
        << (AvailableMemory() >> 20) << " MB";
    SetClipboardText(text);
    SendMenu(ID_PASTE);

    ASSERT_EQ(m_frame->m_history.size(), text.length());
    ExpectPanesMatchHistory();
    const wxString first[] = { wxS("91"), wxS("BA"), wxS("A5"), wxS("B8"), wxS("BC"), wxS(" ") };
    for (size_t i = 0; i < std::size(first); ++i)
        EXPECT_EQ(U8(m_frame->m_history[i]), U8(first[i])) << "entry " << i;
    wxString lineOutput;
    for (size_t i = 0; i < line.length(); ++i)
        lineOutput += m_frame->m_history[i];
    size_t differing = 0;
    for (size_t i = line.length(); i < m_frame->m_history.size(); ++i)
        differing += m_frame->m_history[i] != m_frame->m_history[i % line.length()];
    EXPECT_EQ(differing, 0u) << "entries that differ from the same character's in the first line";
    EXPECT_EQ(static_cast<std::uint64_t>(m_frame->m_transText->GetLastPosition()), size.outputLength);

    const long leftEnd = m_frame->m_origText->GetLastPosition();
    EXPECT_EQ(U8(m_frame->m_origText->GetRange(leftEnd - line.length(), leftEnd)), U8(line));
    const long rightEnd = m_frame->m_transText->GetLastPosition();
    EXPECT_EQ(U8(m_frame->m_transText->GetRange(rightEnd - lineOutput.length(), rightEnd)), U8(lineOutput));
    ExpectStillUsable();
}

// A character beyond the Basic Multilingual Plane has no byte in the code page: a paste that holds one
// is refused whole, and the refusal names the character itself, not half of it. The clipboard's text
// ends at its first NUL, as text on the clipboard does on Windows.
TEST_F(HostileInputTest, PastesOfCharactersBeyondTheBmpAndOfNuls)
{
    const wxString smile = wxString::FromUTF8("\xF0\x9F\x98\x80");
    wxString manySmiles;
    for (int i = 0; i < 1000; ++i)
        manySmiles += smile;
    const struct
    {
        const char* name;
        bool tableLoaded;
        wxString text;
        std::vector<wxString> history;  // when pasted
        wxString left;
        wxString refusal;  // when refused
    } cases[] = {
        { "beyond the BMP, hex mode", false, wxS("a") + smile + wxS("b"), {}, wxString(),
          wxS("В тексте из буфера обмена есть символ «") + smile
              + wxS("» (U+1F600, позиция 2), которого нет в кодировке Windows-1251.\nНичего не вставлено.") },
        { "beyond the BMP, table mode", true, wxS("a") + smile, {}, wxString(),
          wxS("В тексте из буфера обмена есть символ «") + smile
              + wxS("» (U+1F600, позиция 2), которого нет в кодировке Windows-1251.\nНичего не вставлено.") },
        { "a thousand of them", false, manySmiles, {}, wxString(),
          wxS("В тексте из буфера обмена есть символ «") + smile
              + wxS("» (U+1F600, позиция 1), которого нет в кодировке Windows-1251.\nНичего не вставлено.") },
        { "NUL inside", false, wxString(L"ab\0cd", 5), { wxS("0x61"), wxS("0x62") }, wxS("ab"), wxString() },
        { "NUL first", false, wxString(L"\0\0x", 3), {}, wxString(), wxString() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Clear();
        m_frame->m_tableLoaded = c.tableLoaded;
        m_frame->m_table = { { "a", "41" } };
        SetClipboardText(c.text);
        if (c.refusal.empty())
        {
            SendMenu(ID_PASTE);
        }
        else
        {
            wxString message;
            wxString caption;
            wxTEST_DIALOG(SendMenu(ID_PASTE), ExpectMessageBox(&message, &caption));
            EXPECT_EQ(UnitsOf(message), UnitsOf(c.refusal));
            EXPECT_EQ(U8(caption), "Ошибочка!");
        }
        // Compared unit by unit: a lone surrogate has no UTF-8 to print.
        std::vector<std::vector<unsigned long>> history;
        for (const wxString& entry : m_frame->m_history)
            history.push_back(UnitsOf(entry));
        std::vector<std::vector<unsigned long>> expected;
        for (const wxString& entry : c.history)
            expected.push_back(UnitsOf(entry));
        EXPECT_EQ(history, expected);
        EXPECT_EQ(UnitsOf(m_frame->m_origText->GetValue()), UnitsOf(c.left));
        ExpectPanesMatchHistory();
    }
    ExpectStillUsable();
}
