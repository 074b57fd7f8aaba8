// The history: one output chunk per character of the left pane, in the left pane's order, with the
// sums of their lengths kept so that the right-pane place of any character is found without adding
// up every chunk before it.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include <wx/string.h>

class History
{
public:
    History() = default;
    History(std::initializer_list<wxString> entries);
    explicit History(std::vector<wxString> entries) { swap(entries); }
    History& operator=(std::initializer_list<wxString> entries);

    size_t size() const { return m_entries.size() - m_gapLength; }
    bool empty() const { return size() == 0; }
    const wxString& operator[](size_t index) const { return m_entries[Place(index)]; }
    const wxString& back() const { return (*this)[size() - 1]; }
    // The entries as one vector, in order; the room kept for edits in the middle is given up for it.
    const std::vector<wxString>& Entries() const;
    std::vector<wxString>::const_iterator begin() const { return Entries().begin(); }
    std::vector<wxString>::const_iterator end() const { return Entries().end(); }
    operator const std::vector<wxString>&() const { return Entries(); }

    // Empties the history and gives its room back.
    void clear();
    // At the end: what nearly every key does, and as cheap as appending to a vector.
    void push_back(wxString chunk);
    // Before entry `index` (at most size()); the later entries move up.
    void Insert(size_t index, wxString chunk);
    // All of `chunks` before entry `index`, taken out of the vector rather than copied.
    void Insert(size_t index, std::vector<wxString>& chunks);
    // Entries [first, last); the later entries move down in order.
    void Erase(size_t first, size_t last);
    // Cut to `count` entries, or grown with empty ones.
    void resize(size_t count);
    void assign(size_t count, const wxString& chunk);
    // Exchanges the entries with `entries`, whose strings are neither copied nor moved.
    void swap(std::vector<wxString>& entries);
    void swap(History& other);

    // Sum of the lengths of entries [0, count): where the chunk of left-pane character `count` starts
    // in the right pane. `count` past the end gives the whole length.
    size_t Offset(size_t count) const;
    // Sum of the lengths of every entry: the right pane's length.
    size_t Length() const { return m_length; }

private:
    // The entries are counted in blocks of this many, each with the summed length of all the entries
    // before it: an offset then adds up at most one block, and an edit in the middle corrects one sum
    // per later block, reading one entry for each. At 64 those reads, scattered over the whole history,
    // were a tenth of a key's time in the middle of a megabyte.
    static constexpr size_t kBlock = 512;
    // Edits in the middle go into a gap of unused entries kept at the place of the last edit, which
    // moves with the edits: a key typed or taken back where the one before was moves no entry, and one
    // elsewhere moves only those between the two places. Without it each such key moved every later
    // entry, a millisecond at a megabyte. When the gap is used up it is made this large again.
    static constexpr size_t kGap = 4096;

    size_t Place(size_t index) const { return index < m_gapStart ? index : index + m_gapLength; }
    // Room for `count` more entries; wxString has no moving constructor, so a vector of them that grows
    // copies every string it holds, a million allocations at once at a megabyte of history. Here it
    // grows by swapping the strings into a larger vector, which copies none.
    void MakeRoom(size_t count);
    // The gap at `index`, at least `length` entries long.
    void MoveGap(size_t index, size_t length);
    void CloseGap() const;
    // Sums the blocks again from the one that holds entry `index`.
    void CountFrom(size_t index);

    // The entries before the gap, the gap, the entries after it.
    mutable std::vector<wxString> m_entries;
    mutable size_t m_gapStart = 0;
    mutable size_t m_gapLength = 0;
    std::vector<size_t> m_blockStart;
    size_t m_length = 0;
};

bool operator==(const History& history, const std::vector<wxString>& entries);
bool operator==(const std::vector<wxString>& entries, const History& history);
