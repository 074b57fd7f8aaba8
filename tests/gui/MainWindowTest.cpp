// The main window as a user meets it: layout, texts, menus, accelerators and the event table.
#include "GuiTest.h"
#include "TestText.h"

#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "NarrowText.h"
#include "WindowMeasures.h"

using namespace WindowMeasures;

namespace
{
// Opens the frame's static event table to the test.
struct EventTableProbe : QuarnelFrame
{
    static const wxEventTable& Table() { return sm_eventTable; }
    static const wxEventTable* FrameTable() { return &wxFrame::sm_eventTable; }
};

// Every control of the strip shows its whole text: it is at least as large as it asks to be.
void ExpectWhole(wxWindow* control)
{
    SCOPED_TRACE(U8(control->GetLabel()));
    EXPECT_GE(control->GetSize().x, control->GetBestSize().x);
    EXPECT_GE(control->GetSize().y, control->GetBestSize().y);
}

// The scale the window is drawn at: the screen's resolution over 96 DPI on Windows, GTK's own
// scale (GDK_SCALE) on wxGTK, whose pixels stay device-independent.
double ScreenScale(const wxWindow* window)
{
#ifdef __WXMSW__
    return window->GetDPIScaleFactor();
#else
    return window->GetContentScaleFactor();
#endif
}

// The scale a test run is started at: 1 unless TABLOOM_TEST_SCALE names another.
double ExpectedScale()
{
    wxString text;
    double scale = 1;
    if (wxGetEnv(wxS("TABLOOM_TEST_SCALE"), &text))
    {
        EXPECT_TRUE(text.ToCDouble(&scale)) << U8(text);
    }
    return scale;
}
}

TEST_F(FrameTest, StartsEmptyWithDefaults)
{
    EXPECT_EQ(U8(m_frame->GetTitle()), "Tabloom");
    EXPECT_TRUE(m_frame->m_origText->IsEmpty());
    EXPECT_TRUE(m_frame->m_transText->IsEmpty());
    EXPECT_FALSE(m_frame->m_origText->IsEditable());
    EXPECT_FALSE(m_frame->m_transText->IsEditable());
    EXPECT_EQ(U8(m_frame->m_prefixText->GetValue()), "0x");
    EXPECT_EQ(U8(m_frame->GetPrefix()), "0x");
    EXPECT_FALSE(m_frame->m_inverseCheck->GetValue());
    EXPECT_FALSE(m_frame->m_tableLoaded);
    EXPECT_TRUE(m_frame->m_table.empty());
    EXPECT_TRUE(m_frame->m_history.empty());
    EXPECT_EQ(m_frame->m_separator, "=");
    EXPECT_EQ(m_frame->m_mirrorRange, wxRichTextRange(0, 0));
    EXPECT_EQ(m_frame->GetBackgroundColour(), wxColour(209, 209, 209));
    EXPECT_EQ(m_frame->m_origText->GetFont().GetPointSize(), 18);
    EXPECT_EQ(m_frame->m_transText->GetFont().GetFamily(), wxFONTFAMILY_ROMAN);
}

