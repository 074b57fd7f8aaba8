// The history's entries and the summed lengths that place their chunks in the right pane.
#include "History.h"

#include <algorithm>

namespace
{
// An edit far from the last one moves many entries, so what one move costs matters. wxString has no
// move assignment and the vector's own insert and erase copy. Swapping moves only the insides, which
// for a string on the heap is an exchange of pointers; but a chunk short enough to live inside the
// string object itself (the usual four characters, under Windows' two-byte wchar_t) is swapped through
// a spare buffer, three copies where an assignment needs one and allocates nothing: under Wine that was
// twice the time. `from` is left with anything in it.
void MoveEntry(wxString& to, wxString& from)
{
    static const size_t heldInPlace = wxString().capacity();
    if (from.length() <= heldInPlace && to.capacity() >= from.length())
        to = from;
    else
        to.swap(from);
}
}

History::History(std::initializer_list<wxString> entries)
{
    *this = entries;
}

History& History::operator=(std::initializer_list<wxString> entries)
{
    clear();
    MakeRoom(entries.size());
    for (const wxString& entry : entries)
        push_back(entry);
    return *this;
}

const std::vector<wxString>& History::Entries() const
{
    CloseGap();
    return m_entries;
}

void History::clear()
{
    std::vector<wxString>().swap(m_entries);
    std::vector<size_t>().swap(m_blockStart);
    m_gapStart = 0;
    m_gapLength = 0;
    m_length = 0;
}

void History::MakeRoom(size_t count)
{
    const size_t size = m_entries.size();
    if (size + count <= m_entries.capacity())
        return;
    std::vector<wxString> larger;
    larger.reserve(std::max<size_t>({16, size * 2, size + count}));
    for (wxString& entry : m_entries)
    {
        larger.emplace_back();
        larger.back().swap(entry);
    }
    m_entries.swap(larger);
}

void History::MoveGap(size_t index, size_t length)
{
    if (m_gapLength < length)
    {
        // The gap grows at the end of the entries, and then moves where it is wanted.
        CloseGap();
        const size_t grow = length + kGap;
        MakeRoom(grow);
        m_gapStart = m_entries.size();
        for (size_t i = 0; i < grow; ++i)
            m_entries.emplace_back();
        m_gapLength = grow;
    }
    if (m_gapLength == 0)
    {
        m_gapStart = index;
        return;
    }
    if (index < m_gapStart)
    {
        for (size_t i = m_gapStart; i > index; --i)
            MoveEntry(m_entries[i - 1 + m_gapLength], m_entries[i - 1]);
    }
    else
    {
        for (size_t i = m_gapStart; i < index; ++i)
            MoveEntry(m_entries[i], m_entries[i + m_gapLength]);
    }
    m_gapStart = index;
}

void History::CloseGap() const
{
    if (m_gapLength == 0)
        return;
    for (size_t i = m_gapStart; i + m_gapLength < m_entries.size(); ++i)
        MoveEntry(m_entries[i], m_entries[i + m_gapLength]);
    m_entries.resize(m_entries.size() - m_gapLength);
    m_gapStart = m_entries.size();
    m_gapLength = 0;
}

void History::push_back(wxString chunk)
{
    // The last entry is the last of the vector, wherever the gap is.
    MakeRoom(1);
    if (size() % kBlock == 0)
        m_blockStart.push_back(m_length);
    m_length += chunk.length();
    m_entries.emplace_back();
    m_entries.back().swap(chunk);
}

void History::Insert(size_t index, wxString chunk)
{
    const size_t count = size();
    if (index >= count)
    {
        push_back(chunk);
        return;
    }
    MoveGap(index, 1);
    m_entries[m_gapStart].swap(chunk);
    ++m_gapStart;
    --m_gapLength;

    // A block that starts after the new entry now holds the entry before its old first one.
    if (count % kBlock == 0)
        m_blockStart.push_back(m_length);
    const size_t added = (*this)[index].length();
    for (size_t block = index / kBlock + 1; block < m_blockStart.size(); ++block)
        m_blockStart[block] = m_blockStart[block] + added - (*this)[block * kBlock].length();
    m_length += added;
}

