// Reasons of file failures, the opening of files to read, and the replacing of a file through a
// temporary file beside it.
#include "FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cwchar>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#ifdef __WINDOWS__
#include <wx/msw/wrapwin.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
// The system's codes that stand for one problem; a code of 0 ends the list, as 0 is never a failure's.
struct ProblemCodes
{
    FileProblem problem;
    long codes[5];
};

template <size_t N>
FileFailure FailureOfCode(const ProblemCodes (&table)[N], long code)
{
    for (const ProblemCodes& row : table)
        for (const long listed : row.codes)
            if (listed != 0 && listed == code)
                return {row.problem, code};
    return {FileProblem::Unknown, code};
}

#ifdef EDQUOT
constexpr long kQuotaExceeded = EDQUOT;
#else
constexpr long kQuotaExceeded = ENOSPC;
#endif

const ProblemCodes kErrnoProblems[] = {
    {FileProblem::NotFound, {ENOENT, ENOTDIR}},
    {FileProblem::NoRight, {EACCES, EPERM}},
    {FileProblem::NoSpace, {ENOSPC, kQuotaExceeded}},
    {FileProblem::NotRegular, {EISDIR, ENXIO, ENODEV, ESPIPE}},
    {FileProblem::NameTooLong, {ENAMETOOLONG}},
    {FileProblem::ReadOnlyDisk, {EROFS}},
    {FileProblem::InUse, {EBUSY, ETXTBSY}},
    {FileProblem::LinkLoop, {ELOOP}},
    {FileProblem::BadName, {EILSEQ, EINVAL}},
    {FileProblem::DeviceError, {EIO}},
    {FileProblem::TooBig, {EFBIG}},
};

#ifdef __WINDOWS__
const ProblemCodes kWindowsProblems[] = {
    {FileProblem::NotFound,
     {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_INVALID_DRIVE, ERROR_BAD_NETPATH, ERROR_BAD_NET_NAME}},
    {FileProblem::NoRight, {ERROR_ACCESS_DENIED}},
    {FileProblem::InUse, {ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION, ERROR_USER_MAPPED_FILE}},
    {FileProblem::NoSpace, {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL}},
    {FileProblem::ReadOnlyDisk, {ERROR_WRITE_PROTECT}},
    {FileProblem::NameTooLong, {ERROR_FILENAME_EXCED_RANGE, ERROR_BUFFER_OVERFLOW}},
    {FileProblem::BadName, {ERROR_INVALID_NAME, ERROR_BAD_PATHNAME, ERROR_DIRECTORY}},
    {FileProblem::LinkLoop, {ERROR_CANT_RESOLVE_FILENAME}},
    {FileProblem::DeviceError, {ERROR_CRC, ERROR_READ_FAULT, ERROR_WRITE_FAULT, ERROR_IO_DEVICE}},
};
#endif
}

FileFailure FailureOfErrno(int error)
{
    return FailureOfCode(kErrnoProblems, error);
}

#ifdef __WINDOWS__
FileFailure FailureOfWindowsError(unsigned long error)
{
    return FailureOfCode(kWindowsProblems, static_cast<long>(error));
}
#endif

wxString FileFailureText(const FileFailure& failure)
{
    switch (failure.problem)
    {
    case FileProblem::NotFound:
        return wxS("Такого файла или папки нет.");
    case FileProblem::NoRight:
        return wxS("Нет прав на доступ к файлу.");
    case FileProblem::NoSpace:
        return wxS("На диске нет места.");
    case FileProblem::NotRegular:
        return wxS("Это не обычный файл, а папка, устройство или канал.");
    case FileProblem::NameTooLong:
        return wxS("Слишком длинное имя файла или путь к нему.");
    case FileProblem::ReadOnlyDisk:
        return wxS("Диск доступен только для чтения.");
    case FileProblem::ReadOnlyFile:
        return wxS("Файл доступен только для чтения.");
    case FileProblem::InUse:
        return wxS("Файл занят другой программой.");
    case FileProblem::LinkLoop:
        return wxS("Символические ссылки ведут по кругу.");
    case FileProblem::BadName:
        return wxS("Недопустимое имя файла.");
    case FileProblem::DeviceError:
        return wxS("Ошибка ввода-вывода на устройстве.");
    case FileProblem::TooBig:
        return wxS("Файл вышел бы за предельный размер.");
    case FileProblem::Incomplete:
        return wxS("Файл не удалось прочитать или записать до конца.");
    case FileProblem::Unknown:
        break;
    }
    if (failure.code == 0)
        return wxString();
    return wxString::Format(wxS("Системная ошибка %ld."), failure.code);
}

