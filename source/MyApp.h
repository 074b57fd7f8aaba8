// The application object: start-up and the application-wide filter that translates typed characters.
#pragma once

#include <wx/app.h>

class QuarnelFrame;

class MyApp : public wxApp
{
public:
    MyApp() : m_frame(nullptr) {}
    ~MyApp() override {}

    bool OnInit() override;
    int FilterEvent(wxEvent& event) override;

    QuarnelFrame* m_frame;
};

