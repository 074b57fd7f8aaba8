// The history's summed lengths, checked against a plain vector whose offsets are added up entry by entry.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "History.h"
#include "WxPrint.h"

namespace
{
size_t NaiveOffset(const std::vector<wxString>& entries, size_t count)
{
    size_t offset = 0;
    for (size_t i = 0; i < count && i < entries.size(); ++i)
        offset += entries[i].length();
    return offset;
}

// Chunks of every length the program makes: empty (a table code left blank), the usual few characters,
// long ones that live on the heap.
wxString RandomChunk(std::mt19937& random)
{
    const size_t lengths[] = {0, 1, 3, 4, 10, 70};
    const size_t length = lengths[random() % std::size(lengths)];
    return wxString(static_cast<wxChar>(wxT('a') + random() % 26), length);
}

// Entry by entry and by offset first, while the history keeps its room for edits in the middle, which
// looking at the entries as one vector gives up.
void ExpectSame(const History& history, const std::vector<wxString>& model)
{
    ASSERT_EQ(history.size(), model.size());
    for (size_t i = 0; i < model.size(); ++i)
        ASSERT_EQ(history[i], model[i]) << "entry " << i;
    EXPECT_EQ(history.Length(), NaiveOffset(model, model.size()));
    size_t sum = 0;
    for (size_t count = 0; count <= model.size() + 1; ++count)
    {
        ASSERT_EQ(history.Offset(count), sum) << "offset of " << count;
        if (count < model.size())
            sum += model[count].length();
    }
}
}

// Every edit the program makes, at random places and in random order, across many block boundaries.
TEST(History, OffsetsMatchASumOverRandomEdits)
{
    const struct
    {
        const char* name;
        unsigned seed;
        size_t start;  // entries loaded before the edits
    } cases[] = {
        {"from empty", 1, 0},
        {"from a loaded text", 2, 300},
        {"from an exact number of blocks", 3, 1024},
        {"from a text longer than the room kept for edits", 4, 9000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::mt19937 random(c.seed);
        std::vector<wxString> model;
        for (size_t i = 0; i < c.start; ++i)
            model.push_back(RandomChunk(random));
        std::vector<wxString> loaded = model;
        History history;
        history.swap(loaded);
        ExpectSame(history, model);
        for (int step = 0; step < 400; ++step)
        {
            const size_t at = model.empty() ? 0 : random() % (model.size() + 1);
            switch (random() % 6)
            {
            case 0:
            case 1:
            {
                const wxString chunk = RandomChunk(random);
                history.Insert(at, chunk);
                model.insert(model.begin() + static_cast<long>(at), chunk);
                break;
            }
            case 2:
            {
                const wxString chunk = RandomChunk(random);
                history.push_back(chunk);
                model.push_back(chunk);
                break;
            }
            case 3:
            {
                // A paste: sometimes more than a block at once.
                std::vector<wxString> chunks(random() % 3 == 0 ? 100 + random() % 600 : random() % 5);
                for (wxString& chunk : chunks)
                    chunk = RandomChunk(random);
                model.insert(model.begin() + static_cast<long>(at), chunks.begin(), chunks.end());
                history.Insert(at, chunks);
                break;
            }
            case 4:
            {
                if (model.empty())
                    break;
                const size_t first = std::min(at, model.size() - 1);
                history.Erase(first, first + 1);
                model.erase(model.begin() + static_cast<long>(first));
                break;
            }
            default:
            {
                // A cancelled paste takes back what it inserted, whole blocks of it at times.
                const size_t widths[] = {random() % 4, 70 + random() % 80, 500 + random() % 400};
                const size_t last = std::min(model.size(), at + widths[random() % 3]);
                history.Erase(at, last);
                model.erase(model.begin() + static_cast<long>(at), model.begin() + static_cast<long>(last));
                break;
            }
            }
            SCOPED_TRACE(testing::Message() << "step " << step);
            ExpectSame(history, model);
            if (step % 50 == 49)
            {
                ASSERT_EQ(history.Entries(), model);
            }
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

TEST(History, ResizeAssignClearAndSwapKeepTheSums)
{
    History history;
    history.assign(200, wxS("0x61"));
    EXPECT_EQ(history.Offset(130), 520u);
    history.resize(70);
    EXPECT_EQ(history.Length(), 280u);
    history.resize(150);
    EXPECT_EQ(history.Length(), 280u);
    EXPECT_EQ(history.Offset(150), 280u);
    history.push_back(wxS("xyz"));
    EXPECT_EQ(history.Length(), 283u);

    History other{wxS("a"), wxS("bc")};
    history.swap(other);
    EXPECT_EQ(history.Length(), 3u);
    EXPECT_EQ(other.Length(), 283u);
    EXPECT_EQ(other.Offset(151), 283u);
    history.clear();
    EXPECT_TRUE(history.empty());
    EXPECT_EQ(history.Length(), 0u);
    history.Insert(0, wxS("q"));
    EXPECT_EQ(history.Offset(1), 1u);
}