bool OpenForReading(std::ifstream& in, const wxString& path, FileFailure* failure)
{
    FileFailure ignored;
    FileFailure& why = failure ? *failure : ignored;
    why = FileFailure();
    if (path.empty())
    {
        why.problem = FileProblem::NotFound;
        return false;
    }
    // Only a regular file is read. Linux opens a folder for reading and fails only at the first read;
    // opening a named pipe waits for a writer forever, and a device such as /dev/zero never ends.
    if (!wxFileName::FileExists(path))
    {
#ifdef __WINDOWS__
        const DWORD attributes = GetFileAttributesW(path.wc_str());
        why = attributes == INVALID_FILE_ATTRIBUTES ? FailureOfWindowsError(GetLastError())
                                                    : FileFailure{FileProblem::NotRegular, 0};
#else
        const auto name = path.fn_str();
        struct stat info;
        if (!name.data())
            why.problem = FileProblem::BadName;
        else if (stat(name.data(), &info) != 0)
            why = FailureOfErrno(errno);
        else
            why.problem = FileProblem::NotRegular;
#endif
        return false;
    }
    errno = 0;
#ifdef __WINDOWS__
    // The name stays wide all the way to the runtime's wide open, so it needs no code page at all.
    in.open(path.wc_str(), std::ios_base::in | std::ios_base::binary);
#else
    const auto name = path.fn_str();
    if (!name.data())
    {
        why.problem = FileProblem::BadName;
        return false;
    }
    in.open(name.data(), std::ios_base::in | std::ios_base::binary);
#endif
    if (!in.good())
    {
        why = errno != 0 ? FailureOfErrno(errno) : FileFailure{FileProblem::Unknown, 0};
        return false;
    }
    return true;
}

FileFailure ReadFailure(int error)
{
    const FileFailure failure = FailureOfErrno(error);
    return error != 0 ? failure : FileFailure{FileProblem::Incomplete, 0};
}

std::uint64_t ListedFileSize(const wxString& path)
{
    wxLogNull quiet;
    const wxULongLong length = wxFileName::GetSize(path);
    return length == wxInvalidSize ? 0 : length.GetValue();
}

