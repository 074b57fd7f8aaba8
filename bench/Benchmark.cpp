// The large-text benchmark: drives the real main window through loads, paste, typing, mirroring,
// saving and idling, and prints one line of figures per case, with the per-character reference measured
// in the same run. Run it with `bash scripts/bench.sh` (it needs an X display; the script uses Xvfb);
// naming parts on the command line runs only those (see main).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "MyApp.h"
#include "NarrowText.h"
#include "ProgramBody.h"
#include "Translation.h"

wxIMPLEMENT_APP_NO_MAIN(MyApp);

namespace
{
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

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
        files->SetPath(m_path);
        // GTK's chooser takes the path asynchronously.
        const Clock::time_point start = Clock::now();
        while (files->GetPath() != m_path && Seconds(start) < 3)
        {
            wxYield();
            wxMilliSleep(2);
        }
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

QuarnelFrame* NewFrame()
{
    MyApp& app = wxGetApp();
    if (app.m_frame)
        app.m_frame->Destroy();
    wxYield();
    app.m_frame = new QuarnelFrame(wxS("Tabloom"), wxDefaultPosition, wxSize(800, 500),
                                   wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
    app.m_frame->Show(true);
    app.m_frame->Raise();
    for (int i = 0; i < 20; ++i)
    {
        wxYield();
        wxMilliSleep(5);
    }
    return app.m_frame;
}

void SendMenu(QuarnelFrame* frame, int id, const wxString& path = wxString())
{
    g_answer.m_path = path;
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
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

wxString WriteSource(const wxString& folder, size_t size, bool lineBreaks)
{
    const wxString path = wxFileName(folder, wxString::Format(wxS("source-%zu-%d.txt"), size, lineBreaks ? 1 : 0))
                              .GetFullPath();
    std::ofstream out(path.fn_str().data(), std::ios_base::binary);
    const std::string text = MakeSource(size, lineBreaks);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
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

void MeasureLoad(const Reference& reference, const wxString& folder, const wxString& table, size_t size,
                 bool lineBreaks, bool tableMode)
{
    const wxString source = WriteSource(folder, size, lineBreaks);
    QuarnelFrame* frame = NewFrame();
    if (tableMode)
        SendMenu(frame, ID_LOAD_TABLE, table);
    Settle(frame);

    const Clock::time_point start = Clock::now();
    SendMenu(frame, ID_LOAD_SOURCE, source);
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
    const bool ok = frame->m_history.size() == size;
    wxString name = wxString::Format(wxS("load %s %s %s"),
                                     size >= 1024 * 1024 ? wxString::Format(wxS("%zu MiB"), size / (1024 * 1024))
                                                         : wxString::Format(wxS("%zu KB"), size / 1000),
                                     lineBreaks ? wxS("lines") : wxS("no breaks"), tableMode ? wxS("table") : wxS("hex"));
    wxString target;
    if (size >= 1024 * 1024)
        target = wxString::Format(wxS("<3 s and >=500x: %s; peak <500 MB: %s"),
                                  total < 3 && ratio >= 500 ? wxS("met") : wxS("NOT MET"),
                                  PeakMegabytes() < 500 ? wxS("met") : wxS("NOT MET"));
    std::printf("%-40s %10zu %9.3f %9.3f %9.3f %10.2f %9.0f %8.0f  %s%s\n", name.utf8_string().c_str(), size, fill,
                scroll, total, perChar * 1e6, ratio, PeakMegabytes(), target.utf8_string().c_str(),
                ok ? "" : "  (history does not match the file!)");
}

void MeasurePaste(const Reference& reference)
{
    QuarnelFrame* frame = NewFrame();
    const size_t size = 100000;
    const std::string narrow = MakeSource(size, true);
    wxString text;
    for (char byte : narrow)
        text += byte == '\r' ? wxString() : WidenByte(byte);
    while (text.length() < size)
        text += wxS("x");
    {
        wxClipboardLocker clipboard;
        wxTheClipboard->SetData(new wxTextDataObject(text));
    }
    const Clock::time_point start = Clock::now();
    SendMenu(frame, ID_PASTE);
    Settle(frame);
    const double total = Seconds(start);
    const double perChar = total / static_cast<double>(size);
    std::printf("%-40s %10zu %9.3f %9s %9.3f %10.2f %9.0f %8.0f  %s\n", "paste 100,000 chars", size, total, "-", total,
                perChar * 1e6, reference.perChar / perChar, PeakMegabytes(),
                frame->m_history.size() == size ? "" : "(the paste did not arrive whole)");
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
    SendMenu(frame, ID_LOAD_SOURCE, WriteSource(folder, entries, lineBreaks));
    Settle(frame);
    frame->m_origText->SetFocus();
    // Typed keys count only while the pointer rests on the left pane.
    wxUIActionSimulator pointer;
    const wxRect rect = frame->m_origText->GetScreenRect();
    pointer.MouseMove(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    for (int i = 0; i < 20; ++i)
    {
        wxYield();
        wxMilliSleep(5);
    }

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

// 1 M entries, select all in the left pane and one idle pass, then saving the 4 M characters this
// gives the right pane, then five seconds of idling with them shown.
void MeasureMillion(const wxString& folder)
{
    const size_t size = 1000000;
    QuarnelFrame* frame = NewFrame();
    SendMenu(frame, ID_LOAD_SOURCE, WriteSource(folder, size, false));
    Settle(frame);

    Clock::time_point start = Clock::now();
    const size_t sum = ChunkOffset(frame->m_history, frame->m_history.size());
    const double sumMs = Seconds(start) * 1000;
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
    SendMenu(frame, ID_SAVE_TRANSLATION, saved);
    Settle(frame);
    const double save = Seconds(start);
    std::printf("%-40s %10zu %9.3f %9s %9.3f %10.3f %9s %8.0f  %s\n", "save the translation", chars, save, "-", save,
                save / static_cast<double>(chars) * 1e6, "-", PeakMegabytes(),
                wxFileName::GetSize(saved) == wxULongLong(chars + 1) ? "" : "(the file is not the pane's text!)");

    // Idle with the big pane shown and focused, so that its caret blinks. Right after the scroll,
    // GTK's scroll bar shows and fades out over about two seconds, repainting the pane's edge at
    // every frame of the animation; that is measured apart, and idling measured after it.
    frame->m_transText->SetFocus();
    frame->m_transText->ShowPosition(frame->m_transText->GetLastPosition());
    Settle(frame);
    auto idleFor = [&](int milliseconds) {
        wxEventLoop loop;
        wxTimer stop;
        stop.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
        const double cpuBefore = CpuSeconds();
        const Clock::time_point began = Clock::now();
        stop.StartOnce(milliseconds);
        loop.Run();
        const double wall = Seconds(began);
        return std::make_pair(wall, (CpuSeconds() - cpuBefore) / wall * 100);
    };
    const auto fading = idleFor(3000);
    std::printf("%-40s %10zu %9s %9s %9.3f %10s %9s %8.0f  scroll bar fading: %.2f%% of a core\n",
                "idle 3 s right after scrolling", chars, "-", "-", fading.first, "-", "-", PeakMegabytes(),
                fading.second);
    const auto still = idleFor(5000);
    std::printf("%-40s %10zu %9s %9s %9.3f %10s %9s %8.0f  <1%% of a core: %s (%.2f%%)\n", "idle 5 s, 4 M chars shown",
                chars, "-", "-", still.first, "-", "-", PeakMegabytes(), still.second < 1 ? "met" : "NOT MET",
                still.second);
}
}

int main(int argc, char** argv)
{
    // Arguments: the names of the parts to run (reference, load, big, paste, typing, million); all by
    // default. Without the reference there are no ratios. They are the benchmark's own: wx sees none.
    std::vector<std::string> parts(argv + 1, argv + argc);
    // Each line as soon as it is measured, also into a file or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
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
            MeasurePaste(reference);
        if (wanted("typing"))
        {
            MeasureTyping(folder, false);
            MeasureTyping(folder, true);
        }
        if (wanted("million"))
            MeasureMillion(folder);
        std::fflush(stdout);
    }

    g_answer.Unregister();
    wxGetApp().m_frame->Destroy();
    wxYield();
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