TEST_F(FrameTest, LayoutHoldsAtEverySize)
{
    const auto px = [this](int dip) { return m_frame->FromDIP(dip); };
    const int minWidth = std::max(px(kMinWidth), m_frame->GetMinSize().x);
    EXPECT_GE(m_frame->GetMinSize().x, px(kMinWidth));
    EXPECT_EQ(m_frame->GetMinSize().y, px(kMinHeight));

    const wxSize sizes[] = {m_frame->FromDIP(wxSize(300, 200)), wxSize(minWidth, px(kMinHeight)),
                            m_frame->FromDIP(wxSize(1200, 900))};
    for (const wxSize& size : sizes)
    {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        m_frame->SetSize(size);
        DrainEvents(100);
        EXPECT_GE(m_frame->GetSize().x, minWidth);
        EXPECT_GE(m_frame->GetSize().y, px(kMinHeight));

        const wxRect left = m_frame->m_origText->GetRect();
        const wxRect right = m_frame->m_transText->GetRect();
        EXPECT_LE(std::abs(left.width - right.width), 1);
        EXPECT_EQ(left.height, right.height);
        EXPECT_EQ(m_frame->m_optionsPanel->GetSize().y, px(kStripHeight));
        EXPECT_EQ(m_frame->m_optionsPanel->GetSize().x, m_frame->m_mainPanel->GetClientSize().x);
        // The panes fill everything above the strip but their borders.
        EXPECT_EQ(m_frame->m_panesPanel->GetSize().y + px(kStripHeight), m_frame->m_mainPanel->GetClientSize().y);
        EXPECT_EQ(left.height + 2 * px(kPaneBorder), m_frame->m_panesPanel->GetSize().y);

        for (wxButton* button : {m_frame->m_origFontButton, m_frame->m_transFontButton})
        {
            SCOPED_TRACE(U8(button->GetLabel()));
#ifdef __WXMSW__
            EXPECT_EQ(button->GetSize().x, px(kFontButtonWidth));
#else
            EXPECT_EQ(button->GetSize().x, std::max(px(kFontButtonWidth), button->GetBestSize().x));
#endif
        }
        for (wxWindow* control : {static_cast<wxWindow*>(m_frame->m_prefixLabel),
                                  static_cast<wxWindow*>(m_frame->m_inverseCheck),
                                  static_cast<wxWindow*>(m_frame->m_origFontButton),
                                  static_cast<wxWindow*>(m_frame->m_transFontButton),
                                  static_cast<wxWindow*>(m_frame->m_clearButton)})
            ExpectWhole(control);
        // The strip's last control lies inside the strip.
        const wxRect clear = m_frame->m_clearButton->GetRect();
        EXPECT_LE(clear.GetRight(), m_frame->m_optionsPanel->GetClientSize().x);
    }
}

// The prefix label's text ends inside the label, clear of the prefix field beside it: the label's
// last column is background, as drawn on the screen.
TEST_F(FrameTest, PrefixLabelShowsItsTextWhole)
{
    wxStaticText* label = m_frame->m_prefixLabel;
    // Centred on a small screen, the window may begin left of it.
    m_frame->Move(0, 0);
    label->Refresh();
    label->Update();
    DrainEvents(200);
    wxRect rect = label->GetScreenRect();
#ifdef __WXGTK__
    // GTK's screen coordinates are device-independent; the screen's pixels are that many times more.
    const double scale = label->GetContentScaleFactor();
    rect = wxRect(wxRound(rect.x * scale), wxRound(rect.y * scale), wxRound(rect.width * scale),
                  wxRound(rect.height * scale));
#endif
    const wxImage image = ScreenImage(rect);
    ASSERT_TRUE(image.IsOk()) << "the screen could not be read";
    int inkRight = -1;
    for (int x = 0; x < image.GetWidth(); ++x)
        for (int y = 0; y < image.GetHeight(); ++y)
            if (image.GetRed(x, y) < 128 && image.GetGreen(x, y) < 128 && image.GetBlue(x, y) < 128)
                inkRight = x;
    ASSERT_GE(inkRight, 0) << "no text drawn";
    EXPECT_LT(inkRight, rect.width - 1) << "the text runs to the label's edge, " << rect.width << " pixels wide";
}

