// The look of the panes, the help and About boxes, and leaving the program.
#include "GuiTest.h"
#include "TestText.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/fontdata.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "HelpDialog.h"
#include "Pane.h"

namespace
{
// The whole text is compared with the message the box shows, so a change to the help wording has
// to be made here too, down to the blank line at the end. Neighbouring literals join without a
// break: a line ends only where \n stands.
const char kHelpText[] =
    "1. Для чего нужна эта программа?\n"
    "Эта программа создана для быстрой конвертации из одной символьной последовательности в другую, "
    "проще говоря, для замены символов на основе данных из таблицы символьных последовательностей.\n"
    "\n"
    "2. Как её использовать?\n"
    "Всё просто - вам нужна таблица символов(см. test.tbl или test_inv.tbl). Загружаете "
    "таблицу(Файл->Загрузить таблицу), затем вводите текст в левую колонку. Если таблица создана "
    "правильно, символы, заданные в таблице, будет заменять собой вводимые. Пока таблица не "
    "загружена, программа показывает HEX-значение введённого символа.\n"
    "Чтобы сгенерировать символьную последовательность из текстового файла, сначала нужно загрузить "
    "таблицу, затем загрузить текст(Файл->Загрузить исходный текст)\n"
    "Чтобы сохранить результат работы программы, зайдите Файл->Сохранить трансляцию символов, затем "
    "укажите файл сохранения.\n"
    "\n"
    "3. Что за функция \"Добавить текст впереди\"?\n"
    "Эта функция добавляет заданный вами текст перед выходным, т.е. если у вас 4E=a и задано "
    "выводить символ '>' перед выводом, то, если вы введёте 'а', программа выдаст \">4E\". "
    "По-умолчанию, перед каждым символом вывода добавляется '0x'.\n"
    "\n"
    "4. Что за функция \"Режим \"обратной\" таблицы\"?\n"
    "Если в обычной таблице символы должны быть прописаны как hex=буква(см. test.tbl), то в "
    "\"обратной\" таблице наоборот, буква=hex(см. test_inv.tbl).\n"
    "\n"
    "5. Поддержка шрифтов?\n"
    "Чтобы сменить шрифт в левой колонке, нажмите кнопку \"Ориг. шрифт\". Для смены в правой колонке "
    "- \"Перевод. шрифт\".\n"
    "\n"
    "6. Есть важные примечания?\n"
    " - Программа не предназначена для работы с большими объёмами текста, т.е. не рекомендуется "
    "загружать огромные файлы с исходным текстом. Хотя, файлы по 5000 символов обрабатываются без "
    "проблем, не паникуйте, просто подождите, пока обработаются символы.\n"
    " - \"Режим \"обратной\" таблицы\" должен быть включён/выключен непосредственно перед загрузкой "
    "таблицы!\n"
    " - Программа заменяет только те символы, которые указаны в таблице. Те, что не указаны, будут "
    "выводиться, как обычно.\n"
    " - Таблицы не должны содержать пробелов и табуляций. Синтаксис прост:\n"
    "HEX=CHAR или CHAR=HEX\n"
    " - Файл таблицы должен быть в кодировке ANSI, потому что Windows до сих пор нормально не "
    "поддерживает Юникод.\n"
    "\n";

// A message box answered with `answer` (OK, or Cancel as for Esc and the close box), noting its texts,
// style and owner.
class ExpectBox : public ExpectMessageBox
{
public:
    // The four pointers must outlive the dialog, since they are written only when it is invoked.
    // The first three go to the base class; the owner and the answer are kept here.
    ExpectBox(wxString* message, wxString* caption, long* style, wxWindow** parent, int answer)
        : ExpectMessageBox(message, caption, style), m_parent(parent), m_answer(answer)
    {
    }

protected:
    // The method is const, so what it learns leaves through the pointers and not through fields of
    // its own.
    int OnInvoked(wxMessageDialog* dlg) const override
    {
        *m_parent = dlg->GetParent();
        // Called for what it notes; its own return value is dropped in favour of the chosen
        // answer.
        ExpectMessageBox::OnInvoked(dlg);
        // This becomes the result of the modal call, so the program takes it for the user's
        // choice.
        return m_answer;
    }

private:
    wxWindow** m_parent;
    int m_answer;
};

// Answers the help box with `answer`, handing it to `look` first.
class ExpectHelpBox : public wxExpectModalBase<HelpDialog, ExpectHelpBox>
{
public:
    ExpectHelpBox(std::function<void(HelpDialog*)> look, int answer) : m_look(std::move(look)), m_answer(answer) {}

protected:
    int OnInvoked(HelpDialog* dlg) const override
    {
        m_look(dlg);
        return m_answer;
    }

private:
    std::function<void(HelpDialog*)> m_look;
    int m_answer;
};

// The box and its OK button stand inside `area`, and the text keeps room for some lines.
void ExpectInside(HelpDialog* dlg, const wxRect& area)
{
    const wxRect box = dlg->GetScreenRect();
    EXPECT_TRUE(area.Contains(box)) << "box " << box.x << "," << box.y << " " << box.width << "x" << box.height
                                    << " outside " << area.x << "," << area.y << " " << area.width << "x"
                                    << area.height;
    auto* ok = wxDynamicCast(dlg->FindWindow(wxID_OK), wxButton);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(area.Contains(ok->GetScreenRect())) << "the OK button is off the area";
    EXPECT_TRUE(box.Contains(ok->GetScreenRect())) << "the OK button is off the box";
    EXPECT_GE(dlg->GetTextControl()->GetClientSize().y, 3 * dlg->GetTextControl()->GetCharHeight());
}

wxRect WorkAreaOf(const wxWindow* window)
{
    const int display = wxDisplay::GetFromWindow(window);
    return wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
}

// How the font dialog looked when it opened.
struct FontDialogSeen
{
    // Null until a dialog is seen. This field shows that one appeared at all: an unset initialFont
    // is also what a fresh dialog is expected to have.
    wxWindow* parent = nullptr;
    wxFont initialFont;
    wxColour colour;
};

// Answers the font dialog as the foundation's expectation does, noting how the dialog was opened.
class ExpectFontDialog : public wxExpectModal<wxFontDialog>
{
public:
    // The font, colour and id are the answer the base class gives; seen receives what the dialog
    // held before it and must live until the dialog has closed.
    ExpectFontDialog(const wxFont& font, const wxColour& colour, int id, FontDialogSeen* seen)
        : wxExpectModal<wxFontDialog>(font, colour, id), m_seen(seen)
    {
    }

protected:
    int OnInvoked(wxFontDialog* dlg) const override
    {
        // All three values are read before the base class acts, so they hold what the program
        // opened the dialog with, not the font and colour of the answer.
        m_seen->parent = dlg->GetParent();
        m_seen->initialFont = dlg->GetFontData().GetInitialFont();
        m_seen->colour = dlg->GetFontData().GetColour();
        return wxExpectModal<wxFontDialog>::OnInvoked(dlg);
    }

private:
    FontDialogSeen* m_seen;
};

// Every dialog must open on its own defaults, never on an earlier choice.
void ExpectFreshDialog(const FontDialogSeen& seen, QuarnelFrame* frame)
{
    // Fails too when no dialog was noted, as the parent is then still null.
    EXPECT_EQ(seen.parent, frame);
    EXPECT_FALSE(seen.initialFont.IsOk());
    // Compared with a newly made wxFontData and not with a fixed colour, so the check follows
    // whatever default wx uses.
    EXPECT_EQ(seen.colour, wxFontData().GetColour());
}

// Gives the look of the character at a position. The style is the combined one, as drawn on
// screen, so base and paragraph attributes count as well as the character's own.
wxRichTextAttr StyleAt(wxRichTextCtrl* pane, long position)
{
    wxRichTextAttr attr;
    // A failed lookup is reported but does not stop the test; the caller then gets whatever attr
    // holds.
    EXPECT_TRUE(pane->GetStyle(position, attr)) << "position " << position;
    return attr;
}

// One entry for each character, in order: "ab" gives two styles, an empty pane an empty vector.
std::vector<wxRichTextAttr> StylesOf(wxRichTextCtrl* pane)
{
    std::vector<wxRichTextAttr> styles;
    // The last position is the place after the final character, so it is left out.
    for (long position = 0; position < pane->GetLastPosition(); ++position)
        styles.push_back(StyleAt(pane, position));
    return styles;
}

// Everything of the window a command could change, to show that one did not.
struct WindowState
{
    // Everything is copied by value, so a snapshot keeps the old state while the frame changes. A
    // field added here guards nothing until ExpectSameWindow compares it too.
    explicit WindowState(QuarnelFrame* frame)
        : origValue(frame->m_origText->GetValue()),
          transValue(frame->m_transText->GetValue()),
          prefix(frame->m_prefixText->GetValue()),
          inverse(frame->m_inverseCheck->GetValue()),
          shown(frame->IsShown()),
          history(frame->m_history),
          origStyle(frame->m_origStyle),
          transStyle(frame->m_transStyle),
          origDefault(frame->m_origText->GetDefaultStyleEx()),
          transDefault(frame->m_transText->GetDefaultStyleEx()),
          origChars(StylesOf(frame->m_origText)),
          transChars(StylesOf(frame->m_transText)),
          origSelection(frame->m_origText->GetSelectionRange()),
          transSelection(frame->m_transText->GetSelectionRange()),
          origInsertion(frame->m_origText->GetInsertionPoint()),
          transInsertion(frame->m_transText->GetInsertionPoint())
    {
    }

