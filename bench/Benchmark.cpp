// The large-text benchmark: drives the real main window through loads, paste, typing, mirroring,
// saving and idling, and prints one line of figures per case, with the per-character reference measured
// in the same run. Run it with `bash scripts/bench.sh` (it needs an X display; the script uses Xvfb), or
// the Windows build under Wine with `bash scripts/build-windows --bench`; naming parts on the command
// line runs only those (see main).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/ffile.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "FrameDriving.h"
#include "KeyBurst.h"
#include "MemoryBudget.h"
#include "MyApp.h"
#include "NarrowText.h"
#include "Platform.h"
#include "ProgramBody.h"
#include "Translation.h"

#ifdef _WIN32
#include <wx/msw/wrapwin.h>

#include <psapi.h>
#else
#include <sys/resource.h>
#endif
// Last: X11's macros (None, Status, True...) would clash with wx's names.
#ifdef __WXGTK__
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

wxIMPLEMENT_APP_NO_MAIN(MyApp);

namespace
{
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

#ifdef _WIN32
double PeakMegabytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize / (1024.0 * 1024.0);
}

double CpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        return ((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}
#else
double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}
#endif

// Answers the handlers' file dialogs with a path, as a user picking the file would.
class FileDialogAnswer : public wxModalDialogHook
{
public:
    wxString m_path;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* files = wxDynamicCast(dialog, wxFileDialog);
        if (!files)
        {
            std::fprintf(stderr, "unexpected dialog \"%s\"\n", dialog->GetTitle().utf8_string().c_str());
            return wxID_CANCEL;
        }
        GivePath(files, m_path);
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

FileDialogAnswer g_answer;

// Paints what is pending and handles every queued event.
void Settle(QuarnelFrame* frame)
{
    for (int round = 0; round < 3; ++round)
    {
        frame->m_origText->Update();
        frame->m_transText->Update();
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        wxTheApp->ProcessPendingEvents();
    }
}

// Each case gets a window of its own; the last case's window goes first.
QuarnelFrame* NewFrame()
{
    CloseFrame(TheApp().m_frame);
    return OpenFrame();
}

// A file command, its dialog answered with `path`.
void SendFileCommand(QuarnelFrame* frame, int id, const wxString& path)
{
    g_answer.m_path = path;
    SendMenu(frame, id);
}

// Script-like text: Latin and Cyrillic words (Windows-1251), with CR LF line ends or none.
std::string MakeSource(size_t size, bool lineBreaks)
{
    const std::string line = "The quick brown fox jumps over the lazy dog 0123456789. "
                             "\xD1\xFA\xE5\xF8\xFC \xE6\xE5 \xE5\xF9\xB8 \xFD\xF2\xE8\xF5 "
                             "\xEC\xFF\xE3\xEA\xE8\xF5 \xE1\xF3\xEB\xEE\xEA!";
    std::string text;
    text.reserve(size + line.size() + 2);
    while (text.size() < size)
    {
        text += line;
        text += lineBreaks ? "\r\n" : " ";
    }
    text.resize(size);
    return text;
}

// How many characters, and history entries, a source text makes: a CR LF line end is one.
size_t EntriesOf(const std::string& bytes)
{
    size_t pairs = 0;
    for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2))
        ++pairs;
    return bytes.size() - pairs;
}

// wxFFile takes the path as it is on every system; a standard stream takes a narrow one.
void WriteBytes(const wxString& path, const std::string& bytes)
{
    wxFFile out(path, wxS("wb"));
    out.Write(bytes.data(), bytes.size());
}

wxString WriteSource(const wxString& folder, size_t size, bool lineBreaks)
{
    const wxString path = wxFileName(folder, wxString::Format(wxS("source-%zu-%d.txt"), size, lineBreaks ? 1 : 0))
                              .GetFullPath();
    WriteBytes(path, MakeSource(size, lineBreaks));
    return path;
}

struct Reference
{
    double perChar = 0;
};

void PrintHeader()
{
    std::printf("%-40s %10s %9s %9s %9s %10s %9s %8s  %s\n", "case", "chars", "fill s", "scroll s", "total s",
                "us/char", "x ref", "peak MB", "target");
}

// One character at a time, as the program used to write a loaded file: one WriteText per pane.
Reference MeasureReference(const wxString& folder)
{
    QuarnelFrame* frame = NewFrame();
    const std::string text = MakeSource(5000, true);
    const Clock::time_point start = Clock::now();
    for (char byte : text)
    {
        const wxString ch = WidenByte(byte);
        frame->m_origText->WriteText(ch);
        const wxString chunk = OutputChunk(false, frame->m_table, byte, ch, frame->GetPrefix());
        frame->m_history.push_back(chunk);
        frame->m_transText->WriteText(chunk);
    }
    Settle(frame);
    const double total = Seconds(start);
    Reference reference;
    reference.perChar = total / static_cast<double>(text.size());
    std::printf("%-40s %10zu %9.3f %9s %9.3f %10.1f %9s %8.0f  reference\n", "per-character writes 5 KB", text.size(),
                total, "-", total, reference.perChar * 1e6, "1", PeakMegabytes());
    (void)folder;
    return reference;
}