// Every fixed measure is in device-independent pixels: at 150 % each is half as large again in the
// screen's pixels, at 200 % twice as large, so the window keeps its proportions, and the controls that
// size themselves by their texts (which grow with the screen's fonts) still show them whole. A measure
// given in plain pixels comes out too small here; one scaled twice (GTK scales by itself), too large.
// The test programs run once more at 144 and 192 DPI under Wine and with GDK_SCALE=2 on wxGTK, with
// TABLOOM_TEST_SCALE naming the scale, so this test meets a scale other than 1.
TEST_F(FrameTest, FixedMeasuresFollowTheScreenScale)
{
    const double scale = ExpectedScale();
    ASSERT_DOUBLE_EQ(ScreenScale(m_frame), scale) << "the run did not get the screen scale it was started for";
#ifdef __WXMSW__
    const double pixelsPerDip = scale;
#else
    const double pixelsPerDip = 1;
#endif
    // In the window's own pixels; rounded as wx rounds.
    const auto px = [pixelsPerDip](int dip) { return static_cast<int>(dip * pixelsPerDip + 0.5); };
    ASSERT_EQ(m_frame->FromDIP(kMinWidth), px(kMinWidth));

    m_frame->SetSize(wxSize(px(1000), px(640)));
    DrainEvents(100);

    EXPECT_GE(m_frame->GetMinSize().x, px(kMinWidth));
    EXPECT_EQ(m_frame->GetMinSize().y, px(kMinHeight));
    EXPECT_EQ(m_frame->m_optionsPanel->GetSize().y, px(kStripHeight));
    EXPECT_EQ(m_frame->m_optionsPanel->GetMinSize().y, px(kStripHeight));
    EXPECT_EQ(m_frame->m_optionsPanel->GetMaxSize().y, px(kStripHeight));
    EXPECT_EQ(m_frame->m_prefixText->GetSize().x, px(kPrefixWidth));
    for (wxButton* button : {m_frame->m_origFontButton, m_frame->m_transFontButton})
    {
        SCOPED_TRACE(U8(button->GetLabel()));
        EXPECT_EQ(button->GetSize().x, std::max(px(kFontButtonWidth), button->GetBestSize().x));
    }

    // The borders: the outer panel's, each pane's, and the gaps in the strip.
    EXPECT_EQ(m_frame->m_mainPanel->GetPosition(), wxPoint(px(kFrameBorder), px(kFrameBorder)));
    const wxRect left = m_frame->m_origText->GetRect();
    const wxRect right = m_frame->m_transText->GetRect();
    EXPECT_EQ(left.GetPosition(), wxPoint(px(kPaneBorder), px(kPaneBorder)));
    EXPECT_EQ(right.x - left.GetRight() - 1, 2 * px(kPaneBorder));
    EXPECT_EQ(m_frame->m_prefixLabel->GetPosition().x, px(kStripBorder));
    EXPECT_EQ(m_frame->m_prefixText->GetPosition().x, m_frame->m_prefixLabel->GetRect().GetRight() + 1);
    const wxRect check = m_frame->m_inverseCheck->GetRect();
    EXPECT_EQ(check.x - m_frame->m_prefixText->GetRect().GetRight() - 1, px(kStripBorder));
    EXPECT_EQ(m_frame->m_origFontButton->GetPosition().x - check.GetRight() - 1, 2 * px(kStripBorder));
    EXPECT_EQ(m_frame->m_clearButton->GetPosition().x - m_frame->m_transFontButton->GetRect().GetRight() - 1,
              2 * px(kStripBorder));

    // The prefix field is narrower than it would ask to be; its text fits all the same.
    EXPECT_LT(m_frame->m_prefixText->GetTextExtent(wxS("0x")).x, m_frame->m_prefixText->GetClientSize().x);
    for (wxWindow* control : {static_cast<wxWindow*>(m_frame->m_prefixLabel),
                              static_cast<wxWindow*>(m_frame->m_prefixText),
                              static_cast<wxWindow*>(m_frame->m_inverseCheck),
                              static_cast<wxWindow*>(m_frame->m_origFontButton),
                              static_cast<wxWindow*>(m_frame->m_transFontButton),
                              static_cast<wxWindow*>(m_frame->m_clearButton)})
    {
        if (control != m_frame->m_prefixText)
            ExpectWhole(control);
        // Every control stands inside the strip, whose height does not grow with the fonts.
        const wxRect rect = control->GetRect();
        EXPECT_GE(rect.y, 0);
        EXPECT_LE(rect.GetBottom(), m_frame->m_optionsPanel->GetClientSize().y);
        EXPECT_LE(rect.GetRight(), m_frame->m_optionsPanel->GetClientSize().x);
    }
}