    wxString origValue, transValue, prefix;
    bool inverse, shown;
    std::vector<wxString> history;
    wxRichTextAttr origStyle, transStyle, origDefault, transDefault;
    std::vector<wxRichTextAttr> origChars, transChars;
    wxRichTextRange origSelection, transSelection;
    long origInsertion, transInsertion;
};

// Each check is an EXPECT, so one run reports all the differences and not just the first.
void ExpectSameWindow(const WindowState& before, const WindowState& after)
{
    EXPECT_EQ(U8(after.origValue), U8(before.origValue));
    EXPECT_EQ(U8(after.transValue), U8(before.transValue));
    EXPECT_EQ(U8(after.prefix), U8(before.prefix));
    EXPECT_EQ(after.inverse, before.inverse);
    EXPECT_EQ(after.shown, before.shown);
    // Compared inside EXPECT_TRUE, as the styles below are: a failure names the field but does not
    // print the two values.
    EXPECT_TRUE(after.history == before.history);
    EXPECT_TRUE(after.origStyle == before.origStyle);
    EXPECT_TRUE(after.transStyle == before.transStyle);
    EXPECT_TRUE(after.origDefault == before.origDefault);
    EXPECT_TRUE(after.transDefault == before.transDefault);
    EXPECT_TRUE(after.origChars == before.origChars);
    EXPECT_TRUE(after.transChars == before.transChars);
    EXPECT_EQ(after.origSelection, before.origSelection);
    EXPECT_EQ(after.transSelection, before.transSelection);
    EXPECT_EQ(after.origInsertion, before.origInsertion);
    EXPECT_EQ(after.transInsertion, before.transInsertion);
}

// Two characters typed in hex mode, as the panes and the history hold them.
void TypeTwoCharacters(QuarnelFrame* frame)
{
    // The panes and the history are filled directly, without key events. The three must agree: "a"
    // is 0x61 and "b" is 0x62, so the right pane holds the two history entries joined in order.
    WriteToPane(frame->m_origText, wxS("ab"));
    WriteToPane(frame->m_transText, wxS("0x610x62"));
    frame->m_history = {wxS("0x61"), wxS("0x62")};
}

// The size has to differ from the panes' first look, or a choice that was not applied could pass.
// The font test checks this for the text it writes beforehand.
const wxFont kBold24 = wxFont(wxFontInfo(24).Family(wxFONTFAMILY_SWISS).Bold());
}