void History::Insert(size_t index, std::vector<wxString>& chunks)
{
    const size_t count = chunks.size();
    if (count == 0)
        return;
    index = std::min(index, size());
    if (index == size())
    {
        MakeRoom(count);
        for (wxString& chunk : chunks)
        {
            if (size() % kBlock == 0)
                m_blockStart.push_back(m_length);
            m_length += chunk.length();
            m_entries.emplace_back();
            m_entries.back().swap(chunk);
        }
        return;
    }
    MoveGap(index, count);
    for (size_t i = 0; i < count; ++i)
        m_entries[m_gapStart + i].swap(chunks[i]);
    m_gapStart += count;
    m_gapLength -= count;
    CountFrom(index);
}

void History::Erase(size_t first, size_t last)
{
    const size_t count = size();
    last = std::min(last, count);
    if (first >= last)
        return;
    const size_t gap = last - first;
    const size_t remaining = count - gap;
    const size_t blocks = (remaining + kBlock - 1) / kBlock;
    size_t removed = 0;
    for (size_t i = first; i < last; ++i)
        removed += (*this)[i].length();
    // A block that starts after the removed entries now starts `gap` entries later in the old order: it
    // gains the entries that were its first and loses the removed ones. A wider gap is summed again whole.
    const bool fewMoved = gap <= kBlock;
    if (fewMoved)
    {
        for (size_t block = first / kBlock + 1; block < blocks; ++block)
        {
            size_t moved = 0;
            for (size_t i = block * kBlock; i < block * kBlock + gap; ++i)
                moved += (*this)[i].length();
            m_blockStart[block] = m_blockStart[block] + moved - removed;
        }
    }
    // The removed entries join the gap, where their strings' room serves the next entries.
    MoveGap(last, 0);
    m_gapStart = first;
    m_gapLength += gap;
    // A gap far larger than the edits need (a long paste taken back) gives its room back.
    if (m_gapLength > std::max(2 * kGap, remaining))
    {
        CloseGap();
        m_entries.shrink_to_fit();
    }
    if (fewMoved)
    {
        m_blockStart.resize(blocks);
        m_length -= removed;
    }
    else
    {
        CountFrom(first);
    }
}

void History::resize(size_t count)
{
    if (count < size())
    {
        Erase(count, size());
        return;
    }
    MakeRoom(count - size());
    while (size() < count)
        push_back(wxString());
}

void History::assign(size_t count, const wxString& chunk)
{
    clear();
    MakeRoom(count);
    for (size_t i = 0; i < count; ++i)
        push_back(chunk);
}

void History::swap(std::vector<wxString>& entries)
{
    CloseGap();
    m_entries.swap(entries);
    m_blockStart.clear();
    m_length = 0;
    m_gapStart = m_entries.size();
    CountFrom(0);
}

void History::swap(History& other)
{
    m_entries.swap(other.m_entries);
    std::swap(m_gapStart, other.m_gapStart);
    std::swap(m_gapLength, other.m_gapLength);
    m_blockStart.swap(other.m_blockStart);
    std::swap(m_length, other.m_length);
}

void History::CountFrom(size_t index)
{
    // The entries before the block that holds `index` are as they were, and so is that block's sum.
    const size_t count = size();
    const size_t firstBlock = index / kBlock;
    size_t sum = firstBlock < m_blockStart.size() ? m_blockStart[firstBlock] : m_length;
    m_blockStart.resize((count + kBlock - 1) / kBlock);
    for (size_t i = firstBlock * kBlock; i < count; ++i)
    {
        if (i % kBlock == 0)
            m_blockStart[i / kBlock] = sum;
        sum += (*this)[i].length();
    }
    m_length = sum;
}

size_t History::Offset(size_t count) const
{
    if (count >= size())
        return m_length;
    const size_t block = count / kBlock;
    size_t offset = m_blockStart[block];
    for (size_t i = block * kBlock; i < count; ++i)
        offset += (*this)[i].length();
    return offset;
}

bool operator==(const History& history, const std::vector<wxString>& entries)
{
    return history.Entries() == entries;
}

bool operator==(const std::vector<wxString>& entries, const History& history)
{
    return history.Entries() == entries;
}