TEST_F(FrameTest, ControlTextsAndTooltips)
{
    EXPECT_EQ(U8(m_frame->m_prefixLabel->GetLabel()), "Добавить текст впереди ");
    EXPECT_EQ(U8(m_frame->m_inverseCheck->GetLabel()), "Режим \"обратной\" таблицы ");
    EXPECT_EQ(U8(m_frame->m_origFontButton->GetLabel()), "Ориг. шрифт");
    EXPECT_EQ(U8(m_frame->m_transFontButton->GetLabel()), "Перевод. шрифт");
    EXPECT_EQ(U8(m_frame->m_clearButton->GetLabel()), "Очистить историю");
    EXPECT_TRUE(m_frame->m_inverseCheck->HasFlag(wxALIGN_RIGHT));

    const struct
    {
        wxWindow* control;
        const char* tip;
    } tips[] = {
        {m_frame->m_prefixText, "Здесь можно указать, какой текст будет добавляться перед выводимым."},
        {m_frame->m_inverseCheck,
         "Включение/выключение режима \"обратной\" таблицы, т.е. если нормальный вид таблицы:\n0xFF=x,\n"
         "то обратный вид:\nx=0xFF.\nВключать/выключать этот параметр нужно непосредственно перед загрузкой "
         "таблицы."},
        {m_frame->m_origFontButton, "Здесь можно установить шрифт оригинальной рабочей области."},
        {m_frame->m_transFontButton, "Здесь можно установить шрифт переводимой рабочей области."},
        {m_frame->m_clearButton, "Очистить весь текст в рабочей области."},
    };
    for (const auto& row : tips)
    {
        SCOPED_TRACE(row.tip);
        ASSERT_NE(row.control->GetToolTip(), nullptr);
        EXPECT_EQ(U8(row.control->GetToolTipText()), row.tip);
    }
    EXPECT_EQ(m_frame->m_prefixLabel->GetToolTip(), nullptr);

    EXPECT_EQ(m_frame->m_origFontButton->GetId(), ID_ORIG_FONT);
    EXPECT_EQ(m_frame->m_transFontButton->GetId(), ID_TRANS_FONT);
    EXPECT_EQ(m_frame->m_clearButton->GetId(), ID_CLEAR_HISTORY);
}

TEST_F(FrameTest, MenusInOrderWithAccelerators)
{
    wxMenuBar* bar = m_frame->GetMenuBar();
    ASSERT_EQ(bar, m_frame->m_menuBar);
    ASSERT_EQ(bar->GetMenuCount(), 3u);
    EXPECT_EQ(U8(bar->GetMenuLabel(0)), "Файл");
    EXPECT_EQ(U8(bar->GetMenuLabel(1)), "Правка");
    EXPECT_EQ(U8(bar->GetMenuLabel(2)), "Помощь");
    EXPECT_EQ(bar->GetMenu(0), m_frame->m_fileMenu);
    EXPECT_EQ(bar->GetMenu(1), m_frame->m_editMenu);
    EXPECT_EQ(bar->GetMenu(2), m_frame->m_helpMenu);

    struct Item
    {
        int id;  // wxID_SEPARATOR for a separator
        const char* text;
    };
    const std::vector<std::vector<Item>> menus = {
        {{ID_LOAD_TABLE, "Загрузить таблицу\tCtrl-T"},
         {wxID_SEPARATOR, ""},
         {ID_LOAD_SOURCE, "Загрузить исходный текст\tCtrl-O"},
         {wxID_SEPARATOR, ""},
         {ID_SAVE_TRANSLATION, "Сохранить трансляцию символов\tCtrl-S"},
         {wxID_SEPARATOR, ""},
         {ID_EXIT, "Выход\tAlt-F4"}},
        {{ID_PASTE, "Вставить\tAlt-V"}, {ID_SELECT_ALL, "Выделить всё\tCtrl-A"}},
        {{ID_HELP, "Как пользоваться программой?"}, {ID_ABOUT, "О программе..."}},
    };
    for (size_t m = 0; m < menus.size(); ++m)
    {
        const wxMenuItemList& items = bar->GetMenu(m)->GetMenuItems();
        ASSERT_EQ(items.size(), menus[m].size());
        size_t i = 0;
        for (const wxMenuItem* item : items)
        {
            const Item& want = menus[m][i++];
            SCOPED_TRACE(want.text);
            if (want.id == wxID_SEPARATOR)
            {
                EXPECT_TRUE(item->IsSeparator());
                continue;
            }
            EXPECT_EQ(item->GetId(), want.id);
            EXPECT_EQ(item->GetKind(), wxITEM_NORMAL);
            EXPECT_TRUE(item->GetHelp().empty());
            EXPECT_EQ(U8(item->GetItemLabel()), want.text);
        }
    }
}

