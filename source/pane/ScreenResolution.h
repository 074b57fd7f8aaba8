// The screen resolution as the system last told it, asked again at most once a second.
#pragma once

#include <wx/gdicmn.h>
#include <wx/longlong.h>
#include <wx/time.h>

// The control asks for the resolution several times on every layout and every repaint, and wxGTK asks
// the X server each time, a round trip each; a window moved to a screen of another resolution has the
// new one within a second.
class ScreenResolution
{
public:
    // The resolution kept, or the one `ask` gives where none is kept or it was asked more than a
    // second ago.
    template <typename Ask>
    wxSize Get(const Ask& ask)
    {
        const wxLongLong now = wxGetLocalTimeMillis();
        if (m_resolution == wxSize() || now - m_askedAt > 1000 || now < m_askedAt)
        {
            m_resolution = ask();
            m_askedAt = now;
        }
        return m_resolution;
    }

private:
    wxSize m_resolution;
    wxLongLong m_askedAt;
};
