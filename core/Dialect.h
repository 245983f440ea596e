// SPDX-License-Identifier: GPL-3.0-or-later
// Lists of names as spreadsheets and programs write them: rows of cells separated by a tab, a
// semicolon or a comma, quoted as RFC 4180 says, with LF, CRLF or CR line ends, in UTF-8,
// UTF-16, Windows-1252, ISO-8859-15 or MacRoman, with or without a header row, which may stand
// below a title row or a blank one.
//
// Two pieces, both on plain callbacks so that tests and fuzzers drive them from memory:
//   TRowReader  splits a byte stream into rows of cells (UTF-16 is converted to UTF-8 first);
//   TListRows   finds the header and the name columns, brings each row's cells to UTF-8 and
//               gives its two names, its other cells, or why it has none.
//
// Detection: the encoding and the line ends from the first bytes read, the separator from a
// first line "sep=X" as spreadsheets write it, or else from the first row that is not empty (a
// tab before a semicolon before a comma), the header from its titles (kHeaderTitles: "Prénom",
// "Nom de famille", "First name", ... in any case, with or without accents) among the first rows
// that are not blank. Each can be given instead (TDialectOptions).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace UUtil {

// Reads up to size bytes into buffer; returns the count, 0 at the end of the input, or a
// negative value on a read error.
using TReadFn = std::function<std::ptrdiff_t(char* buffer, std::size_t size)>;

// Utf16: UTF-16 in the byte order its mark, or else its bytes, show.
enum class TEncoding { Detect, Utf8, Utf16Le, Utf16Be, Windows1252, Iso885915, Utf16, MacRoman };
enum class THeader { Detect, Yes, No };

// The longest line a list may hold: far beyond any row of names, and what keeps a line that
// never ends (a binary file, /dev/zero) from taking all the memory. A longer line is read past
// without being kept and gives an error record in its place (kErrorLineTooLong).
inline constexpr std::size_t kLongestLine = std::size_t{256} << 20;

struct TDialectOptions {
    TEncoding encoding = TEncoding::Detect;
    char separator = 0; // '\t', ';' or ','; 0: found on the first row that is not empty
    THeader header = THeader::Detect;
    // The header's row as a spreadsheet numbers it (1-based, blank rows counted); the rows above
    // it are carried, not read. 0: as header says.
    std::int64_t headerRow = 0;
    std::size_t longestLine = kLongestLine; // bytes, line end aside (tests give smaller ones)
    // Lines typed at a terminal: a line end closes a quote left open, since the person typing
    // sees no continuation and every later line would vanish into the quoted cell.
    bool interactive = false;
};

// Whether the encoding is UTF-16 in one byte order or the other.
bool IsUtf16Encoding(TEncoding encoding);

// The name of an encoding in messages and options ("UTF-8", "Windows-1252", ...).
std::string_view EncodingName(TEncoding encoding);

// Whether the first bytes of a file show no text but a binary file: a NUL where no UTF-16 byte
// order mark or pattern explains it (the reader's own test). Text files of any encoding the
// reader knows give false; a batch would read a binary file as lines of garbage.
bool LooksBinary(std::string_view firstBytes);

// The kind of workbook ("XLSX", "ODS", "XLS") whose first bytes these are, "ZIP" for another
// ZIP archive, or empty for anything else: a spreadsheet's own file given where its text is
// expected. A ZIP archive is told by the names of its first parts, an OLE2 file (.xls) by its
// signature.
std::string_view WorkbookKind(std::string_view firstBytes);

// One row of the input. Its cells are the file's own bytes (UTF-8 once UTF-16 is converted, raw
// bytes of a single-byte encoding), quotes taken off.
struct TRow {
    std::int64_t ligne = 0; // the line of the input where the row starts
    // The row as a spreadsheet numbers it: a cell's line breaks do not count, a "sep=" line
    // neither.
    std::int64_t sheetRow = 0;
    // The row's line without its line end when the row is that one line and holds no quote: its
    // cells are then the line cut at each separator (TRowReader::SplitCells), and cells is left
    // empty. Empty otherwise.
    std::string_view line;
    std::vector<std::string_view> cells; // a quoted row's cells; none for an empty line
    bool lost = false;                   // too long for the memory left: read and let go, no cells
    bool tooLong = false;                // longer than the longest line: read and let go, no cells
    bool unclosedQuote = false; // a quote that no line closes: only the row's first line was read
    bool tooManyCells = false;  // more than TRowReader::kMostCells cells: not cut, no cells
    // Per cell of cells, whether it came quoted: a spreadsheet keeps such a cell as text.
    std::vector<bool> quoted;
};