double MeasureLoad(const Reference& reference, const wxString& folder, const wxString& table, size_t size,
                   bool lineBreaks, bool tableMode)
{
    const wxString source = WriteSource(folder, size, lineBreaks);
    QuarnelFrame* frame = NewFrame();
    if (tableMode)
        SendFileCommand(frame, ID_LOAD_TABLE, table);
    Settle(frame);

    const Clock::time_point start = Clock::now();
    SendFileCommand(frame, ID_LOAD_SOURCE, source);
    Settle(frame);
    const double fill = Seconds(start);
    const Clock::time_point scrollStart = Clock::now();
    frame->m_origText->ShowPosition(frame->m_origText->GetLastPosition());
    frame->m_transText->ShowPosition(frame->m_transText->GetLastPosition());
    Settle(frame);
    const double scroll = Seconds(scrollStart);
    const double total = fill + scroll;

    const double perChar = total / static_cast<double>(size);
    const double ratio = reference.perChar / perChar;
    const bool ok = frame->m_history.size() == EntriesOf(MakeSource(size, lineBreaks));
    wxString name = wxString::Format(wxS("load %s %s %s"),
                                     size >= 1024 * 1024 ? wxString::Format(wxS("%zu MiB"), size / (1024 * 1024))
                                                         : wxString::Format(wxS("%zu KB"), size / 1000),
                                     lineBreaks ? wxS("lines") : wxS("no breaks"), tableMode ? wxS("table") : wxS("hex"));
    wxString target;
    if (size == 1024 * 1024)
        target = wxString::Format(wxS("<3 s and >=500x: %s; peak <500 MB: %s"),
                                  total < 3 && ratio >= 500 ? wxS("met") : wxS("NOT MET"),
                                  PeakMegabytes() < 500 ? wxS("met") : wxS("NOT MET"));
    std::printf("%-40s %10zu %9.3f %9.3f %9.3f %10.2f %9.0f %8.0f  %s%s\n", name.utf8_string().c_str(), size, fill,
                scroll, total, perChar * 1e6, ratio, PeakMegabytes(), target.utf8_string().c_str(),
                ok ? "" : "  (history does not match the file!)");
    return total;
}

double MeasurePaste(const Reference& reference, size_t size)
{
    QuarnelFrame* frame = NewFrame();
    const std::string narrow = MakeSource(size, true);
    wxString text;
    text.reserve(narrow.size());
    for (char byte : narrow)
    {
        if (byte != '\r')
            text += WidenByte(byte);
    }
    while (text.length() < size)
        text += wxS("x");
    PutOnClipboard(text);
    const Clock::time_point start = Clock::now();
    SendMenu(frame, ID_PASTE);
    Settle(frame);
    const double total = Seconds(start);
    const double perChar = total / static_cast<double>(size);
    const wxString name = size >= 1024 * 1024 ? wxString::Format(wxS("paste %zu MiB"), size / (1024 * 1024))
                                              : wxString::Format(wxS("paste %zu chars"), size);
    std::printf("%-40s %10zu %9.3f %9s %9.3f %10.2f %9.0f %8.0f  %s\n", name.utf8_string().c_str(), size, total, "-",
                total, perChar * 1e6, reference.perChar / perChar, PeakMegabytes(),
                frame->m_history.size() == size ? "" : "(the paste did not arrive whole)");
    return total;
}

// A text ten times as long must take at most twelve times as long.
void PrintGrowth(const char* name, double one, double ten)
{
    const double ratio = one > 0 ? ten / one : 0;
    std::printf("%-40s %10s %9s %9s %9.3f %10s %9s %8.0f  10 MiB within 12x of 1 MiB: %s (%.1fx)\n", name, "-", "-",
                "-", ten, "-", "-", PeakMegabytes(), ratio <= 12 ? "met" : "NOT MET", ratio);
}

// Ten mebibytes, loaded and pasted, against one: opt-in by name, as they take minutes.
void MeasureTen(const Reference& reference, const wxString& folder, const wxString& table)
{
    const double loadOne = MeasureLoad(reference, folder, table, 1024 * 1024, true, false);
    const double loadTen = MeasureLoad(reference, folder, table, 10 * 1024 * 1024, true, false);
    PrintGrowth("load growth, lines hex", loadOne, loadTen);
    const double pasteOne = MeasurePaste(reference, 1024 * 1024);
    const double pasteTen = MeasurePaste(reference, 10 * 1024 * 1024);
    PrintGrowth("paste growth", pasteOne, pasteTen);
}

// The memory a load takes beyond what the process held before it, at its peak. On Linux the peak of the
// resident memory is reset before the load; on Windows, whose peak cannot be reset, the loads go from
// small to large, each peak above the last, and the figure is the committed memory the budget is
// compared with there.
#ifdef _WIN32
std::uint64_t MemoryNow()
{
    // The commit charge, as the peak below: PrivateUsage is the same on Windows, but Wine leaves it 0.
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PagefileUsage;
}

void ResetMemoryPeak() {}

std::uint64_t MemoryPeak()
{
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakPagefileUsage;
}
#else
std::uint64_t StatusKilobytes(const char* field)
{
    // Files in /proc tell no length, so they are read as a stream.
    std::ifstream file("/proc/self/status");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t at = text.find(field);
    return at == std::string::npos ? 0 : std::strtoull(text.c_str() + at + std::strlen(field), nullptr, 10) * 1024;
}

std::uint64_t MemoryNow()
{
    return StatusKilobytes("VmRSS:");
}

void ResetMemoryPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::uint64_t MemoryPeak()
{
    return StatusKilobytes("VmHWM:");
}
#endif