// The static event table routes each command to exactly one handler and nothing else.
TEST_F(FrameTest, EventTableRoutesEachCommandToItsHandler)
{
    struct Route
    {
        wxEventType type;
        int id;
        wxObjectEventFunction handler;
    };
    const Route routes[] = {
        {wxEVT_IDLE, wxID_ANY, wxIdleEventHandler(QuarnelFrame::OnIdle)},
        {wxEVT_MENU, ID_LOAD_TABLE, wxCommandEventHandler(QuarnelFrame::OnLoadTable)},
        {wxEVT_MENU, ID_LOAD_SOURCE, wxCommandEventHandler(QuarnelFrame::OnLoadSource)},
        {wxEVT_MENU, ID_SAVE_TRANSLATION, wxCommandEventHandler(QuarnelFrame::OnSaveTranslation)},
        {wxEVT_BUTTON, ID_CLEAR_HISTORY, wxCommandEventHandler(QuarnelFrame::OnClearHistory)},
        {wxEVT_BUTTON, ID_ORIG_FONT, wxCommandEventHandler(QuarnelFrame::OnOrigFont)},
        {wxEVT_BUTTON, ID_TRANS_FONT, wxCommandEventHandler(QuarnelFrame::OnTransFont)},
        {wxEVT_MENU, ID_HELP, wxCommandEventHandler(QuarnelFrame::OnHelp)},
        {wxEVT_MENU, ID_ABOUT, wxCommandEventHandler(QuarnelFrame::OnAbout)},
        {wxEVT_MENU, ID_EXIT, wxCommandEventHandler(QuarnelFrame::OnExit)},
        {wxEVT_MENU, ID_PASTE, wxCommandEventHandler(QuarnelFrame::OnPaste)},
        {wxEVT_MENU, ID_SELECT_ALL, wxCommandEventHandler(QuarnelFrame::OnSelectAll)},
        {wxEVT_CLOSE_WINDOW, wxID_ANY, wxCloseEventHandler(QuarnelFrame::OnClose)},
    };
    const wxEventTable* table = &EventTableProbe::Table();
    EXPECT_EQ(table->baseTable, EventTableProbe::FrameTable());
    size_t count = 0;
    for (const wxEventTableEntry* entry = table->entries; entry->m_fn; ++entry, ++count)
    {
        ASSERT_LT(count, std::size(routes));
        const Route& want = routes[count];
        SCOPED_TRACE(testing::Message() << "entry " << count << " id " << want.id);
        EXPECT_EQ(entry->m_eventType, want.type);
        EXPECT_EQ(entry->m_id, want.id);
        EXPECT_EQ(entry->m_lastId, wxID_ANY);
        EXPECT_TRUE(entry->m_fn->GetEvtMethod() == want.handler);
    }
    EXPECT_EQ(count, std::size(routes));
    EXPECT_EQ(ID_LOAD_TABLE, 7486);
    EXPECT_EQ(ID_PASTE, 7496);

    // A command of the right kind with an id of none of ours reaches no handler of the frame.
    for (int id : {ID_LOAD_TABLE - 1, ID_PASTE + 1})
    {
        wxCommandEvent menu(wxEVT_MENU, id);
        EXPECT_FALSE(m_frame->ProcessWindowEvent(menu)) << id;
        wxCommandEvent button(wxEVT_BUTTON, id);
        EXPECT_FALSE(m_frame->ProcessWindowEvent(button)) << id;
    }
}