class TRowReader {
public:
    // 128 KiB: few enough reads, and a buffer that stays in the processor's cache.
    static constexpr std::size_t kDefaultChunk = std::size_t{1} << 17;
    // Bytes after a row's line that reads never fill, so that it may be read past its end.
    static constexpr std::size_t kPadding = 64;
    // A quoted cell may hold line breaks, but a quote still open after this many lines (or at the
    // end of the input) is taken as never closed: the row is its first line alone, reported, and
    // reading goes on from the next line. A stray quote never swallows the rest of the file.
    static constexpr int kMostLinesPerRow = 100;
    // How many bytes at the start of the input settle its encoding's family and its line ends.
    static constexpr std::size_t kDetectBytes = 256;
    // The most cells a row may have: far beyond a spreadsheet's widest row (16,384 columns),
    // and what keeps a line of separators from taking memory in proportion to its cells. A row
    // with more gives an error record (kErrorTooManyCells).
    static constexpr std::size_t kMostCells = std::size_t{1} << 16;

    // beforeRead runs before each call of read: a batch flushes its output there, so that lines
    // typed at a terminal are answered at once while a file is still read in large chunks.
    TRowReader(TReadFn read, const TDialectOptions& options, std::function<void()> beforeRead = {},
               std::size_t chunk = kDefaultChunk);

    // The next row; the views stay valid until the next call. Returns false at the end of the
    // input or after a read error (see Failed).
    bool Next(TRow& row);
    // The cells of a row of one line without quotes (TRow::line), which Next leaves uncut.
    static void SplitCells(std::string_view line, char separator,
                           std::vector<std::string_view>& cells);
    bool Failed() const { return failed; }
    // Why the input is not read at all (a byte order mark that contradicts the encoding given),
    // or empty. Next then gives no row.
    const std::string& Refusal() const { return refusal; }
    // From the next row on, the rows are the companion's own TSV: cut at each tab, quotes being
    // plain characters there (its escapes are undone by TListRows).
    void ReadPlainTsv() { plainTsv = true; }
    // How many lines have been read so far.
    std::int64_t Lines() const { return lines; }
    // The separator, once the first row that is not empty has been read (until then the one
    // given, or 0).
    char Separator() const { return separator; }
    // Whether the separator was given, named by a "sep=" line or seen on the first row, rather
    // than taken by default for a row that has none.
    bool SeparatorFound() const { return separatorFound; }
    // A workbook's kind ("XLSX", ...) where the first bytes are a spreadsheet's own file rather
    // than text: Refusal() then says so.
    std::string_view Workbook() const { return workbook; }
    // UTF-16LE or UTF-16BE where the input was found or said to be UTF-16; otherwise the
    // encoding given, or Detect.
    TEncoding ByteEncoding() const { return encoding; }

    // What the first bytes read showed of a single-byte input: characters that are valid UTF-8
    // beyond ASCII, and bytes that are not UTF-8.
    struct TFirstBytes {
        bool utf8 = false;
        bool notUtf8 = false;
        TEncoding singleByte = TEncoding::Detect; // what they show where they are not UTF-8
    };
    const TFirstBytes& FirstBytes() const { return firstBytes; }

private:
    enum class TFill { Read, End, Full };
    TFill Fill(bool mayLose);
    bool Grow(); // false where memory does not allow it
    void Start();
    std::size_t Capacity() const { return bufferSize - kPadding; }
    std::ptrdiff_t ReadConverted(char* to, std::size_t size);
    bool FindLineEnd(std::size_t from, std::size_t& end, std::size_t& next, bool mayLose);
    std::size_t MostCapacity() const;
    void SplitQuoted(std::string_view text, TRow& row);

    bool DetectSeparator(std::string_view text);
    bool DecideLineEnd(const char* base, std::size_t searched, std::size_t available);
    static std::size_t SettledPart(const char* base, std::size_t searched, std::size_t available);

