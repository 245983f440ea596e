// SPDX-License-Identifier: GPL-3.0-or-later
// The angel and essence texts as plain UTF-8, JSON and TSV, built once on first use.
#include "cli/RecordTexts.h"

#include "cli/Format.h"
#include "cli/NameEdge.h"
#include "core/RichText.h"

#include <algorithm>
#include <vector>

namespace VelmarinCli {

std::string PanePlainText(const UUtil::TPaneContent& content) {
    if (content.kind == UUtil::TContentKind::RichText)
        return Utf8(UUtil::PlainText(UUtil::ReadRichText(content.text)));
    return Utf8(content.text);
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
        AppendJsonString(json, utf8);
        AppendTsvField(tsv, utf8);
        for (std::string* form : {&utf8, &json, &tsv}) {
            longest = std::max(longest, form->size());
            block.append(*form);
            forms.push_back(std::move(*form));
        }
    };
    for (int n = 0; n <= UUtil::kLastRow; ++n) {
        const auto row = static_cast<std::size_t>(n);
        add(angels[row], PanePlainText(UUtil::AngelContent(n)));
        add(essences[row], Utf8(UUtil::EssenceContent(n)));
    }
    block.append(kTextFormsSlack, '\0');
    std::size_t at = 0;
    const auto next = [&](std::size_t i) {
        const std::string_view view(block.data() + at, forms[i].size());
        at += forms[i].size();
        return view;
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i]->utf8 = next(3 * i);
        entries[i]->json = next(3 * i + 1);
        entries[i]->tsv = next(3 * i + 2);
    }
}

} // namespace VelmarinCli
