// SPDX-License-Identifier: GPL-3.0-or-later
// The window-free heart of Le Velmarin des Lettres: name arithmetic, the angel and essence tables,
// and the assembly of one reading.
//
// Everything here works on Windows-1252 bytes held in std::string / std::string_view; the window
// and the command line convert typed Unicode text once, at their edge (core/Edge.h), before
// calling in. Nothing here keeps state (but a TPairMemo, in its caller's hands), allocates behind a
// caller's back beyond the strings it returns, or fails: every byte string of every length gives
// a defined result.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace UUtil {

// ---------------------------------------------------------------------------------------------
// Name arithmetic
// ---------------------------------------------------------------------------------------------

// Folds a typed name to the letters a-z and the digits 0-9, in order: ASCII capitals become small,
// accented Latin letters become their base letter, everything else (spaces, hyphens, apostrophes,
// ligatures, ß, ...) is dropped. Normalizing twice changes nothing.
std::string NormalizeName(std::string_view text);

// Sum of the letter values of the normalized text: a = 1 ... z = 26, a digit counts its own value.
// 64-bit, so that even a pasted name of billions of letters cannot overflow.
std::int64_t NameValue(std::string_view text);

// True exactly for a, e, i, o, u and y (small letters: it is applied to normalized text).
bool IsVowel(char c);

// The vowels (wantVowels) or the consonants and digits (!wantVowels) of the normalized text.
std::string SelectLetters(std::string_view text, bool wantVowels);

// While n > 72, subtract 72; values of 72 or less (0 and negatives included) pass unchanged.
// Computed in constant time with exactly the results of the repeated subtraction.
constexpr std::int64_t Reduce72(std::int64_t n) {
    return n > 72 ? (n - 73) % 72 + 1 : n;
}

// Reduce72(x + y - round(sqrt(x^2 + y^2))), the hypotenuse taken in the scaled form with a 64-bit
// significand and rounded to nearest, ties to even. Lies in 0..72 for non-negative inputs.
std::int64_t PairNumber(std::int64_t x, std::int64_t y);

// The steps of one pair number, for callers that show how it comes about. `rounded` and
// `reduced` are the very values PairNumber works with; `hypotenuse` is only for showing.
struct TPairSteps {
    std::int64_t x = 0;
    std::int64_t y = 0;
    double hypotenuse = 0;       // sqrt(x^2 + y^2), to double precision
    std::uint64_t rounded = 0;   // the length rounded to nearest, as the reading rounds it
    bool whole = false;          // x^2 + y^2 is the square of `rounded`: nothing was rounded
    std::int64_t difference = 0; // x + y - rounded (clamped to the 64-bit range)
    std::int64_t reduced = 0;    // Reduce72(difference), equal to PairNumber(x, y)
};
TPairSteps PairSteps(std::int64_t x, std::int64_t y);

// The four numbers of a reading; each takes the first name, then the last name, as typed.
int DieuNumber(std::string_view prenom, std::string_view nom);    // whole names
int GuideNumber(std::string_view prenom, std::string_view nom);   // vowels only
int VoixNumber(std::string_view prenom, std::string_view nom);    // consonants and digits
int EssenceNumber(std::string_view prenom, std::string_view nom); // what the three leave over

// The three name values of one name, computed in a single pass without building a string.
struct TNameSums {
    std::int64_t all = 0;
    std::int64_t vowels = 0;
    std::int64_t consonants = 0;
};
TNameSums NameSums(std::string_view text);

// All the numbers of a reading at once, each name read once.
struct TReadingNumbers {
    int dieu = 0;
    int guide = 0;
    int voix = 0;
    int essence = 0;
    int sum = 0; // dieu + guide + voix as they came out (a 0 counts 0): the "Velmarin", 0..216

    friend bool operator==(const TReadingNumbers&, const TReadingNumbers&) = default;
};
TReadingNumbers ReadingNumbers(std::string_view prenom, std::string_view nom);