std::string WithLineEnds(const std::string& text)
{
#ifdef __WINDOWS__
    std::string result;
    result.reserve(text.size() + text.size() / 8 + 2);
    for (const char c : text)
    {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    result += "\r\n";
    return result;
#else
    return text + '\n';
#endif
}

namespace
{
// Keeps the reason and fails: each step below ends with it as soon as something goes wrong.
bool Failed(FileFailure& why, const FileFailure& failure)
{
    why = failure;
    return false;
}

#ifdef __WINDOWS__
// A path that Windows takes beyond MAX_PATH characters: a full path with a drive or a share is given
// in its extended form, which also keeps Windows from trimming trailing dots and blanks. A path the
// dialog did not make full is left as it is.
std::wstring ExtendedPath(const wxString& path)
{
    const std::wstring wide = path.ToStdWstring();
    if (wide.find(L'/') != std::wstring::npos || wide.find(L"\\.\\") != std::wstring::npos
        || wide.find(L"\\..\\") != std::wstring::npos)
        return wide;
    if (wide.size() > 2 && wide[1] == L':' && wide[2] == L'\\')
        return L"\\\\?\\" + wide;
    if (wide.compare(0, 2, L"\\\\") == 0 && wide.compare(0, 4, L"\\\\?\\") != 0 && wide.compare(0, 4, L"\\\\.\\") != 0)
        return L"\\\\?\\UNC\\" + wide.substr(2);
    return wide;
}

// Whether the file at `target` (the extended form of `path`) may be replaced: it is not there yet, or
// it is a regular file that the user may write and that no other program holds open against deleting.
bool MayReplace(const wxString& path, const std::wstring& target, FileFailure& why)
{
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
    {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || Failed(why, FailureOfWindowsError(error));
    }
    // Only a regular file may be replaced: the temporary file would take the place of a folder or a
    // device. Windows keeps a read-only file from being written by an attribute, which its rights
    // check does not look at; the rights are checked as well, since replacing needs only the folder's.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) || !wxFileName::FileExists(path))
        return Failed(why, {FileProblem::NotRegular, 0});
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return Failed(why, {FileProblem::ReadOnlyFile, 0});
    if (!wxFileName::IsFileWritable(path))
        return Failed(why, {FileProblem::NoRight, 0});
    // The old file can go only if no other program holds it open without letting it be deleted;
    // asked now, before anything is written.
    const HANDLE old = CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (old == INVALID_HANDLE_VALUE)
        return Failed(why, FailureOfWindowsError(GetLastError()));
    CloseHandle(old);
    return true;
}

// The temporary file, removed unless it took the target's place.
class TemporaryFile
{
public:
    TemporaryFile() = default;
    ~TemporaryFile()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
        if (!m_placed && !m_name.empty())
            DeleteFileW(m_name.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // A short name of its own in the target's folder, whatever the length of the target's name.
    bool Create(const std::wstring& target, FileFailure& why)
    {
        const size_t slash = target.find_last_of(L"\\/");
        const std::wstring folder = slash == std::wstring::npos ? std::wstring() : target.substr(0, slash + 1);
        for (unsigned attempt = 0;; ++attempt)
        {
            wchar_t name[40];
            swprintf(name, 40, L"~tabloom-%lx-%x.tmp", GetCurrentProcessId(), attempt);
            const std::wstring candidate = folder + name;
            m_handle = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
            if (m_handle != INVALID_HANDLE_VALUE)
            {
                m_name = candidate;
                return true;
            }
            const DWORD error = GetLastError();
            if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt > 1000)
                return Failed(why, FailureOfWindowsError(error));
        }
    }

    // Writes every byte and flushes them to disk, then closes the file; false also when `steps` stopped it.
    bool WriteToDisk(const std::string& bytes, const WorkSteps& steps, FileFailure& why)
    {
        const auto write = [&](size_t from, size_t to) {
            while (from < to)
            {
                DWORD written = 0;
                const DWORD part = static_cast<DWORD>(std::min<size_t>(to - from, 1u << 30));
                if (!WriteFile(m_handle, bytes.data() + from, part, &written, nullptr))
                    return Failed(why, FailureOfWindowsError(GetLastError()));
                from += written;
            }
            return true;
        };
        if (!steps.Run(bytes.size(), write))
            return false;
        if (!FlushFileBuffers(m_handle))
            return Failed(why, FailureOfWindowsError(GetLastError()));
        CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
        return true;
    }

    // The old file goes only as the new one takes its place; an old file another program holds open
    // stays, whole.
    bool TakePlaceOf(const std::wstring& target, FileFailure& why)
    {
        if (!MoveFileExW(m_name.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return Failed(why, FailureOfWindowsError(GetLastError()));
        m_placed = true;
        return true;
    }

private:
    std::wstring m_name;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    bool m_placed = false;
};
#else
// Whether the file at `target` may be replaced: it is not there yet, or it is a regular file that the
// user may write. `mode` is then the new file's permissions: the old one's, or those any new file takes.
bool MayReplace(const std::string& target, mode_t& mode, FileFailure& why)
{
    struct stat info;
    if (stat(target.c_str(), &info) != 0)
    {
        if (errno != ENOENT)
            return Failed(why, FailureOfErrno(errno));
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
        return true;
    }
    // Only a regular file may be replaced: the temporary file would take the place of a device or a
    // pipe. And since replacing needs only the folder's rights, a file the user may not write has to be
    // refused here.
    if (!S_ISREG(info.st_mode))
        return Failed(why, {FileProblem::NotRegular, 0});
    if (access(target.c_str(), W_OK) != 0)
        return Failed(why, FailureOfErrno(errno));
    mode = info.st_mode & 07777;
    return true;
}

// The temporary file, removed unless it took the target's place.
class TemporaryFile
{
public:
    TemporaryFile() = default;
    ~TemporaryFile()
    {
        if (m_descriptor >= 0)
            close(m_descriptor);
        if (!m_placed && !m_name.empty())
            unlink(m_name.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // A short name of its own in the target's folder, whatever the length of the target's name: a
    // suffix added to a name of 255 bytes makes one that no file system takes. The new file keeps the
    // old one's permissions, `mode`.
    bool Create(const std::string& target, mode_t mode, FileFailure& why)
    {
        const size_t slash = target.rfind('/');
        std::string name = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        name += ".tabloom-XXXXXX";
        m_descriptor = mkstemp(&name[0]);
        if (m_descriptor < 0)
            return Failed(why, FailureOfErrno(errno));
        m_name = name;
        fchmod(m_descriptor, mode);
        return true;
    }

    // Writes every byte and flushes them to disk, then closes the file; false also when `steps` stopped it.
    bool WriteToDisk(const std::string& bytes, const WorkSteps& steps, FileFailure& why)
    {
        const auto write = [&](size_t from, size_t to) {
            while (from < to)
            {
                const ssize_t written = ::write(m_descriptor, bytes.data() + from, to - from);
                if (written < 0)
                {
                    if (errno == EINTR)
                        continue;
                    return Failed(why, FailureOfErrno(errno));
                }
                from += static_cast<size_t>(written);
            }
            return true;
        };
        if (!steps.Run(bytes.size(), write))
            return false;
        if (fsync(m_descriptor) != 0)
            return Failed(why, FailureOfErrno(errno));
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        if (close(descriptor) != 0)
            return Failed(why, FailureOfErrno(errno));
        return true;
    }

    // Renaming replaces the old file in one step: a reader sees the old text or the new, never a part.
    bool TakePlaceOf(const std::string& target, FileFailure& why)
    {
        if (rename(m_name.c_str(), target.c_str()) != 0)
            return Failed(why, FailureOfErrno(errno));
        m_placed = true;
        return true;
    }

private:
    std::string m_name;
    int m_descriptor = -1;
    bool m_placed = false;
};
#endif
}

bool ReplaceFileContents(const wxString& path, const std::string& bytes, const WorkSteps& steps,
                         FileFailure* failure)
{
    FileFailure ignored;
    FileFailure& why = failure ? *failure : ignored;
    why = FileFailure();
    // wx reports file errors through its log, which would pop up boxes of its own after ours.
    wxLogNull quiet;
    if (path.empty())
        return Failed(why, {FileProblem::BadName, 0});
#ifdef __WINDOWS__
    const std::wstring target = ExtendedPath(path);
    if (!MayReplace(path, target, why))
        return false;
    TemporaryFile temporary;
    return temporary.Create(target, why) && temporary.WriteToDisk(bytes, steps, why)
           && temporary.TakePlaceOf(target, why);
#else
    const auto converted = path.fn_str();
    if (!converted.data())
        return Failed(why, {FileProblem::BadName, 0});
    const std::string target = converted.data();
    mode_t mode;
    if (!MayReplace(target, mode, why))
        return false;
    TemporaryFile temporary;
    return temporary.Create(target, mode, why) && temporary.WriteToDisk(bytes, steps, why)
           && temporary.TakePlaceOf(target, why);
#endif
}
