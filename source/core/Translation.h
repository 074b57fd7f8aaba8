// The translation rule and everything around it that needs no display: the character table,
// table lines, whole texts converted in one go, history offsets and the key byte of a keystroke.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "History.h"
#include "WorkSteps.h"

using CharTable = std::map<std::string, std::string>;

// Upper-case hex of the byte taken as signed and widened to int: 0xC0 gives "FFFFFFC0".
std::string CharToHex(char c);

// The output chunk of one character: table mode looks the one-byte key up (hit: prefix + code,
// miss: passThrough alone); hex mode gives prefix + CharToHex.
wxString OutputChunk(bool tableLoaded, const CharTable& table, char keyByte,
                     const wxString& passThrough, const wxString& prefix);

// Cuts a table line at every separator, drops empty pieces, returns the first two.
std::pair<std::string, std::string> SplitLine(const std::string& line, const std::string& separator);

// Adds the entry of one non-empty table line (later lines overwrite earlier ones).
void AddTableLine(CharTable& table, const std::string& line, const std::string& separator, bool inverse);

// Whether a table line is a comment, which makes no entry: it starts with '#', ';' or "//". In inverse
// mode "#=23" and ";=3B" are the entries of '#' and ';' themselves, not comments.
bool IsCommentLine(const std::string& line, const std::string& separator, bool inverse);

// How a table file is written. Tables come from every kind of editor: a file that starts with a
// byte-order mark is Unicode text, and so is one whose bytes are all valid UTF-8 with at least one
// multi-byte sequence among them, which Russian text in Windows-1251 never is one character a line
// and hardly ever otherwise. Any other file is Windows-1251 bytes.
enum class TableEncoding
{
    Windows1251,
    Utf8,
    Utf16LE,
    Utf16BE,
};
TableEncoding TableEncodingOf(const std::string& bytes);

// Reads a whole table file. Lines end at LF; a CR directly before an LF is dropped so CR LF and LF
// files give the same table, any other CR is content. A Unicode table is read as the same table saved
// as Windows-1251 would be: its byte-order mark is no part of the first line, and each key and code is
// taken to Windows-1251 once the line is cut, a character without a byte staying in a key as its UTF-8
// bytes (so that the entry, two bytes or more, never matches) and becoming "?" in a code; a byte of a
// file with the UTF-8 mark that is no UTF-8 is such a character (U+FFFD). Returns false when reading
// stopped on a read error: the entries of the lines read whole before it stay in `table`.
bool ReadTable(std::istream& in, const std::string& separator, bool inverse, CharTable& table);

// Whether any entry can ever match: translation looks up one-byte keys only.
bool CanEverMatch(const CharTable& table);

// Why a table that was read can convert nothing, for the word the user gets. `Works` when it can.
enum class TableTrouble
{
    Works,
    NoEntries,     // nothing but blank and comment lines
    OtherMode,     // the same file read in the other mode would convert
    NoCharacters,  // neither mode gives a key of one character: an encoding not read, or no such key
};

struct TableReading
{
    bool complete = true; // false: a read error ended the file
    TableEncoding encoding = TableEncoding::Windows1251;
    TableTrouble trouble = TableTrouble::Works;
};

// ReadTable, telling what the file was and whether the table can work.
TableReading ReadTableFile(std::istream& in, const std::string& separator, bool inverse, CharTable& table);

// Reads a source file to its end. Returns false when reading stopped on a read error (the bytes
// read so far stay in `bytes`).
bool ReadAllBytes(std::istream& in, std::string& bytes);

// Text converted in one go: what goes into the left pane, what goes into the right pane, and
// one history entry per character. right == concatenation of chunks.
struct ConvertedText
{
    wxString echo;
    wxString output;
    std::vector<wxString> chunks;
};

// A source file's bytes, one character each, except that a CR directly followed by an LF is one line
// end: one character, one entry whose chunk holds both codes. False when `steps` stopped it; `out`
// then holds part of the text and is to be thrown away.
bool ConvertSourceBytes(const char* bytes, size_t count, bool tableLoaded, const CharTable& table,
                        const wxString& prefix, ConvertedText& out, const WorkSteps& steps = {});

// Clipboard text, one entry per UTF-16 code unit; the steps count the text's units as wxString holds
// them. False when `steps` stopped it, as above.
bool ConvertPastedText(const wxString& text, bool tableLoaded, const CharTable& table,
                       const wxString& prefix, ConvertedText& out, const WorkSteps& steps = {});

// What a conversion adds, found without making it, so that one too big for the memory can be refused
// before it starts: history entries (each with its one left-pane character) and right-pane characters.
struct ConversionSize
{
    std::uint64_t entries = 0;
    std::uint64_t outputLength = 0;
};

ConversionSize MeasureSourceBytes(const char* bytes, size_t count, bool tableLoaded, const CharTable& table,
                                  const wxString& prefix);
ConversionSize MeasurePastedText(const wxString& text, bool tableLoaded, const CharTable& table,
                                 const wxString& prefix);

// Sum of the lengths of history entries [0, count).
size_t ChunkOffset(const History& history, size_t count);

// The right-pane span that mirrors left-pane selection [from, to); `to` is limited to the history.
std::pair<long, long> MirrorRange(const History& history, long from, long to);

// The key byte of a typed character. On Windows the key code carries the code-page byte; elsewhere
// the character itself is narrowed (0 when the code page has no byte), and keys without a character
// give the low 8 bits of the key code.
char KeyByteOfKey(int keyCode, wxUniChar unicodeKey);

// Whether a typed character has a byte in the code page. False only for a character the code page
// lacks (which KeyByteOfKey would give as 0); a key without a character keeps its key code.
bool KeyHasCodePageByte(int keyCode, wxUniChar unicodeKey);

// Whether a character event's key code stands for a character: wx gives the keys without one (arrows,
// Home, End, Page Up and Down, Insert, the function keys, the keypad's navigation keys) codes from 256
// up. Delete (127), Escape (27) and Ctrl with a letter (1 to 26) are characters of the code page.
bool KeyCodeHasCharacter(int keyCode);
