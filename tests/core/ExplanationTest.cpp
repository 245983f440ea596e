// SPDX-License-Identifier: GPL-3.0-or-later
// The core's explanation over a test composer (names taken as already composed): the page's
// words say the very lines of the text report, and a bound lists the first characters and
// letters with counts of all of them.
#include "core/Explanation.h"

#include "core/Cp1252.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace UUtil;

namespace {

// The first function puts the Windows-1252 form of the UTF-8 into scratch and returns a view of
// scratch. That view is valid only while scratch is unchanged.
const TNameComposer kAsGiven{[](std::string_view utf8, std::string& scratch) {
                                 scratch = Cp1252FromUtf8(utf8);
                                 return std::string_view(scratch);
                             },
                             [](std::string_view utf8, const std::function<bool(char32_t)>& visit) {
                                 // A byte that does not decode (length 0) is stepped over one at a
                                 // time and never visited. The walk ends early when visit returns
                                 // false.
                                 for (std::size_t i = 0; i < utf8.size();) {
                                     char32_t cp = 0;
                                     const std::size_t length = DecodeUtf8(utf8, i, cp);
                                     i += length == 0 ? 1 : length;
                                     if (length != 0 && !visit(cp))
                                         return;
                                 }
                             }};

// This is the visibility test given to WriteExplanationText: above space and not a hidden
// character.
bool Visible(char32_t cp) {
    return cp > 0x20 && !IsHiddenCharacter(cp);
}

// This collects every byte the sink delivers, in blocks of kExplanationBlock. The Flush call is
// needed, or bytes still held in the last block never reach out.
std::string Written(const std::function<void(TSink&)>& write) {
    std::string out;
    TSink sink(
        [&out](std::string_view bytes) {
            out.append(bytes);
            return true;
        },
        kExplanationBlock);
    write(sink);
    sink.Flush();
    return out;
}

// The words are built with the same composer as the text report, so the two can be compared line
// by line. A bound of 0 is what the first test passes.
std::string Words(std::string_view prenom, std::string_view nom, std::size_t bound) {
    const TExplanation explanation(prenom, nom, kAsGiven);
    return Written([&](TSink& sink) {
        WriteExplanationWords(explanation, kAsGiven, prenom, nom, bound, sink);
    });
}

} // namespace

TEST(Explanation, GivesThePageTheWordsOfTheTextReport) {
    // Every line of the text, but the characters' labels (the edge's to show), is one of the
    // words' texts, JSON-escaped where the name needs it.
    const std::pair<std::string, std::string> names[] = {
        {"Jean", "Dupont"},
        {"", ""},
        {"0123", "45"},
        {"Zoé\xCC\x81", "\xF0\x9F\x98\x80\xE2\x80\xAE"},
        {"Œdipe", "d'Artagnan \"le\""},
        {std::string(300, 'z'), "Lefèvre"}};
    // The names cover an empty pair, digits, a combining mark, an emoji with a right-to-left
    // override, quotes and an apostrophe, and a 300-character first name.
    for (const auto& [prenom, nom] : names) {
        SCOPED_TRACE(prenom.substr(0, 10) + " " + nom);
        const TExplanation explanation(prenom, nom, kAsGiven);
        const std::string text = Written(
            [&](TSink& sink) { WriteExplanationText(explanation, kAsGiven, Visible, sink); });
        const std::string words = Words(prenom, nom, 0);
        std::size_t from = 0;
        int lines = 0;
        // The text is cut at each '\n'. Empty lines are skipped and not counted.
        for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
            std::string line = text.substr(from, end - from);
            if (line.empty())
                continue;
            ++lines;
            // "  « J » U+004A : replié en j, 1": the label is the page's, the rest the core's.
            if (const std::size_t fate = line.find(" : ");
                line.starts_with("  ") && fate != std::string::npos &&
                (line.starts_with("  «") || line.starts_with("  U+"))) {
                // The fate is kept up to its last ", " unless it starts with "ignoré" or has no ",
                // ". For example, "replié en j, 1" becomes "replié en j", which must appear as
                // "devenu":"replié en j".
                std::string devenu = line.substr(fate + 3);
                devenu = devenu.substr(0, devenu.rfind(", ") == std::string::npos ||
                                                  devenu.starts_with("ignoré")
                                              ? devenu.size()
                                              : devenu.rfind(", "));
                EXPECT_NE(words.find("\"devenu\":\"" + devenu + "\""), std::string::npos) << line;
                continue;
            }
            // A number's first line follows its title; the rest are indented.
            if (const std::size_t title = line.find(" : ");
                !line.starts_with("  ") && !line.starts_with("Prénom") && !line.starts_with("Nom"))
                line = line.substr(title + 3);
            else if (line.starts_with("  "))
                line = line.substr(2);
            // Only double quotes are escaped here, as the names above require.
            std::string escaped;
            for (const char c : line)
                escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
            EXPECT_NE(words.find("\"" + escaped + "\""), std::string::npos) << line;
        }
        // Every name must give at least 2 + 6 + 15 + 3 = 26 non-empty lines.
        EXPECT_GE(lines, 2 + 3 * 2 + 3 * 5 + 3);
    }
}

TEST(Explanation, BoundsTheWordsOfALongNameAndCountsWhatItLeavesOut) {
    const std::string prenom = std::string(1234, 'a') + "é";
    const std::string words = Words(prenom, "", 3);
    // The first name has 1234 a's and an é, 1235 characters in all. A bound of 3 lists "aaa…",
    // leaves 1232 unlisted, and shows the value of "a" three times before "… = " and the sum over
    // all characters.
    const std::string a = std::to_string(NameValue("a"));
    const std::string all = std::to_string(NameSums(Cp1252FromUtf8(prenom)).all);
    for (const std::string& expected : {
             std::string(R"("titre":"Prénom « aaa… »")"),
             std::string("\"reste\":\"… et 1\u00A0232 caractères de plus, lus et comptés "
                         "comme les précédents mais non listés ici (1\u00A0235 caractères en "
                         "tout).\""),
             "\"forme normalisée : aaa… (1\u00A0235 caractères en tout), valeur " + a + " + " + a +
                 " + " + a + " + … = " + all + "\"",
             "\"voyelles : aaa… (1\u00A0235 caractères en tout), valeur " + a + " + " + a + " + " +
                 a + " + … = " + all + "\"",
             std::string(R"("consonnes et chiffres : aucun, valeur 0")"),
             std::string(R"("titre":"Nom «  »","caracteres":[],"aucun":"aucun caractère")"),
         }) {
        EXPECT_NE(words.find(expected), std::string::npos) << expected << "\n" << words;
    }
    // Three characters listed, not one more.
    std::size_t listed = 0;
    // The search restarts one byte past each match, so each "devenu": is counted once. The count
    // must equal the bound of 3.
    for (std::size_t at = 0; (at = words.find("\"devenu\":", at)) != std::string::npos; ++at)
        ++listed;
    EXPECT_EQ(listed, 3u);
}
