/*
 * Sends the letters at a steady pace while the caller's thread stays free to run its event loop.
 * The constructor starts a child process or a thread and returns at once; Done polls it, and Wait,
 * which the destructor also calls, blocks until it ends.
 */
#include "KeyBurst.h"

#include <chrono>

#ifdef __WXGTK__
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#elif defined(__WXMSW__)
#include <wx/msw/wrapwin.h>
#endif

namespace
{
template <typename Press>
void SendOneAMillisecond(const std::string& letters, Press press)
{
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < letters.size(); ++i)
    {
        // Windows' sleeps are as coarse as its timer, 15.6 ms unless asked otherwise.
        const auto due = start + std::chrono::milliseconds(i);
        // Due times count from the common start, so delays don't add up: if letter 2 goes out at 5
        // ms, letters 3 to 5 follow at once.
        while (std::chrono::steady_clock::now() < due)
            std::this_thread::yield();
        press(letters[i]);
    }
}
}

KeyBurst::KeyBurst(const std::string& letters)
{
#ifdef __WXGTK__
    m_child = fork();
    if (m_child == 0)
    {
        Display* display = XOpenDisplay(nullptr);
        if (display)
            SendOneAMillisecond(letters, [display](char letter) {
                const KeyCode code = XKeysymToKeycode(display, static_cast<KeySym>(letter));
                XTestFakeKeyEvent(display, code, True, CurrentTime);
                XTestFakeKeyEvent(display, code, False, CurrentTime);
                XFlush(display);
            });
        // _exit skips the exit handlers and stream buffers copied from the test process.
        _exit(display ? 0 : 1);
    }
#else
    m_thread = std::thread([this, letters] {
        SendOneAMillisecond(letters, [](char letter) {
            INPUT keys[2] = {};
            for (INPUT& key : keys)
            {
                key.type = INPUT_KEYBOARD;
                // Letter keys have their capital's code: 'c' gives 99 - 97 + 65 = 67, 'C'.
                key.ki.wVk = static_cast<WORD>(letter - 'a' + 'A');
            }
            keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
            SendInput(2, keys, sizeof(INPUT));
        });
        m_done = true;
    });
#endif
}

KeyBurst::~KeyBurst()
{
    Wait();
}

bool KeyBurst::Done()
{
#ifdef __WXGTK__
    // WNOHANG returns 0 while the child runs. Once reaped, its id is dropped so it isn't waited
    // for again.
    if (m_child > 0 && waitpid(m_child, nullptr, WNOHANG) == m_child)
        m_child = -1;
    return m_child <= 0;
#else
    return m_done;
#endif
}

void KeyBurst::Wait()
{
#ifdef __WXGTK__
    if (m_child > 0)
        waitpid(m_child, nullptr, 0);
    m_child = -1;
#else
    if (m_thread.joinable())
        m_thread.join();
#endif
}
