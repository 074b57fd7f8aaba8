// The reaches into wxWidgets' private and protected state that LibraryInternals.h lists.
#include "LibraryInternals.h"

namespace
{
// wxListBase keeps its first node private. An explicit instantiation may name a private member (the
// language does not check access there), and the friend it defines hands out a pointer to that
// member: the standard way to reach one.
struct FirstNodeOfList
{
    using Type = wxNodeBase* wxListBase::*;
};
FirstNodeOfList::Type MemberOf(FirstNodeOfList);
template <typename Tag, typename Tag::Type member>
struct Reach
{
    friend typename Tag::Type MemberOf(Tag) { return member; }
};
template struct Reach<FirstNodeOfList, &wxListBase::m_nodeFirst>;

// A class of ours that derives from the box may name its protected members, and so hand out pointers
// to them that work on any box.
struct LayoutBoxInsides : wxRichTextParagraphLayoutBox
{
    static wxRichTextRange wxRichTextParagraphLayoutBox::*InvalidRange() { return &LayoutBoxInsides::m_invalidRange; }
};

struct ControlInsides : wxRichTextCtrl
{
    static int wxRichTextCtrl::*SetupScrollbarsCount() { return &ControlInsides::m_setupScrollbarsCount; }
    static int wxRichTextCtrl::*SetupScrollbarsCountInOnSize()
    {
        return &ControlInsides::m_setupScrollbarsCountInOnSize;
    }
};
}

namespace LibraryInternals
{
wxNodeBase*& FirstNodeOf(wxListBase& list)
{
    return list.*MemberOf(FirstNodeOfList());
}

void MarkLaidOut(wxRichTextParagraphLayoutBox& box)
{
    box.*LayoutBoxInsides::InvalidRange() = wxRICHTEXT_NONE;
}

void TakeSizeWithoutLayout(wxRichTextCtrl& control)
{
#if wxRICHTEXT_BUFFERED_PAINTING
    control.RecreateBuffer();
#endif
    control.*ControlInsides::SetupScrollbarsCountInOnSize() = control.*ControlInsides::SetupScrollbarsCount();
}
}
