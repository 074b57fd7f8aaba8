// Letters sent as real key presses, one every millisecond, from outside the window's thread, as an
// auto-typer, a text expander or a key held at a high repeat rate sends them: on X by a process with
// an X connection of its own, through XTest; on Windows by a thread, through SendInput, the keyboard
// driver's way in. The window's own loop is left to the caller, which runs it as it always runs.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#ifdef __WXGTK__
#include <sys/types.h>
#endif

class KeyBurst
{
public:
    // Starts sending: the letters a to z only, which every keyboard layout has keys for.
    explicit KeyBurst(const std::string& letters);
    ~KeyBurst();
    KeyBurst(const KeyBurst&) = delete;
    KeyBurst& operator=(const KeyBurst&) = delete;

    // Whether the last key has been sent.
    bool Done();
    // Waits until it has.
    void Wait();

private:
#ifdef __WXGTK__
    pid_t m_child = -1;
#else
    std::thread m_thread;
    std::atomic<bool> m_done{false};
#endif
};
