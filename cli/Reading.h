// SPDX-License-Identifier: GPL-3.0-or-later
// One reading of two typed names and the three ways the companion writes it: as text under the
// window's labels, as a JSON object, and as a TSV row.
#pragma once

#include "cli/Format.h"
#include "cli/RecordTexts.h"
#include "core/UUtil.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace VelmarinCli {

// Room for the Windows-1252 forms of non-ASCII names, reused from one record to the next.
struct TReadingScratch {
    std::string prenom;
    std::string nom;
};

struct TReading {
    std::string_view prenom; // the names as given (valid UTF-8)
    std::string_view nom;
    UUtil::TResultSheet sheet;
};

// Both names must be valid UTF-8. The views of the result point into the arguments.
TReading ComputeReading(std::string_view prenomUtf8, std::string_view nomUtf8,
                        TReadingScratch& scratch);

// The window's labels, in its order.
inline constexpr std::string_view kLabelDieu = "Dieu Intérieur";
inline constexpr std::string_view kLabelGuide = "Guide Intérieur";
inline constexpr std::string_view kLabelVoix = "Voix Intérieure";
inline constexpr std::string_view kLabelVelmarin = "Velmarin";
inline constexpr std::string_view kLabelEssence = "Essence du Velmarin";

// The reading field by field: each label on its own line, the field's lines below it indented by
// two spaces, an empty line between fields. With ansiBold, the bold runs of the angel fragments
// (the angel's name) are wrapped in ESC[1m ... ESC[0m.
std::string RenderReadingText(const TReading& reading, bool ansiBold);

// {"ligne":N,"prenom":...,"nom":...,"dieu":...,"guide":...,"voix":...,"velmarin":...,
//  "essence":...,"textes":{"dieu":...,"guide":...,"voix":...,"essence":...}}
// "ligne" only when ligne > 0. With detailFollows the object is left open after ',"detail":', for
// the caller to write the explanation and the closing brace. No line break is appended.
void AppendJsonReading(std::string& out, const TReading& reading, std::int64_t ligne,
                       bool detailFollows = false);

// The TSV columns, in order; "detail" only with the explanation.
//   ligne prenom nom dieu guide voix velmarin essence
//   texte_dieu texte_guide texte_voix texte_essence erreur [detail]
// A reading leaves "erreur" empty; a malformed record fills only "ligne" and "erreur".
void AppendTsvHeader(std::string& out, bool withDetail);

// The raw forms behind the Append functions above, for the batch's output block: each record is
// written straight into room reserved for its bound, with no string in between.
struct TRecord {
    std::string_view ligne;  // the line number in decimal; empty: no "ligne" key (JSON only)
    std::string_view prenom; // the names as typed (valid UTF-8)
    std::string_view nom;
    bool namesPlain = false; // neither name holds a byte to escape: both are copied whole
    bool padded = false;     // the line number and the names may be copied in whole pieces
                             // (see TPaddedText): they lie in the batch's padded buffers
    UUtil::TReadingNumbers numbers;
    // The explanation is written after the record, straight into the output: the JSON object is
    // left open after ',"detail":', the TSV row after the tab that opens the "detail" column.
    bool detailFollows = false;
};

// The most bytes each writer can produce for the record: the fixed pieces and the five numbers
// (at most kRecordFixedBound), the four texts, the line number, the names escaped, and what a
// copy in whole pieces may write past its end.
inline constexpr std::size_t kRecordFixedBound = 256;

inline std::size_t JsonReadingBound(const TRecord& record) {
    return kRecordFixedBound + 4 * RecordTexts().Longest() + record.ligne.size() +
           JsonStringBound(record.prenom.size()) + JsonStringBound(record.nom.size()) + kCopyPiece;
}

inline std::size_t TsvReadingBound(const TRecord& record) {
    return kRecordFixedBound + 4 * RecordTexts().Longest() + record.ligne.size() +
           TsvFieldBound(record.prenom.size()) + TsvFieldBound(record.nom.size()) + kCopyPiece;
}

char* WriteJsonReading(char* out, const TRecord& record);
char* WriteTsvReading(char* out, const TRecord& record);

std::size_t ErrorRecordBound(std::string_view ligne, std::string_view message);
char* WriteJsonError(char* out, std::string_view ligne, std::string_view message);
char* WriteTsvError(char* out, std::string_view ligne, std::string_view message, bool withDetail);

} // namespace VelmarinCli