    TReadFn read;
    std::function<void()> beforeRead;
    TDialectOptions options;
    // At least one whole row, then the padding. Grown by realloc, which moves a large block
    // without copying it and leaves the pages that no read has reached untouched: a long line
    // costs about its own size.
    struct TFreeBytes {
        void operator()(char* bytes) const;
    };
    std::unique_ptr<char, TFreeBytes> buffer;
    std::size_t bufferSize = 0;
    std::size_t begin = 0;   // start of the unread bytes
    std::size_t end = 0;     // end of the bytes read so far
    std::size_t scanned = 0; // bytes after begin already known to hold no line end
    bool started = false;
    bool atEnd = false;
    bool rawEnded = false; // UTF-16: the input's end has been read
    bool failed = false;
    bool lineLost = false;
    bool lineTooLong = false; // the line lost is longer than the longest line
    bool converting = false;  // reads go through the UTF-16 conversion (once Start has found it)
    bool lineEndKnown = true; // false until a first line end shows whether lines end in CR alone
    bool plainTsv = false;
    std::string refusal;
    bool dropped = false; // Fill let a lost line's bytes go
    char lineEnd = '\n';  // '\r' for an input whose lines end in CR alone
    char separator = 0;
    bool separatorFound = false;
    std::string_view workbook;
    TEncoding encoding = TEncoding::Detect;
    TFirstBytes firstBytes;
    std::int64_t lines = 0;
    std::int64_t sheetRows = 0;
    std::string raw;      // UTF-16 bytes read but not yet converted
    std::string unquoted; // the cells of a quoted row
};

// One row of a list read for its names.
struct TListRecord {
    // Empty: a blank row (no cell, or only empty ones). Above: a row above the header, carried
    // as it is into a spreadsheet's output and never read for names.
    enum class TKind { Empty, Header, Above, Names, Error };
    TKind kind = TKind::Empty;
    std::int64_t ligne = 0;
    std::int64_t sheetRow = 0;
    std::string_view prenom; // valid UTF-8, when kind is Names
    std::string_view nom;
    std::vector<std::string_view> cells;      // every cell of the row as UTF-8, names included
    std::vector<bool> quoted;                 // per cell: it came quoted (none where empty)
    std::vector<std::string_view> otherCells; // the cells that are not the names
    std::string_view error;                   // French, when kind is Error (a constant text)
    std::string_view shortError; // the same without its advice, for errors said once in full
    bool adviceOnce = false;     // error has advice that a batch gives once on its error stream
};

// What a header's title names, in kHeaderTitles.
enum class TTitleRole { Prenom, Nom, FullName };

// A header title as people write it, folded as NormalizeName folds (letters and digits only),
// and what it names.
struct THeaderTitle {
    std::string_view folded;
    TTitleRole role;
};

// The titles a header row is known by: French and English, as spreadsheets of members, clients
// and pupils title their columns. "Prénom(s)", "PRENOM " and "prénoms" all fold to "prenoms" or
// "prenom"; the first cell of a row with each role wins.
inline constexpr THeaderTitle kHeaderTitles[] = {
    {"prenom", TTitleRole::Prenom},        {"prenoms", TTitleRole::Prenom},
    {"prenomusuel", TTitleRole::Prenom},   {"premierprenom", TTitleRole::Prenom},
    {"firstname", TTitleRole::Prenom},     {"givenname", TTitleRole::Prenom},
    {"forename", TTitleRole::Prenom},      {"nom", TTitleRole::Nom},
    {"nomdefamille", TTitleRole::Nom},     {"nomdusage", TTitleRole::Nom},
    {"nomdenaissance", TTitleRole::Nom},   {"nompatronymique", TTitleRole::Nom},
    {"nommarital", TTitleRole::Nom},       {"lastname", TTitleRole::Nom},
    {"surname", TTitleRole::Nom},          {"familyname", TTitleRole::Nom},
    {"nomcomplet", TTitleRole::FullName},  {"nometprenom", TTitleRole::FullName},
    {"prenometnom", TTitleRole::FullName}, {"nomprenom", TTitleRole::FullName},
    {"prenomnom", TTitleRole::FullName},   {"fullname", TTitleRole::FullName},
    {"name", TTitleRole::FullName},
};

class TListRows {
public:
    // How many rows that are not blank are looked at for the header, and how many rows in all:
    // a title row or two, a note, a blank row, then the header, as sheets are made.
    static constexpr int kHeaderSearchRows = 10;
    static constexpr int kHeaderSearchAllRows = 100;

    TListRows(const TRowReader& reader, const TDialectOptions& options)
        : reader(reader)
        , options(options) {}

    // Looks at a row for the header while the list is not settled: settles it once the header
    // is found, or once no header can come any more. The rows looked at are then given to Read
    // again, in their order: those above the header come back as Above.
    void Search(const TRow& row);
    // No header came before the input's end: the rows looked at are the list's first rows.
    void SettleWithoutHeader();