TEST_F(FrameTest, AboutShowsItsTextAndChangesNothing)
{
    TypeTwoCharacters(m_frame);
    m_frame->m_origText->SetSelection(0, 1);
    // Let the idle pass mirror the selection first: only what the boxes themselves do is under test.
    DrainEvents();
    const struct
    {
        int id;
        const char* message;
        const char* caption;
        long style;
    } boxes[] = {
        {ID_ABOUT, "Tabloom v1.2.3\n\nРазработчики Tabloom", "О программе...", wxCENTRE | wxICON_INFORMATION},
    };
    for (const auto& box : boxes)
    {
        for (int answer : {wxID_OK, wxID_CANCEL})
        {
            SCOPED_TRACE(testing::Message() << box.caption << ", answered " << answer);
            const WindowState before(m_frame);
            wxString message, caption;
            long style = -1;
            wxWindow* parent = nullptr;
            wxTEST_DIALOG(SendMenu(box.id), ExpectBox(&message, &caption, &style, &parent, answer));
            DrainEvents();
            EXPECT_EQ(U8(message), box.message);
            EXPECT_EQ(U8(caption), box.caption);
            // wx gives a box that names no button its one OK button.
            EXPECT_EQ(style, box.style | wxOK);
            EXPECT_EQ(parent, m_frame);
            ExpectSameWindow(before, WindowState(m_frame));
        }
    }
}