// The accelerators written into the item texts reach the frame as the menu commands.
TEST_F(FrameTest, AcceleratorsSendTheMenuCommands)
{
    std::vector<int> seen;
    auto record = [&seen](wxCommandEvent& event) { seen.push_back(event.GetId()); };
    for (int id : {ID_LOAD_TABLE, ID_LOAD_SOURCE, ID_SAVE_TRANSLATION, ID_PASTE, ID_SELECT_ALL, ID_EXIT})
        m_frame->Bind(wxEVT_MENU, record, id);

    // Without a window manager X sends keys to the window under the pointer.
    wxUIActionSimulator sim;
    sim.MouseMove(m_frame->m_prefixLabel->GetScreenRect().GetPosition() + wxPoint(3, 3));
    // Where the focus rests makes no difference (tested with the typing); here it is on a button.
    m_frame->m_clearButton->SetFocus();
    DrainEvents(100);
    for (const MenuShortcut& key : kMenuShortcuts)
    {
        SCOPED_TRACE(key.id);
        seen.clear();
        sim.Char(key.key, key.modifiers);
        DrainEvents(100);
        EXPECT_EQ(seen, std::vector<int>{key.id});
    }
}

// The panes are read-only: a key typed into a focused pane, with the pointer elsewhere, changes nothing.
TEST_F(FrameTest, FocusedPaneInsertsNothingByItself)
{
    int keysSeen = 0;
    m_frame->Bind(wxEVT_CHAR_HOOK, [&keysSeen](wxKeyEvent& event) {
        ++keysSeen;
        event.Skip();
    });
    wxUIActionSimulator sim;
    // The pointer rests on the frame (so X delivers the keys to it) but not over the left pane.
    sim.MouseMove(m_frame->m_prefixLabel->GetScreenRect().GetPosition() + wxPoint(3, 3));
    for (wxRichTextCtrl* pane : {m_frame->m_origText, m_frame->m_transText})
    {
        keysSeen = 0;
        pane->SetFocus();
        DrainEvents(50);
        sim.Text("abc");
        sim.Char(WXK_RETURN);
        sim.Char(WXK_BACK);
        DrainEvents(100);
        EXPECT_GE(keysSeen, 5);
        EXPECT_TRUE(pane->IsEmpty());
    }
    EXPECT_TRUE(m_frame->m_history.empty());
}

// Start-up as the program does it: one window, titled, 800 x 500 device-independent pixels or as wide as
// the strip needs, centred, with the icon.
TEST(StartupTest, OnInitShowsTheMainWindow)
{
    MyApp& app = TheApp();
    ASSERT_TRUE(app.OnInit());
    QuarnelFrame* frame = app.m_frame;
    ASSERT_NE(frame, nullptr);
    DrainEvents(100);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetTitle().utf8_string(), "Tabloom");
    ASSERT_EQ(frame->GetIcons().GetIconCount(), 1u);
#ifdef __WXMSW__
    // The icon resource is loaded at the desktop's default icon size, scaled from the 256 x 256 image.
    EXPECT_EQ(frame->GetIcons().GetIconByIndex(0).GetWidth(), wxSystemSettings::GetMetric(wxSYS_ICON_X));
#else
    EXPECT_EQ(frame->GetIcons().GetIconByIndex(0).GetWidth(), 256);
#endif
    EXPECT_EQ(frame->GetSize().y, frame->FromDIP(kMinHeight));
    EXPECT_EQ(frame->GetSize().x, std::max(frame->FromDIP(kMinWidth), frame->GetMinSize().x));
    EXPECT_EQ(frame->GetWindowStyle(), wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
    const wxRect screen = wxGetClientDisplayRect();
    const wxRect rect = frame->GetRect();
    EXPECT_LE(std::abs((rect.x + rect.width / 2) - (screen.x + screen.width / 2)), 2);
    EXPECT_LE(std::abs((rect.y + rect.height / 2) - (screen.y + screen.height / 2)), 2);
    app.m_frame = nullptr;
    frame->Destroy();
    DrainEvents(20);
}