    // Reads one row of the reader. The views stay valid until the next call. On a list not yet
    // settled, the row is looked at first and, if it does not settle the list, taken as its
    // first row.
    const TListRecord& Read(const TRow& row);

    // The header's titles (UTF-8), once the list is settled; without a header, "Prénom" and
    // "Nom" in the name columns and "Colonne N" beside them, as wide as the first row.
    const std::vector<std::string_view>& Titles() const { return titleViews; }
    bool HeaderSeen() const { return headerSeen; }
    // The header's row as the spreadsheet numbers it, 0 without one: rows up to it are no
    // readings.
    std::int64_t HeaderRow() const { return headerRow; }
    // The header is the companion's own TSV header: the rows hold its escapes.
    bool CompanionTsv() const { return companionTsv; }
    // The header and the columns are settled.
    bool Settled() const { return settled; }
    // The names are the first two of exactly two cells, nothing converts the row's bytes (no
    // single-byte encoding has been found, so a line beyond ASCII must be UTF-8 or an error), no
    // header is still to come and none titles a column of whole names: what the batch's fast
    // path may take whole.
    bool PlainTwoColumns() const;
    // A notice for the error stream, once: the input was found to be in a single-byte encoding
    // rather than UTF-8, or a first row taken as the header by --header holds no title. Taken
    // here.
    std::string_view TakeNotice();
    // A line of valid UTF-8 beyond ASCII was read elsewhere (the batch's fast path): the input
    // is UTF-8, as if this had read it.
    void NoteUtf8();
    // The single-byte encoding the rows are read in so far (Detect while only ASCII was seen).
    TEncoding TextEncoding() const { return text; }

private:
    bool ToUtf8(const std::vector<std::string_view>& cells);
    void UndoTsvEscapes();
    bool FailUtf8(const std::vector<std::string_view>& cells);
    bool Refuse(std::string_view error, std::string_view shortError = {});
    void Settle(const TRow* header);
    const std::vector<std::string_view>& CellsOf(const TRow& row);
    const TListRecord& Fail(std::string_view error, std::string_view shortError = {},
                            bool adviceOnce = false);

    const TRowReader& reader;
    TDialectOptions options;
    TEncoding text = TEncoding::Detect;
    bool settled = false;
    bool headerSeen = false;
    bool textFromInput = false; // text was detected, not given
    bool textByDefault = false; // Windows-1252, where no byte showed an encoding
    bool noticeDue = false;
    bool headerNoticeDue = false;
    bool companionTsv = false;
    bool fullNames = false;     // the header titles one column of whole names
    std::int64_t headerRow = 0; // the header's sheet row, 0 without one
    int rowsSearched = 0;       // not blank
    int allRowsSearched = 0;
    std::size_t firstWidth = 0; // cells of the first row that is not blank
    std::size_t prenomColumn = 0;
    std::size_t nomColumn = 1;
    std::vector<std::string> titles;
    std::vector<std::string_view> titleViews;
    std::string converted;
    std::string unescaped;
    std::vector<std::string_view> split; // the cells of a row of one line without quotes
    TListRecord record;
};

inline constexpr std::string_view kErrorNoTab = "aucune tabulation : attendu « prénom<TAB>nom »";
inline constexpr std::string_view kErrorNoSemicolon =
    "aucun point-virgule : attendu « prénom;nom »";
inline constexpr std::string_view kErrorNoComma = "aucune virgule : attendu « prénom,nom »";
inline constexpr std::string_view kErrorShortRow =
    "ligne trop courte : il manque la colonne du prénom ou du nom";
inline constexpr std::string_view kErrorUnclosedQuote =
    "guillemet jamais fermé : la ligne est lue seule, la lecture reprend à la suivante";
inline constexpr std::string_view kErrorPrenomUtf8 = "le prénom n'est pas du texte UTF-8 valide";
inline constexpr std::string_view kErrorNomUtf8 = "le nom n'est pas du texte UTF-8 valide";
inline constexpr std::string_view kErrorCellUtf8 = "une cellule n'est pas du texte UTF-8 valide";
inline constexpr std::string_view kErrorUndefinedCp1252 =
    "un octet sans caractère en Windows-1252 (0x81, 0x8D, 0x8F, 0x90 ou 0x9D) : le fichier est-il "
    "dans un autre codage ? donnez-le avec --encoding";