// The help text stands exactly as written, read-only, under the menu item's caption, in a box of the
// main window that stays inside the screen's work area; however it is closed, nothing changes.
TEST_F(FrameTest, HelpBoxShowsTheHelpTextInsideTheWorkArea)
{
    TypeTwoCharacters(m_frame);
    m_frame->m_origText->SetSelection(0, 1);
    DrainEvents();
    for (int answer : {wxID_OK, wxID_CANCEL})
    {
        SCOPED_TRACE(testing::Message() << "answered " << answer);
        const WindowState before(m_frame);
        bool seen = false;
        wxTEST_DIALOG(SendMenu(ID_HELP), ExpectHelpBox(
                                             [&](HelpDialog* dlg) {
                                                 seen = true;
                                                 EXPECT_EQ(U8(dlg->GetTitle()), "Как пользоваться программой?");
                                                 EXPECT_EQ(U8(dlg->GetTextControl()->GetValue()), kHelpText);
                                                 EXPECT_FALSE(dlg->GetTextControl()->IsEditable());
                                                 EXPECT_TRUE(dlg->GetTextControl()->IsMultiLine());
                                                 EXPECT_EQ(dlg->GetParent(), m_frame);
                                                 ExpectInside(dlg, WorkAreaOf(m_frame));
                                             },
                                             answer));
        DrainEvents();
        EXPECT_TRUE(seen);
        ExpectSameWindow(before, WindowState(m_frame));
    }
}

// On a screen smaller than the text the box takes no more than the work area, its OK button inside.
TEST_F(FrameTest, HelpBoxFitsASmallWorkArea)
{
    const wxRect work = WorkAreaOf(m_frame);
    const wxRect areas[] = {
        wxRect(work.GetPosition(), wxSize(640, 400)),
        wxRect(work.GetPosition() + wxPoint(100, 50), wxSize(800, 300)),
        wxRect(work.GetPosition(), wxSize(1366, 728)),
        work,
    };
    for (const wxRect& area : areas)
    {
        SCOPED_TRACE(testing::Message() << "area " << area.width << "x" << area.height);
        HelpDialog dlg(m_frame, wxS("Как пользоваться программой?"), wxString::FromUTF8(kHelpText), area);
        EXPECT_LE(dlg.GetSize().x, area.width);
        EXPECT_LE(dlg.GetSize().y, area.height);
        ExpectInside(&dlg, area);
    }
}

// Shown as the user sees it, Return and Escape each close the box, and it stands inside the work area.
TEST_F(FrameTest, HelpBoxClosesOnReturnAndEscape)
{
    for (int key : {WXK_RETURN, WXK_ESCAPE})
    {
        SCOPED_TRACE(testing::Message() << "key " << key);
        PlatformDialogsShown shown;
        HelpDialog* open = nullptr;
        bool closedByKey = true;
        wxTimer press, rescue;
        press.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dlg = dynamic_cast<HelpDialog*>(window); dlg && dlg->IsModal())
                    open = dlg;
            if (!open)
                return;
            press.Stop();
            ExpectInside(open, WorkAreaOf(m_frame));
            wxUIActionSimulator sim;
            // Without a window manager X sends keys to the window under the pointer.
            sim.MouseMove(open->GetScreenRect().GetPosition() + wxPoint(20, 20));
            DrainEvents(50);
            sim.Char(key);
            rescue.StartOnce(3000);
        });
        rescue.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            closedByKey = false;
            if (open && open->IsModal())
                open->EndModal(wxID_CANCEL);
        });
        press.Start(100);
        SendMenu(ID_HELP);
        press.Stop();
        rescue.Stop();
        EXPECT_NE(open, nullptr) << "no help box was shown";
        EXPECT_TRUE(closedByKey) << "the key did not close the box";
        DrainEvents();
    }
}