// The memory budget's estimate for a load in hex mode with line breaks against the memory the load
// really took at its peak: the budget refuses what it thinks will not fit, so an estimate far above
// the truth refuses texts that would load, and one below it lets through texts that run out.
void MeasureBudget(const wxString& folder)
{
    for (size_t size : {size_t(1024 * 1024), size_t(10 * 1024 * 1024)})
    {
        const wxString source = WriteSource(folder, size, true);
        const std::string bytes = MakeSource(size, true);
        QuarnelFrame* frame = NewFrame();
        Settle(frame);
        const std::uint64_t estimate =
            BytesNeededFor(MeasureSourceBytes(bytes.data(), bytes.size(), false, frame->m_table, frame->GetPrefix()));
        // The benchmark is to measure the load even where the budget would refuse it.
        AvailableMemoryOverride budget(0);
        const std::uint64_t before = MemoryNow();
        ResetMemoryPeak();
        const Clock::time_point start = Clock::now();
        SendFileCommand(frame, ID_LOAD_SOURCE, source);
        Settle(frame);
        const double total = Seconds(start);
        const std::uint64_t peak = MemoryPeak();
        const double real = peak > before ? static_cast<double>(peak - before) : 0;
        const double ratio = real > 0 ? static_cast<double>(estimate) / real : 0;
        const wxString name = wxString::Format(wxS("budget, load %zu MiB lines hex"), size / (1024 * 1024));
        std::printf("%-40s %10zu %9.3f %9s %9.3f %10s %9s %8.0f  estimate %.0f MB, real %.0f MB (%.2fx): "
                    "within 20 %%: %s%s\n",
                    name.utf8_string().c_str(), size, total, "-", total, "-", "-", PeakMegabytes(),
                    estimate / 1048576.0, real / 1048576.0, ratio, ratio >= 0.8 && ratio <= 1.2 ? "met" : "NOT MET",
                    frame->m_history.size() == EntriesOf(bytes) ? "" : "  (history does not match the file!)");
    }
}

void SendKey(QuarnelFrame* frame, int key)
{
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = key;
    event.m_uniChar = key;
    event.SetEventObject(frame->m_origText);
    wxGetApp().FilterEvent(event);
    Settle(frame);
}

void MeasureTyping(const wxString& folder, bool lineBreaks)
{
    const size_t entries = 100000;
    QuarnelFrame* frame = NewFrame();
    SendFileCommand(frame, ID_LOAD_SOURCE, WriteSource(folder, entries, lineBreaks));
    Settle(frame);
    frame->m_origText->SetFocus();
    // Typed keys count only while the pointer rests on the left pane.
    wxUIActionSimulator pointer;
    pointer.MouseMove(MiddleOf(frame->m_origText));
    DrainEvents(100);

    const int keys = 40;
    // Each key is timed on its own; the figures are the median and the mean of the keys.
    struct KeyTimes
    {
        double median, mean;
    };
    auto timeKeys = [&](int key) {
        // Both panes show where the keys go, as they would for a user watching what is typed.
        for (wxRichTextCtrl* pane : {frame->m_origText, frame->m_transText})
            pane->ShowPosition(pane->GetInsertionPoint());
        Settle(frame);
        std::vector<double> times;
        for (int i = 0; i < keys; ++i)
        {
            const Clock::time_point start = Clock::now();
            SendKey(frame, key);
            times.push_back(Seconds(start) * 1000);
        }
        double sum = 0;
        for (double t : times)
            sum += t;
        std::sort(times.begin(), times.end());
        return KeyTimes{(times[keys / 2 - 1] + times[keys / 2]) / 2, sum / keys};
    };
    frame->m_origText->SetInsertionPointEnd();
    frame->m_transText->SetInsertionPointEnd();
    // The first key after a load lays out what the load left to lay out; it is not what typing costs.
    SendKey(frame, 'a');
    SendKey(frame, 8);
    const KeyTimes typeEnd = timeKeys('a');
    const KeyTimes backEnd = timeKeys(8);
    const long middle = frame->m_origText->GetLastPosition() / 2;
    frame->m_origText->SetInsertionPoint(middle);
    const KeyTimes backMiddle = timeKeys(8);
    frame->m_origText->SetInsertionPoint(middle - keys);
    const KeyTimes typeMiddle = timeKeys('a');

    const char* kind = lineBreaks ? "lines" : "no breaks";
    for (const auto& row : {std::make_pair("type at the end", typeEnd), std::make_pair("Backspace at the end", backEnd),
                            std::make_pair("Backspace in the middle", backMiddle),
                            std::make_pair("type in the middle", typeMiddle)})
    {
        const std::string name = std::string(row.first) + ", 100k " + kind;
        const KeyTimes& t = row.second;
        std::printf("%-40s %10zu %9s %9s %9.4f %10s %9s %8.0f  <5 ms per key: %s (median %.1f ms, mean %.1f ms)\n",
                    name.c_str(), entries, "-", "-", t.median / 1000, "-", "-", PeakMegabytes(),
                    t.median < 5 ? "met" : "NOT MET", t.median, t.mean);
    }
}

// The line end a saved translation ends with; the pane's text here has none of its own.
#ifdef _WIN32
constexpr size_t kSavedLineEnd = 2;
#else
constexpr size_t kSavedLineEnd = 1;
#endif

// Runs the program's own loop for `milliseconds`, as it waits for the user: the seconds it took and the
// share of a processor core the program used meanwhile, in percent.
std::pair<double, double> IdleFor(int milliseconds)
{
    wxEventLoop loop;
    wxTimer stop;
    stop.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
    const double cpuBefore = CpuSeconds();
    const Clock::time_point began = Clock::now();
    stop.StartOnce(milliseconds);
    loop.Run();
    const double wall = Seconds(began);
    return std::make_pair(wall, (CpuSeconds() - cpuBefore) / wall * 100);
}

