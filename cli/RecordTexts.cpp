// SPDX-License-Identifier: GPL-3.0-or-later
// The angel and essence texts as plain UTF-8, JSON and TSV, built once on first use.
#include "cli/RecordTexts.h"

#include "cli/NameEdge.h"
#include "core/RichText.h"

#include <algorithm>

namespace VelmarinCli {

namespace {

TTextForms MakeForms(std::string utf8) {
    TTextForms forms;
    AppendJsonString(forms.json, utf8);
    AppendTsvField(forms.tsv, utf8);
    forms.utf8 = std::move(utf8);
    return forms;
}

// Index 0 holds the apology, 1..72 the rows; built on first use (thread-safe static init).
using TFormsTable = std::array<TTextForms, UUtil::kLastRow + 1>;

const TFormsTable& AngelTable() {
    static const TFormsTable table = [] {
        TFormsTable t;
        for (int n = 0; n <= UUtil::kLastRow; ++n)
            t[static_cast<std::size_t>(n)] = MakeForms(PanePlainText(UUtil::AngelContent(n)));
        return t;
    }();
    return table;
}

const TFormsTable& EssenceTable() {
    static const TFormsTable table = [] {
        TFormsTable t;
        for (int n = 0; n <= UUtil::kLastRow; ++n)
            t[static_cast<std::size_t>(n)] = MakeForms(Utf8(UUtil::EssenceContent(n)));
        return t;
    }();
    return table;
}

} // namespace

std::string PanePlainText(const UUtil::TPaneContent& content) {
    if (content.kind == UUtil::TContentKind::RichText)
        return Utf8(UUtil::PlainText(UUtil::ReadRichText(content.text)));
    return Utf8(content.text);
}

const TTextForms& AngelPaneForms(std::int64_t n) {
    return AngelTable()[UUtil::IsRow(n) ? static_cast<std::size_t>(n) : 0];
}

const TTextForms& EssenceForms(std::int64_t n) {
    return EssenceTable()[UUtil::IsRow(n) ? static_cast<std::size_t>(n) : 0];
}

TRecordTextTable::TRecordTextTable() {
    // Each form at the start of a piece, with a whole piece of room after it; the block is filled
    // before any view into it is taken, so that it never moves afterwards.
    const auto padded = [](std::size_t size) { return (size / kCopyPiece + 1) * kCopyPiece; };
    std::size_t total = 0;
    for (std::int64_t n = 0; n <= UUtil::kLastRow; ++n)
        for (const TTextForms* forms : {&AngelPaneForms(n), &EssenceForms(n)})
            total += padded(forms->json.size()) + padded(forms->tsv.size());
    block_.assign(total, '\0');
    std::size_t at = 0;
    const auto place = [&](const std::string& form) {
        form.copy(block_.data() + at, form.size());
        const TPaddedText text{block_.data() + at, form.size()};
        at += padded(form.size());
        longest_ = std::max(longest_, form.size());
        return text;
    };
    for (std::int64_t n = 0; n <= UUtil::kLastRow; ++n) {
        const auto row = static_cast<std::size_t>(n);
        angels_[row] = {place(AngelPaneForms(n).json), place(AngelPaneForms(n).tsv)};
        essences_[row] = {place(EssenceForms(n).json), place(EssenceForms(n).tsv)};
    }
}

} // namespace VelmarinCli