// Each button styles its own pane: later text takes the choice, earlier text and the other pane do not.
TEST_F(FrameTest, FontChoiceStylesOnlyLaterTextOfItsPane)
{
    // Pointers to members let one loop body test both buttons, with the roles of the two panes
    // swapped in the second row.
    struct Row
    {
        int button;
        wxRichTextAttr QuarnelFrame::*style;
        wxRichTextCtrl* QuarnelFrame::*pane;
        wxRichTextAttr QuarnelFrame::*otherStyle;
        wxRichTextCtrl* QuarnelFrame::*otherPane;
        wxColour colour;
    };
    const Row rows[] = {
        {ID_ORIG_FONT, &QuarnelFrame::m_origStyle, &QuarnelFrame::m_origText, &QuarnelFrame::m_transStyle,
         &QuarnelFrame::m_transText, wxColour(0, 0, 255)},
        {ID_TRANS_FONT, &QuarnelFrame::m_transStyle, &QuarnelFrame::m_transText, &QuarnelFrame::m_origStyle,
         &QuarnelFrame::m_origText, wxColour(0, 128, 0)},
    };
    // Both rows use the same window, so in the second one the other pane already carries the bold
    // blue choice of the first. That is why the expected looks are read again in each pass and not
    // assumed to be defaults.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.button);
        wxRichTextCtrl* pane = m_frame->*row.pane;
        wxRichTextCtrl* other = m_frame->*row.otherPane;
        // Both panes always get equally long text, so a position counted in one is valid in the
        // other.
        WriteToPane(pane, wxS("ab"));
        WriteToPane(other, wxS("ab"));
        const std::vector<wxRichTextAttr> earlier = StylesOf(pane);
        // The look of the last character just written, which later text in this pane must still
        // have.
        const wxRichTextAttr otherLook = StyleAt(other, other->GetLastPosition() - 1);
        // A copy, since it must keep the old value. The style under test is bound by reference
        // below, because there the new value is wanted.
        const wxRichTextAttr otherStyle = m_frame->*row.otherStyle;
        const wxRichTextAttr otherDefault = other->GetDefaultStyleEx();

        FontDialogSeen seen;
        wxTEST_DIALOG(SendButton(row.button), ExpectFontDialog(kBold24, row.colour, wxID_OK, &seen));
        ExpectFreshDialog(seen, m_frame);

        const wxRichTextAttr& style = m_frame->*row.style;
        // The flags are compared exactly, so an attribute too many fails just as a missing one
        // does.
        EXPECT_EQ(style.GetFlags(), 0x0E00007C | wxTEXT_ATTR_TEXT_COLOUR);
        EXPECT_EQ(style.GetFontSize(), 24);
        EXPECT_EQ(style.GetFontWeight(), wxFONTWEIGHT_BOLD);
        EXPECT_EQ(style.GetTextColour(), row.colour);
        // The stored style and the pane's default style must agree after a choice.
        EXPECT_TRUE(pane->GetDefaultStyleEx() == style);

        // Taken before writing, so it is the position of the "c". With panes that start empty, the
        // first row has "ab" at 0 and 1 and "cd" at 2 and 3; the second row starts at 6.
        const long start = pane->GetLastPosition();
        WriteToPane(pane, wxS("cd"));
        WriteToPane(other, wxS("cd"));
        for (long position : {start, start + 1})
        {
            const wxRichTextAttr look = StyleAt(pane, position);
            EXPECT_EQ(look.GetFontSize(), 24) << position;
            EXPECT_EQ(look.GetFontWeight(), wxFONTWEIGHT_BOLD) << position;
            EXPECT_EQ(look.GetTextColour(), row.colour) << position;
        }
        // Only the first earlier.size() styles are compared, as the pane has grown by two
        // characters since. The older text must look as it did before the choice.
        EXPECT_TRUE(std::equal(earlier.begin(), earlier.end(), StylesOf(pane).begin()));
        // Without this, the size checks above would prove nothing: the text might have been 24
        // points all along.
        EXPECT_NE(earlier.back().GetFontSize(), 24);

        EXPECT_TRUE(m_frame->*row.otherStyle == otherStyle);
        EXPECT_TRUE(other->GetDefaultStyleEx() == otherDefault);
        for (long position : {start, start + 1})
            EXPECT_TRUE(StyleAt(other, position) == otherLook) << position;
    }
}