// A loaded text selected whole in the left pane, mirrored onto the whole right pane, and left standing
// while the program waits: the idle passes must cost nothing once the mirror is in place.
void MeasureStandingSelection(const wxString& folder, size_t size)
{
    QuarnelFrame* frame = NewFrame();
    SendFileCommand(frame, ID_LOAD_SOURCE, WriteSource(folder, size, true));
    Settle(frame);
    const long total = static_cast<long>(ChunkOffset(frame->m_history, frame->m_history.size()));
    frame->m_origText->SetFocus();
    frame->m_origText->SelectAll();
    // The first passes mirror the selection and paint it.
    IdleFor(1000);
    const bool mirrored = frame->m_transText->GetSelectionRange() == wxRichTextRange(0, total);
    const auto standing = IdleFor(5000);
    const wxString name = wxString::Format(wxS("idle 5 s, all selected, %zu MiB"), size / (1024 * 1024));
    std::printf("%-40s %10zu %9s %9s %9.3f %10s %9s %8.0f  <1%% of a core: %s (%.2f%%)%s\n",
                name.utf8_string().c_str(), size, "-", "-", standing.first, "-", "-", PeakMegabytes(),
                standing.second < 1 ? "met" : "NOT MET", standing.second,
                mirrored ? "" : " (the mirror did not select the whole right pane!)");
    frame->m_origText->SelectNone();
    frame->m_transText->SelectNone();
    Settle(frame);
}

// 1 M entries, select all in the left pane and one idle pass, then saving the 4 M characters this
// gives the right pane, then five seconds of idling with them shown.
void MeasureMillion(const wxString& folder)
{
    const size_t size = 1000000;
    QuarnelFrame* frame = NewFrame();
    SendFileCommand(frame, ID_LOAD_SOURCE, WriteSource(folder, size, false));
    Settle(frame);

    Clock::time_point start = Clock::now();
    // The offset of the last entry, the longest one that is summed: the whole length is kept as it is.
    const size_t lastOffset = ChunkOffset(frame->m_history, frame->m_history.size() - 1);
    const double sumMs = Seconds(start) * 1000;
    const size_t sum = lastOffset + frame->m_history.back().length();
    std::printf("%-40s %10zu %9s %9s %9.4f %10s %9s %8.0f  a few ms: %s (%.1f ms)\n", "history sum, 1 M entries",
                frame->m_history.size(), "-", "-", sumMs / 1000, "-", "-", PeakMegabytes(),
                sumMs < 5 ? "met" : "NOT MET", sumMs);

    start = Clock::now();
    frame->m_origText->SelectAll();
    Settle(frame);
    const double selectAll = Seconds(start);
    start = Clock::now();
    wxIdleEvent idle;
    frame->ProcessWindowEvent(idle);
    Settle(frame);
    const double idlePass = Seconds(start);
    const bool mirrored = frame->m_transText->GetSelectionRange() == wxRichTextRange(0, static_cast<long>(sum));
    std::printf("%-40s %10zu %9.3f %9s %9.3f %10s %9s %8.0f  idle pass %.1f ms%s\n", "select all + idle pass, 1 M",
                size, selectAll, "-", selectAll + idlePass, "-", "-", PeakMegabytes(), idlePass * 1000,
                mirrored ? "" : " (the mirror did not select the whole right pane!)");
    frame->m_origText->SelectNone();
    frame->m_transText->SelectNone();
    Settle(frame);

    const wxString saved = wxFileName(folder, wxS("translation.txt")).GetFullPath();
    const size_t chars = frame->m_transText->GetLastPosition();
    start = Clock::now();
    SendFileCommand(frame, ID_SAVE_TRANSLATION, saved);
    Settle(frame);
    const double save = Seconds(start);
    const bool whole = wxFileName::GetSize(saved) == wxULongLong(chars + kSavedLineEnd);
    std::printf("%-40s %10zu %9.3f %9s %9.3f %10.3f %9s %8.0f  %s\n", "save the translation", chars, save, "-", save,
                save / static_cast<double>(chars) * 1e6, "-", PeakMegabytes(),
                whole ? "" : "(the file is not the pane's text!)");

    // Idle with the big pane shown and focused, so that its caret blinks. Right after the scroll,
    // GTK's scroll bar shows and fades out over about two seconds, repainting the pane's edge at
    // every frame of the animation; that is measured apart, and idling measured after it.
    frame->m_transText->SetFocus();
    frame->m_transText->ShowPosition(frame->m_transText->GetLastPosition());
    Settle(frame);
    const auto fading = IdleFor(3000);
    std::printf("%-40s %10zu %9s %9s %9.3f %10s %9s %8.0f  scroll bar fading: %.2f%% of a core\n",
                "idle 3 s right after scrolling", chars, "-", "-", fading.first, "-", "-", PeakMegabytes(),
                fading.second);
    const auto still = IdleFor(5000);
    std::printf("%-40s %10zu %9s %9s %9.3f %10s %9s %8.0f  <1%% of a core: %s (%.2f%%)\n", "idle 5 s, 4 M chars shown",
                chars, "-", "-", still.first, "-", "-", PeakMegabytes(), still.second < 1 ? "met" : "NOT MET",
                still.second);
}

// The whole cycle a user's key or wheel notch starts: the input goes to the X server (or the
// system) as real input with the pointer over a pane, and is timed until every event it causes is
// handled, both panes are painted and the program is idle again.

// Script-like text as the outside measurement makes it: words from a short list, about half of them
// Russian, a space after most, ", " after some, CR LF after about one word in ten (or none).
std::string MakeScript(size_t size, bool lineBreaks)
{
    static const char* const words[] = {
        "the", "quick", "brown", "player", "enters", "dungeon", "sword", "castle", "dragon",
        "\xEF\xF0\xE8\xE2\xE5\xF2", "\xE3\xE5\xF0\xEE\xE9", "\xEC\xE5\xF7", "\xE7\xE0\xEC\xEE\xEA",
        "\xE4\xF0\xE0\xEA\xEE\xED", "\xF1\xEE\xEA\xF0\xEE\xE2\xE8\xF9\xE5", "\xE4\xE2\xE5\xF0\xFC",
        "\xEA\xEB\xFE\xF7", "\xE2\xEE\xE9\xF2\xE8"};
    // The same seed gives the same text everywhere: mt19937's sequence is fixed by the standard,
    // the distributions' are not, so the numbers are scaled here.
    std::mt19937 random(12345);
    auto uniform = [&random] { return random() / 4294967296.0; };
    std::string text;
    text.reserve(size + 32);
    while (text.size() < size)
    {
        text += words[static_cast<size_t>(uniform() * std::size(words))];
        const double r = uniform();
        if (lineBreaks && r < 0.1)
            text += "\r\n";
        else if (r < 0.9)
            text += ' ';
        else
            text += ", ";
    }
    text.resize(size);
    return text;
}