inline constexpr std::string_view kErrorTooManyCells =
    "trop de cellules : plus de 65 536, la ligne n'est pas lue";
inline constexpr std::string_view kNoticeHeaderWithoutTitles =
    "--header : la première ligne ne porte aucun titre « Prénom » ou « Nom » ; elle est lue "
    "comme en-tête et ne donne pas de lecture";
inline constexpr std::string_view kErrorUtf16 = "une cellule n'est pas du texte UTF-16 valide";
// A file that mixes two encodings: no conversion of the whole file would read every line right.
inline constexpr std::string_view kErrorMixedNotUtf8 =
    "pas du texte UTF-8 valide, dans un fichier dont d'autres lignes sont en UTF-8 : le fichier "
    "mêle deux codages ; corrigez ces lignes, ou donnez le codage de tout le fichier avec "
    "--encoding";
inline constexpr std::string_view kErrorMixedShortNotUtf8 =
    "pas du texte UTF-8 valide, dans un fichier dont d'autres lignes sont en UTF-8";
inline constexpr std::string_view kErrorMixedUtf8 =
    "du texte UTF-8, dans un fichier lu en Windows-1252 : le fichier mêle deux codages ; "
    "corrigez ces lignes, ou donnez le codage de tout le fichier avec --encoding";
inline constexpr std::string_view kErrorMixedShortUtf8 =
    "du texte UTF-8, dans un fichier lu en Windows-1252";
inline constexpr std::string_view kErrorMixedUtf8Iso =
    "du texte UTF-8, dans un fichier lu en ISO-8859-15 : le fichier mêle deux codages ; "
    "corrigez ces lignes, ou donnez le codage de tout le fichier avec --encoding";
inline constexpr std::string_view kErrorMixedShortUtf8Iso =
    "du texte UTF-8, dans un fichier lu en ISO-8859-15";
inline constexpr std::string_view kErrorMixedUtf8Mac =
    "du texte UTF-8, dans un fichier lu en MacRoman : le fichier mêle deux codages ; "
    "corrigez ces lignes, ou donnez le codage de tout le fichier avec --encoding";
inline constexpr std::string_view kErrorMixedShortUtf8Mac =
    "du texte UTF-8, dans un fichier lu en MacRoman";
inline constexpr std::string_view kNoticeWindows1252 =
    "pas du texte UTF-8 : lu en Windows-1252 (--encoding iso-8859-15 ou --encoding macintosh "
    "pour un fichier dans l'un de ces codages)";
inline constexpr std::string_view kNoticeIso885915 =
    "pas du texte UTF-8 : lu en ISO-8859-15, que ses caractères (€, Œ, Ÿ) désignent "
    "(--encoding windows-1252 pour un fichier en Windows-1252)";
inline constexpr std::string_view kNoticeMacRoman =
    "pas du texte UTF-8 : lu en MacRoman (« CSV Macintosh »), que ses lettres accentuées "
    "désignent (--encoding windows-1252 pour un fichier en Windows-1252)";
// A row of other cells whose two name cells are both empty.
inline constexpr std::string_view kErrorNoNames =
    "ni prénom ni nom : les deux cellules des noms sont vides";
// One cell holding a whole name, or a header that titles one column of whole names.
inline constexpr std::string_view kErrorFullName =
    "une seule colonne de noms : séparez le prénom et le nom en deux colonnes";
inline constexpr std::string_view kErrorFullNameTab =
    "une seule colonne de noms : séparez le prénom et le nom en deux colonnes, « prénom<TAB>nom »";
inline constexpr std::string_view kErrorFullNameSemicolon =
    "une seule colonne de noms : séparez le prénom et le nom en deux colonnes, « prénom;nom »";
inline constexpr std::string_view kErrorFullNameComma =
    "une seule colonne de noms : séparez le prénom et le nom en deux colonnes, « prénom,nom »";
inline constexpr std::string_view kErrorFullNameHeader =
    "une seule colonne de noms : l'en-tête titre une colonne de noms complets ; séparez le "
    "prénom et le nom en deux colonnes, « Prénom » et « Nom »";
inline constexpr std::string_view kErrorLineTooLong =
    "ligne trop longue : plus de 256 Mio, elle n'est pas lue";
// A row that the memory left does not suffice to read or to compute.
inline constexpr std::string_view kErrorMemory = "mémoire insuffisante pour cette ligne";

} // namespace UUtil
