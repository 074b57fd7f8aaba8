// Why a file could not be read or written, as the user is told it; the opening of a table or source
// file, and its length; the translation file's bytes and the safe replacing of a file's contents: the
// translation reaches the file whole or not at all, whatever its name's length.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include <wx/string.h>

#include "WorkSteps.h"

// What the system said was wrong with a file.
enum class FileProblem
{
    Unknown,       // nothing said, or not known here: the code alone is told
    NotFound,      // neither the file nor its folder is there
    NoRight,       // the user may not read or write it
    NoSpace,       // the disk or the user's quota is full
    NotRegular,    // a folder, a device, a pipe: not an ordinary file
    NameTooLong,   // the name or the path is longer than the file system takes
    ReadOnlyDisk,  // the file system is mounted read-only, or the medium is protected
    ReadOnlyFile,  // the file is marked read-only (Windows)
    InUse,         // another program holds it (Windows)
    LinkLoop,      // symbolic links that lead round in a circle
    BadName,       // a name the file system cannot hold
    DeviceError,   // the device failed to read or write
    TooBig,        // larger than the file system or the process's limit lets a file be
    Incomplete,    // it could not be read or written to the end, with no reason given
};

struct FileFailure
{
    FileProblem problem = FileProblem::Unknown;
    // The system's own code (errno, or Windows' GetLastError), 0 when there is none.
    long code = 0;
};

FileFailure FailureOfErrno(int error);
#ifdef __WINDOWS__
FileFailure FailureOfWindowsError(unsigned long error);
#endif

// The reason in Russian, a sentence of its own; empty when nothing is known.
wxString FileFailureText(const FileFailure& failure);

// Replaces the file at `path` by `bytes`, or leaves it exactly as it was. The bytes go to a temporary file
// of a short name of its own in the same folder, which takes the file's place only once every byte is
// written and flushed to disk; stopped by `steps`, or failing, it leaves the file as it was and removes
// the temporary file. Only a regular file that the user may write is replaced. On failure `failure`
// says why.
bool ReplaceFileContents(const wxString& path, const std::string& bytes, const WorkSteps& steps,
                         FileFailure* failure = nullptr);

// Opens a table or source file as raw bytes. Its name goes through wx's file-name conversion, never
// through the program's code page, so names in any script work. Other programs may go on reading and
// writing the file: that is the default sharing of the Windows runtime and the only kind elsewhere.
// Line ends are left to the readers, so a table reads the same on every platform. Only a regular file
// is opened; on failure `failure` says why.
bool OpenForReading(std::ifstream& in, const wxString& path, FileFailure* failure = nullptr);

// Why a read stopped before the end, from the errno it left: the system's reason when it left one.
FileFailure ReadFailure(int error);

// The length of a file as its folder tells it, or 0 when it cannot be told. The open stream is left
// alone: a failed seek would leave it unreadable, and some files (in /proc) cannot seek to their end.
std::uint64_t ListedFileSize(const wxString& path);

// The translation file's bytes: the platform's text mode, with one line end after the text.
std::string WithLineEnds(const std::string& text);