wxString WriteScript(const wxString& folder, size_t size, bool lineBreaks)
{
    const wxString path =
        wxFileName(folder, wxString::Format(wxS("script-%zu-%d.txt"), size, lineBreaks ? 1 : 0)).GetFullPath();
    WriteBytes(path, MakeScript(size, lineBreaks));
    return path;
}

// Sees every event the program handles: tells when the input sent has arrived and whether the
// program did anything since it was last asked. Idle and UI-update events come with every pass of
// the loop and are not work the input caused.
class Watch : public wxEventFilter
{
public:
    wxEventType m_awaited = wxEVT_NULL;
    bool m_arrived = false;
    bool m_busy = false;

    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_IDLE || type == wxEVT_UPDATE_UI)
            return Event_Skip;
        m_busy = true;
        if (type == m_awaited)
            m_arrived = true;
        return Event_Skip;
    }
};

Watch g_watch;

// Nothing handled or painted for this long is the program idle: the X server hands on an input in
// well under a millisecond, and a repaint asked for is done at the next frame, 17 ms away at most.
constexpr int kQuietMs = 30;

// Handles one batch: every queued event, the panes' pending paints and, where the loop would run
// it, the idle pass. Says whether anything was there to do.
bool HandleBatch(QuarnelFrame* frame, wxEventLoopBase* loop)
{
    g_watch.m_busy = false;
    bool did = false;
    while (loop->Pending())
    {
        loop->Dispatch();
        did = true;
    }
    wxTheApp->ProcessPendingEvents();
    frame->m_origText->Update();
    frame->m_transText->Update();
    did = did || g_watch.m_busy;
#ifndef __WXGTK__
    // wxGTK runs the idle pass as a source of its own after every event, which Dispatch handles.
    if (did)
        wxTheApp->ProcessIdle();
#endif
    return did;
}

struct CycleTime
{
    double wallMs;
    bool settled;
};

// Runs the program after input sent at `start` until the input has arrived and then nothing has
// happened for kQuietMs. The wall time ends where the last thing done ended, without the quiet wait.
CycleTime RunUntilIdle(QuarnelFrame* frame, Clock::time_point start, wxEventType awaited)
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    Clock::time_point last = start;
    for (;;)
    {
        if (Seconds(start) > 10)
            return CycleTime{Seconds(start) * 1000, false};
        if (HandleBatch(frame, loop))
        {
            last = Clock::now();
            continue;
        }
        // Blocks until something comes or the quiet time has passed (-1); the wait costs no
        // processor time. wxGTK answers 0 for something handled when the loop is not run by Run().
        const bool arrived = g_watch.m_arrived || awaited == wxEVT_NULL;
        if (loop->DispatchTimeout(arrived ? kQuietMs : 100) != -1 || g_watch.m_busy)
        {
            if (g_watch.m_arrived || awaited == wxEVT_NULL)
                last = Clock::now();
            continue;
        }
        if (arrived)
            break;
    }
    return CycleTime{std::chrono::duration<double>(last - start).count() * 1000, true};
}

// Lets the program run as it would while the user waits, until `until` after `start`.
void RunFor(QuarnelFrame* frame, Clock::time_point start, double until)
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    for (double left = until - Seconds(start); left > 0; left = until - Seconds(start))
    {
        if (!HandleBatch(frame, loop))
            loop->DispatchTimeout(static_cast<unsigned long>(left * 1000) + 1);
    }
}