// The numbers of one reading after another from the names' sums, as ReadingNumbers gives them,
// with the pair number of each pair of small sums kept once worked out: a list's names give the
// same few hundred sums again and again, and a pair number costs a square root. The table is the
// memo's own (64 KiB); a sum past it is worked out each time.
class TPairMemo {
public:
    TPairMemo();
    TReadingNumbers Numbers(const TNameSums& prenom, const TNameSums& nom);

private:
    static constexpr std::size_t kSide = 256;      // nearly every name's sums are below
    static constexpr std::uint8_t kUnknown = 0xFF; // a pair number of sums is at most 72
    std::array<std::uint8_t, kSide * kSide> known; // PairNumber(x, y) at x * kSide + y
};

// The steps of the essence number, for callers that show how it comes about: the two name values
// less the three pair numbers, then reduced. `numbers` are the very numbers ReadingNumbers gives.
struct TEssenceSteps {
    std::int64_t prenom = 0;     // the first name's value
    std::int64_t nom = 0;        // the last name's value
    std::int64_t difference = 0; // prenom + nom - dieu - guide - voix, before the reduction
    TReadingNumbers numbers;     // numbers.essence is Reduce72(difference)
};
TEssenceSteps EssenceSteps(const TNameSums& prenom, const TNameSums& nom);

// ---------------------------------------------------------------------------------------------
// Reference texts
// ---------------------------------------------------------------------------------------------

// One row of the angel table: the angel's name, then its rich-text fragment.
using TArrayOfString = std::array<std::string_view, 2>;

inline constexpr int kFirstRow = 1;
inline constexpr int kLastRow = 72;

constexpr bool IsRow(std::int64_t n) {
    return n >= kFirstRow && n <= kLastRow;
}

// The rich-text fragment of angel row n (1..72): the name in bold, an empty line, the attribute
// phrase. Outside 1..72 there is no row: the result is empty.
std::string_view AngelText(int n);
// The row itself (name and fragment); both empty outside 1..72.
TArrayOfString AngelRow(int n);

// The essence phrase of row n (1..72), Windows-1252; empty outside 1..72.
std::string_view EssenceText(int n);

// ---------------------------------------------------------------------------------------------
// One reading, as the window shows it
// ---------------------------------------------------------------------------------------------

// The apologies shown where a number selects no row (Windows-1252).
inline constexpr std::string_view kNoAngel = "D\xE9sol\xE9, aucun Dieu ne correspond.";
inline constexpr std::string_view kNoEssence = "D\xE9sol\xE9, aucune Essence ne correspond.";

// What one result pane receives: a rich-text fragment that replaces its text, or the plain
// apology line appended to the cleared pane.
enum class TContentKind { RichText, PlainLine };

struct TPaneContent {
    TContentKind kind = TContentKind::PlainLine;
    std::string_view text; // points into the constant tables: never dangles
};

// The angel fragment of n when 1..72, else the apology line.
TPaneContent AngelContent(std::int64_t n);
// The essence phrase of n when 1..72, else the essence apology.
std::string_view EssenceContent(std::int64_t n);

// Everything one reading shows: the five contents in the order the window fills them, and the
// numbers they came from, the sum included. Every front end (the window, the companion, the web
// binding) shows a reading from one such sheet.
struct TResultSheet {
    TPaneContent dieu;
    TPaneContent guide;
    TPaneContent voix;
    std::string sum;          // decimal text of numbers.sum, "0" when all three are 0
    std::string_view essence; // the phrase or the essence apology
    TReadingNumbers numbers;
};

TResultSheet ComputeResultSheet(std::string_view prenom, std::string_view nom);
// The same sheet from numbers already computed (for a name read in pieces, from its sums).
TResultSheet ResultSheetOfNumbers(const TReadingNumbers& numbers);

} // namespace UUtil