TEST_F(FrameTest, CancelledFontDialogChangesNothing)
{
    TypeTwoCharacters(m_frame);
    for (int button : {ID_ORIG_FONT, ID_TRANS_FONT})
    {
        // Once on the pane's first look, once after a choice has been made.
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(testing::Message() << button << " round " << round);
            if (round == 1)
            {
                // Accepts a bold red choice, so the cancelled dialog that follows has something to
                // lose. The fresh-dialog check then also shows that this choice is not offered
                // again.
                wxTEST_DIALOG(SendButton(button), wxExpectModal<wxFontDialog>(kBold24, *wxRED));
            }
            // Taken after the accepted choice, so in the second round the state to be kept
            // includes it.
            const WindowState before(m_frame);
            FontDialogSeen seen;
            wxTEST_DIALOG(SendButton(button),
                          ExpectFontDialog(wxFont(wxFontInfo(8).Italic()), *wxBLUE, wxID_CANCEL, &seen));
            ExpectFreshDialog(seen, m_frame);
            ExpectSameWindow(before, WindowState(m_frame));
        }
    }
}

// The dialog always opens on black, so a choice that leaves the colour alone makes later text black.
TEST_F(FrameTest, EveryFontChoiceTakesTheDialogsColour)
{
    // The order matters, as all rows style the same pane. Black follows red and the unset colour
    // follows green, so a colour left over from the row before would fail.
    const struct
    {
        wxColour given;  // what the dialog hands back
        wxColour shown;
    } rows[] = {
        {*wxRED, *wxRED},
        {*wxBLACK, *wxBLACK},
        {wxColour(0, 128, 0), wxColour(0, 128, 0)},
        // GTK's chooser has no colour and returns the unset one it was opened with.
        {wxColour(), *wxBLACK},
    };
    wxRichTextCtrl* pane = m_frame->m_origText;
    for (const auto& row : rows)
    {
        // Only a valid colour is asked for its name; the unset one gets a label of its own.
        SCOPED_TRACE(U8(row.given.IsOk() ? row.given.GetAsString() : wxS("no colour")));
        FontDialogSeen seen;
        wxTEST_DIALOG(SendButton(ID_ORIG_FONT), ExpectFontDialog(kBold24, row.given, wxID_OK, &seen));
        ExpectFreshDialog(seen, m_frame);
        EXPECT_EQ(m_frame->m_origStyle.GetTextColour(), row.shown);
        // Taken before writing, so it is the position of the "x" itself: 0 in an empty pane, 1 in
        // the next row.
        const long position = pane->GetLastPosition();
        WriteToPane(pane, wxS("x"));
        EXPECT_EQ(StyleAt(pane, position).GetTextColour(), row.shown);
    }
}

TEST_F(FrameTest, ExitAfterASaveClosesTheWindowWithoutAsking)
{
    TypeTwoCharacters(m_frame);
    const wxString saved = wxFileName::CreateTempFileName(wxFileName::GetTempDir() + wxS("/tabloom-exit"));
    ASSERT_FALSE(saved.empty());
    Save(saved);
    wxRemoveFile(saved);
    wxWeakRef<QuarnelFrame> frame(m_frame);
    const wxWindow* const window = m_frame;
    // Nothing is left to lose: any question would be an unexpected dialog and fail the test.
    SendMenu(ID_EXIT);
    for (int waited = 0; frame && waited < 2000; waited += 20)
        DrainEvents(20);
    EXPECT_FALSE(frame) << "the window was not destroyed";
    EXPECT_EQ(wxTopLevelWindows.Find(window), nullptr);
    // With no top-level window left, wx ends the program (the test program alone is told not to).
    EXPECT_TRUE(wxTopLevelWindows.empty());
    // Whatever happened, the fixture must not destroy a window that is gone.
    m_frame = frame.get();
    TheApp().m_frame = m_frame;
}