// Real input: what the keyboard and the wheel send, with the pointer where a user's would be.
class Input
{
public:
    Input()
    {
#ifdef __WXGTK__
        m_display = XOpenDisplay(nullptr);
#endif
    }
    ~Input()
    {
#ifdef __WXGTK__
        if (m_display)
            XCloseDisplay(m_display);
#endif
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // The simulator gives the window the keyboard focus when it is made, as a window manager
    // would when the user clicks the window; each new window needs a new one.
    void Focus() { m_simulator.reset(new wxUIActionSimulator); }

    void PointAt(wxWindow* window) { m_simulator->MouseMove(MiddleOf(window)); }

    // A letter (lower-case Latin) or WXK_BACK, pressed and released.
    void Key(int key)
    {
#ifdef __WXGTK__
        // XTest as xdotool uses it; the simulator's own key adds a 20 ms sleep to every key.
        const KeyCode code = XKeysymToKeycode(m_display, key == WXK_BACK ? XK_BackSpace : static_cast<KeySym>(key));
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XFlush(m_display);
#else
        // On Windows the simulator sends the key through SendInput, as the keyboard driver does.
        m_simulator->Char(key);
#endif
    }

    // One notch down of the wheel over `pane`, where the pointer is.
    void Wheel(wxWindow* pane)
    {
#ifdef __WXGTK__
        (void)pane;
        // X reports a wheel notch as a click of button 5 (4 up).
        XTestFakeButtonEvent(m_display, 5, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 5, False, CurrentTime);
        XFlush(m_display);
#elif defined(__WXMSW__)
        (void)pane;
        // The simulator has no wheel; SendInput is what it uses for its keys and moves, and what a
        // mouse driver's notch goes through.
        INPUT notch{};
        notch.type = INPUT_MOUSE;
        notch.mi.dwFlags = MOUSEEVENTF_WHEEL;
        notch.mi.mouseData = static_cast<DWORD>(-WHEEL_DELTA);
        SendInput(1, &notch, sizeof(notch));
#else
        // The simulator has no wheel; the event the system's notch makes goes to the pane directly.
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.SetEventObject(pane);
        event.SetId(pane->GetId());
        const wxPoint at = pane->ScreenToClient(wxGetMousePosition());
        event.m_x = at.x;
        event.m_y = at.y;
        event.m_wheelRotation = -120;
        event.m_wheelDelta = 120;
        event.m_linesPerAction = 3;
        event.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
        pane->GetEventHandler()->ProcessEvent(event);
#endif
    }

    static wxString WheelKind()
    {
#ifdef __WXGTK__
        return wxS("X button 5 through XTest");
#elif defined(__WXMSW__)
        return wxS("WHEEL_DELTA down through SendInput");
#else
        return wxS("wxEVT_MOUSEWHEEL sent to the pane, not real input");
#endif
    }

private:
#ifdef __WXGTK__
    Display* m_display = nullptr;
#endif
    std::unique_ptr<wxUIActionSimulator> m_simulator;
};

// The figures of one series of inputs: the median of the cycles' wall times and the processor time
// per input over the whole series, the pauses between inputs included.
struct Series
{
    double wallMedian;
    double cpuPerInput;
    int unsettled;
};

// Inputs 250 ms apart, as the outside measurement sends them.
constexpr double kInputSpacing = 0.25;

template <typename Send>
Series TimeSeries(QuarnelFrame* frame, int count, wxEventType awaited, Send send)
{
    std::vector<double> walls;
    int unsettled = 0;
    const double cpuBefore = CpuSeconds();
    for (int i = 0; i < count; ++i)
    {
        g_watch.m_awaited = awaited;
        g_watch.m_arrived = false;
        const Clock::time_point start = Clock::now();
        send(i);
        const CycleTime cycle = RunUntilIdle(frame, start, awaited);
        walls.push_back(cycle.wallMs);
        unsettled += cycle.settled ? 0 : 1;
        RunFor(frame, start, kInputSpacing);
    }
    const double cpu = (CpuSeconds() - cpuBefore) * 1000 / count;
    g_watch.m_awaited = wxEVT_NULL;
    std::sort(walls.begin(), walls.end());
    const double median = count % 2 ? walls[count / 2] : (walls[count / 2 - 1] + walls[count / 2]) / 2;
    return Series{median, cpu, unsettled};
}

constexpr int kCycleKeys = 20;
constexpr int kCycleNotches = 10;

// What the outside measurement types: a, b, c... t.
Series TimeKeys(QuarnelFrame* frame, Input& input, bool backspace)
{
    input.PointAt(frame->m_origText);
    // The pointer's arrival and whatever it starts settle first, as they do before a user types.
    RunFor(frame, Clock::now(), 0.5);
    return TimeSeries(frame, kCycleKeys, wxEVT_KEY_UP,
                      [&](int i) { input.Key(backspace ? WXK_BACK : 'a' + i % 20); });
}

struct KeyBaseline
{
    double type = 0, back = 0;
};

void PrintKeyLine(const wxString& name, size_t chars, const Series& s, double baseline, bool isBaseline)
{
    wxString target;
    if (isBaseline)
        target = wxString::Format(wxS("baseline (median wall %.1f ms, CPU %.1f ms per key)"), s.wallMedian,
                                  s.cpuPerInput);
    else
        target = wxString::Format(wxS("CPU within 5 ms of the empty window's %.1f ms: %s (median wall %.1f ms, "
                                      "CPU %.1f ms per key)"),
                                  baseline, s.cpuPerInput <= baseline + 5 ? wxS("met") : wxS("NOT MET"),
                                  s.wallMedian, s.cpuPerInput);
    if (s.unsettled)
        target += wxString::Format(wxS(" (%d keys not idle within 10 s)"), s.unsettled);
    std::printf("%-40s %10zu %9s %9s %9.4f %10s %9s %8.0f  %s\n", name.utf8_string().c_str(), chars, "-", "-",
                s.wallMedian / 1000, "-", "-", PeakMegabytes(), target.utf8_string().c_str());
}

KeyBaseline MeasureCycleEmpty(Input& input)
{
    QuarnelFrame* frame = NewFrame();
    frame->m_origText->SetFocus();
    input.Focus();
    KeyBaseline baseline;
    const Series type = TimeKeys(frame, input, false);
    const bool typed = frame->m_history.size() == kCycleKeys;
    const Series back = TimeKeys(frame, input, true);
    PrintKeyLine(wxS("cycle type, empty window"), 0, type, 0, true);
    PrintKeyLine(wxS("cycle Backspace, empty window"), 0, back, 0, true);
    if (!typed || !frame->m_history.empty())
        std::printf("  (the keys did not arrive: %zu characters left after typing and Backspace)\n",
                    frame->m_history.size());
    return KeyBaseline{type.cpuPerInput, back.cpuPerInput};
}

// Pixels the pane's view starts below its top.
int ViewTop(wxRichTextCtrl* pane)
{
    int unitX = 0, unitY = 0;
    pane->GetScrollPixelsPerUnit(&unitX, &unitY);
    return pane->GetViewStart().y * unitY;
}

void MeasureCycleText(Input& input, const KeyBaseline& baseline, const wxString& folder, const wxString& table,
                      size_t size, bool lineBreaks, bool tableMode)
{
    const wxString source = WriteScript(folder, size, lineBreaks);
    const size_t entries = EntriesOf(MakeScript(size, lineBreaks));
    QuarnelFrame* frame = NewFrame();
    if (tableMode)
        SendFileCommand(frame, ID_LOAD_TABLE, table);
    SendFileCommand(frame, ID_LOAD_SOURCE, source);
    Settle(frame);
    // Without line breaks the mode is not named, which keeps the case names within the column.
    const wxString kind = wxString::Format(
        wxS("%s %s"),
        size >= 1024 * 1024 ? wxString::Format(wxS("%zu MiB"), size / (1024 * 1024))
                            : wxString::Format(wxS("%zu KB"), size / 1000),
        !lineBreaks ? wxS("no breaks") : tableMode ? wxS("table") : wxS("hex"));
    if (frame->m_history.size() != entries)
        std::printf("  (%s: the history does not match the file)\n", kind.utf8_string().c_str());

    frame->m_origText->SetFocus();
    input.Focus();
    // The load leaves the text at its end, where the keys go; both panes show it.
    wxRichTextCtrl* const panes[] = {frame->m_origText, frame->m_transText};
    for (wxRichTextCtrl* pane : panes)
    {
        pane->SetInsertionPointEnd();
        pane->ShowPosition(pane->GetLastPosition());
    }
    Settle(frame);
    const Series typeEnd = TimeKeys(frame, input, false);
    PrintKeyLine(wxS("cycle type end, ") + kind, size, typeEnd, baseline.type, false);
    const Series backEnd = TimeKeys(frame, input, true);
    PrintKeyLine(wxS("cycle Backspace end, ") + kind, size, backEnd, baseline.back, false);

    // A click in the middle of the left pane puts its insertion point there; the right pane's goes
    // where the program's own Backspace leaves it, at the start of the character's chunk, so that
    // what is typed lands beside its character's translation.
    const long middle = frame->m_origText->GetLastPosition() / 2;
    const long middleRight = static_cast<long>(ChunkOffset(frame->m_history, static_cast<size_t>(middle)));
    frame->m_origText->SetInsertionPoint(middle);
    frame->m_transText->SetInsertionPoint(middleRight);
    frame->m_origText->ShowPosition(middle);
    frame->m_transText->ShowPosition(middleRight);
    Settle(frame);
    const Series typeMiddle = TimeKeys(frame, input, false);
    PrintKeyLine(wxS("cycle type middle, ") + kind, size, typeMiddle, baseline.type, false);
    const Series backMiddle = TimeKeys(frame, input, true);
    PrintKeyLine(wxS("cycle Backspace middle, ") + kind, size, backMiddle, baseline.back, false);
    if (frame->m_history.size() != entries)
        std::printf("  (%s: %zu characters after typing and Backspace, not %zu)\n", kind.utf8_string().c_str(),
                    frame->m_history.size(), entries);

    // The wheel, from where the middle edits left each pane's view.
    for (wxRichTextCtrl* pane : panes)
    {
        const bool left = pane == frame->m_origText;
        input.PointAt(pane);
        RunFor(frame, Clock::now(), 0.5);
        const int topBefore = ViewTop(pane);
        const Series wheel =
            TimeSeries(frame, kCycleNotches, wxEVT_MOUSEWHEEL, [&](int) { input.Wheel(pane); });
        const double pixels = (ViewTop(pane) - topBefore) / static_cast<double>(kCycleNotches);
        const double lines = pixels / pane->GetCharHeight();
        const bool met = wheel.wallMedian < 10 && wheel.cpuPerInput < 10 && lines >= 2.5 && lines <= 3.5;
        wxString target = wxString::Format(
            wxS("<10 ms and ~3 lines: %s (median wall %.1f ms, CPU %.1f ms per notch, %.0f px = %.1f lines "
                "of %d px per notch; %s)"),
            met ? wxS("met") : wxS("NOT MET"), wheel.wallMedian, wheel.cpuPerInput, pixels, lines,
            pane->GetCharHeight(), Input::WheelKind());
        if (wheel.unsettled)
            target += wxString::Format(wxS(" (%d notches not idle within 10 s)"), wheel.unsettled);
        const wxString name = wxString::Format(wxS("cycle wheel %s, "), left ? wxS("left") : wxS("right")) + kind;
        std::printf("%-40s %10zu %9s %9s %9.4f %10s %9s %8.0f  %s\n", name.utf8_string().c_str(), size, "-", "-",
                    wheel.wallMedian / 1000, "-", "-", PeakMegabytes(), target.utf8_string().c_str());
    }
}

// A burst as an auto-typer, a text expander or a key held at a high repeat rate sends it: letters
// 1 ms apart, sent from outside the program's thread (a process of its own on Linux, whose X
// connection is its own; a thread on Windows, where SendInput is the keyboard driver's way in) while
// the program runs as it always does. Every key must convert, in order.
constexpr int kBurstKeys = 2000;

std::string BurstText()
{
    std::string text;
    for (int i = 0; i < kBurstKeys; ++i)
        text += static_cast<char>('a' + i % 26);
    return text;
}


void MeasureBurst(Input& input, const wxString& folder, size_t size)
{
    QuarnelFrame* frame = NewFrame();
    if (size)
        SendFileCommand(frame, ID_LOAD_SOURCE, WriteScript(folder, size, true));
    Settle(frame);
    const size_t before = frame->m_history.size();
    const wxString leftBefore = frame->m_origText->GetValue();
    frame->m_origText->SetFocus();
    frame->m_origText->SetInsertionPointEnd();
    frame->m_transText->SetInsertionPointEnd();
    input.Focus();
    input.PointAt(frame->m_origText);
    RunFor(frame, Clock::now(), 0.5);

    const Clock::time_point start = Clock::now();
    const double cpuBefore = CpuSeconds();
    {
        KeyBurst sender(BurstText());
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        while (!sender.Done() && Seconds(start) < 60)
        {
            if (!HandleBatch(frame, loop))
                loop->DispatchTimeout(1);
        }
    }
    // What the system still holds for the program arrives and is handled.
    RunUntilIdle(frame, Clock::now(), wxEVT_NULL);
    RunFor(frame, Clock::now(), 0.5);
    RunUntilIdle(frame, Clock::now(), wxEVT_NULL);
    const double wall = Seconds(start);
    const double cpu = CpuSeconds() - cpuBefore;

    const size_t converted = frame->m_history.size() - before;
    const wxString left = frame->m_origText->GetValue();
    const bool inOrder = left.length() == leftBefore.length() + converted
                         && left.Mid(leftBefore.length()) == wxString::FromAscii(BurstText().substr(0, converted).c_str());
    const bool met = converted == static_cast<size_t>(kBurstKeys) && inOrder;
    const wxString name = size ? wxString::Format(wxS("burst %d keys 1 ms apart, 1 MiB"), kBurstKeys)
                               : wxString::Format(wxS("burst %d keys 1 ms apart, empty"), kBurstKeys);
    const wxString target = wxString::Format(
        wxS("all %d converted in order: %s (%zu converted%s; %.1f s until idle, CPU %.2f ms per key)"), kBurstKeys,
        met ? wxS("met") : wxS("NOT MET"), converted, inOrder ? wxS(", in order") : wxS(", NOT in order"), wall,
        cpu * 1000 / kBurstKeys);
    std::printf("%-40s %10zu %9s %9s %9.3f %10s %9s %8.0f  %s\n", name.utf8_string().c_str(), size, "-", "-", wall,
                "-", "-", PeakMegabytes(), target.utf8_string().c_str());
}

void MeasureBursts(const wxString& folder)
{
    wxEvtHandler::AddFilter(&g_watch);
    Input input;
    MeasureBurst(input, folder, 0);
    MeasureBurst(input, folder, 1024 * 1024);
    wxEvtHandler::RemoveFilter(&g_watch);
}

void MeasureCycle(const wxString& folder, const wxString& table)
{
    wxEvtHandler::AddFilter(&g_watch);
    Input input;
    const KeyBaseline baseline = MeasureCycleEmpty(input);
    MeasureCycleText(input, baseline, folder, table, 300000, true, false);
    MeasureCycleText(input, baseline, folder, table, 1024 * 1024, true, false);
    MeasureCycleText(input, baseline, folder, table, 300000, true, true);
    MeasureCycleText(input, baseline, folder, table, 1024 * 1024, false, false);
    wxEvtHandler::RemoveFilter(&g_watch);
}
}

