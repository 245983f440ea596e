// SPDX-License-Identifier: GPL-3.0-or-later
// The angel and essence texts as plain UTF-8, JSON and TSV, built once on first use.
#include "core/RecordTexts.h"

#include "core/Cp1252.h"
#include "core/Format.h"
#include "core/RichText.h"

#include <algorithm>
#include <vector>

namespace UUtil {

std::string PanePlainText(const TPaneContent& content) {
    if (content.kind == TContentKind::RichText)
        return Utf8FromCp1252(PlainText(ReadRichText(content.text)));
    return Utf8FromCp1252(content.text);
}

TTextRows::TTextRows() {
    // Every form in one block, in the order of the entries; the block is complete before any
    // view into it is taken, so that it never moves afterwards.
    std::vector<TTextForms*> entries;
    std::vector<std::string> forms;
    const auto add = [&](TTextForms& entry, std::string utf8) {
        entries.push_back(&entry);
        std::string json;
        std::string tsv;
        std::string csv;
        AppendJsonString(json, utf8);
        AppendTsvField(tsv, utf8);
        // Always quoted, so that one form serves every separator; no fixed text needs more than
        // AppendCsvCell's quoting (none starts like a formula or holds a hidden character).
        csv.push_back('"');
        for (const char c : utf8)
            csv.append(c == '"' ? "\"\"" : std::string(1, c));
        csv.push_back('"');
        for (std::string* form : {&utf8, &json, &tsv, &csv}) {
            longest = std::max(longest, form->size());
            block.append(*form);
            forms.push_back(std::move(*form));
        }
    };
    for (int n = 0; n <= kLastRow; ++n) {
        const auto row = static_cast<std::size_t>(n);
        add(angels[row], PanePlainText(AngelContent(n)));
        add(essences[row], Utf8FromCp1252(EssenceContent(n)));
    }
    block.append(kTextFormsSlack, '\0');
    std::size_t at = 0;
    const auto next = [&](std::size_t i) {
        const std::string_view view(block.data() + at, forms[i].size());
        at += forms[i].size();
        return view;
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i]->utf8 = next(4 * i);
        entries[i]->json = next(4 * i + 1);
        entries[i]->tsv = next(4 * i + 2);
        entries[i]->csv = next(4 * i + 3);
    }
}

} // namespace UUtil