int main(int argc, char** argv)
{
    // Arguments: the names of the parts to run (reference, load, big, paste, typing, million, selection,
    // cycle, burst, and ten and budget, which only run when named); all but those two by default. Without
    // the reference there are no ratios. They are the benchmark's own: wx sees none.
    std::vector<std::string> parts(argv + 1, argv + argc);
    // The heap the program itself runs with.
    StartAgainWithHeapOnLargePages();
    // Each line as soon as it is measured, also into a file or a pipe. Windows' C library has no line
    // buffering (it buffers fully instead), so there every printf goes out at once.
#ifdef _WIN32
    std::setvbuf(stdout, nullptr, _IONBF, 0);
#else
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
#endif
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv))
    {
        std::fprintf(stderr, "cannot start wx (is there an X display?)\n");
        return 2;
    }
    wxTheApp->SetExitOnFrameDelete(false);
    if (!wxTheApp->CallOnInit())
        return 2;
    g_answer.Register();

    const wxString folder = wxFileName::CreateTempFileName(wxS("tabloom-bench"));
    wxRemoveFile(folder);
    wxMkdir(folder);
    auto wanted = [&](const char* part) {
        return parts.empty() || std::find(parts.begin(), parts.end(), part) != parts.end();
    };
    const wxString table = wxS(TABLOOM_SAMPLE_TABLE);

    {
        wxEventLoop loop;
        wxEventLoopActivator activate(&loop);
        PrintHeader();
        Reference reference;
        reference.perChar = 1;
        if (wanted("reference"))
            reference = MeasureReference(folder);
        if (wanted("load"))
            for (bool tableMode : {false, true})
                for (bool lineBreaks : {true, false})
                    for (size_t size : {size_t(5000), size_t(50000), size_t(500000), size_t(1024 * 1024)})
                        MeasureLoad(reference, folder, table, size, lineBreaks, tableMode);
        if (!wanted("load") && wanted("big"))
            MeasureLoad(reference, folder, table, 1024 * 1024, true, false);
        if (wanted("paste"))
            MeasurePaste(reference, 100000);
        if (wanted("typing"))
        {
            MeasureTyping(folder, false);
            MeasureTyping(folder, true);
        }
        if (wanted("million"))
            MeasureMillion(folder);
        if (wanted("selection"))
            for (size_t size : {size_t(1024 * 1024), size_t(10 * 1024 * 1024)})
                MeasureStandingSelection(folder, size);
        if (wanted("cycle"))
            MeasureCycle(folder, table);
        if (wanted("burst"))
            MeasureBursts(folder);
        // Not in a run of every part: it takes minutes.
        if (std::find(parts.begin(), parts.end(), "ten") != parts.end())
            MeasureTen(reference, folder, table);
        // Not in a run of every part either: ten mebibytes, and the peak has to be its own.
        if (std::find(parts.begin(), parts.end(), "budget") != parts.end())
            MeasureBudget(folder);
        std::fflush(stdout);
    }

    g_answer.Unregister();
    CloseFrame(TheApp().m_frame);
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
