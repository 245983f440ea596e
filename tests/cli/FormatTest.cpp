// SPDX-License-Identifier: GPL-3.0-or-later
// Escaping of odd names in JSON and TSV, and the numbers' decimal text.
#include "core/Format.h"

#include "cli/NameEdge.h"
#include "core/Cp1252.h"
#include "tests/cli/TsvText.h"

#include <QChar>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace VelmarinCli;
using namespace UUtil;
using VelmarinTest::UnescapeTsv;
using VelmarinTest::Utf8Of;

TEST(AppendJsonString, EscapesWhatJsonRequiresAndRoundTrips) {
    struct TCase {
        std::string name;
        std::string json;
    };
    const TCase cases[] = {
        {"Jean", R"("Jean")"},
        {"", R"("")"},
        {R"(Jean "le Bon")", R"("Jean \"le Bon\"")"},
        {R"(C:\noms)", R"("C:\\noms")"},
        {"a\tb\rc\nd\be\ff", R"("a\tb\rc\nd\be\ff")"},
        {std::string("nul\0un\x01us\x1f", 10), R"("nul\u0000un\u0001us\u001f")"},
        // What could drive a terminal or hide: DEL, C1 controls (U+009B is CSI), format
        // characters (bidirectional override, zero-width joiner, U+FEFF, soft hyphen, a tag
        // above U+FFFF as a surrogate pair), line and paragraph separators.
        {"suppr\x7f", R"("suppr\u007f")"},
        {"A\x1b]0;pwned\x07\x1b[2J", R"("A\u001b]0;pwned\u0007\u001b[2J")"},
        {"a\u009b31mb\u0085", R"("a\u009b31mb\u0085")"},
        {"abc\u202efed\u200d", R"("abc\u202efed\u200d")"},
        {"\ufeffJean Ma\u00adrie", R"("\ufeffJean Ma\u00adrie")"},
        {"drapeau\U000E0001", R"("drapeau\udb40\udc01")"},
        {"Élodie 𝄞 \u2028\u2029", R"("Élodie 𝄞 \u2028\u2029")"},
        {"</script>", R"("</script>")"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.json);
        std::string json;
        AppendJsonString(json, c.name);
        EXPECT_EQ(json, c.json);
        const QJsonDocument document = QJsonDocument::fromJson(("[" + json + "]").c_str());
        ASSERT_TRUE(document.isArray());
        EXPECT_EQ(document.array().at(0).toString(), NameText(c.name));
    }
}

TEST(AppendTsvField, KeepsEveryValueInOneFieldWithNothingRawAndUnescapesExactly) {
    const std::pair<std::string, std::string> cases[] = {
        {"Jean Dupont", "Jean Dupont"},
        {"a\\b\tc\nd\re", R"(a\\b\tc\nd\re)"},
        {"A\x1b]0;pwned\x07\x1b[2J\x7f", R"(A\u001b]0;pwned\u0007\u001b[2J\u007f)"},
        {"a\u009bb\u202ec\ufeffd\u00ade\u2028", R"(a\u009bb\u202ec\ufeffd\u00ade\u2028)"},
        {"tag\U000E007F", R"(tag\U000e007f)"},
        {R"(\u0041 stays text)", R"(\\u0041 stays text)"},
        {"Élodie \"𝄞\"", "Élodie \"𝄞\""},
    };
    for (const auto& [text, field] : cases) {
        SCOPED_TRACE(field);
        std::string written;
        AppendTsvField(written, text);
        EXPECT_EQ(written, field);
        EXPECT_EQ(UnescapeTsv(written), text);
    }
}

TEST(IsHiddenCharacter, EscapesEveryControlFormatAndSeparatorCharacterInBothFormats) {
    // Every code point: the writers escape exactly the characters of these categories, as Qt's
    // tables give them, and never leave one of their bytes raw.
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        const QChar::Category category = QChar::category(cp);
        const bool hidden = category == QChar::Other_Control || category == QChar::Other_Format ||
                            category == QChar::Separator_Line ||
                            category == QChar::Separator_Paragraph;
        ASSERT_EQ(IsHiddenCharacter(cp), hidden) << std::hex << static_cast<unsigned>(cp);
        const std::string text = Utf8Of(cp);
        if (!hidden)
            continue;
        std::string json;
        std::string tsv;
        AppendJsonString(json, text);
        AppendTsvField(tsv, text);
        ASSERT_EQ(json.find(text), std::string::npos) << json;
        ASSERT_EQ(tsv.find(text), std::string::npos) << tsv;
        ASSERT_EQ(UnescapeTsv(tsv), text);
    }
}

TEST(AppendCsvCell, GuardsWhatASpreadsheetWouldRunAndLeavesNumbersAlone) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        // Data a spreadsheet opens as numbers or text, kept as it came.
        {"+33 6 12 34 56 78", "+33 6 12 34 56 78"},
        {"-12,50", "-12,50"},
        {"-12.5", "-12.5"},
        {"-1\u00a0234,5", "-1\u00a0234,5"},
        {"+3e5", "+3e5"},
        {"-5%", "-5%"},
        {"-", "-"},
        {"Jean-Pierre", "Jean-Pierre"},
        {"", ""},
        // Formulas, and what a spreadsheet would take as one.
        {"=1+2", "'=1+2"},
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"+A1", "'+A1"},
        {"-2+3", "'-2+3"},
        {"--1", "'--1"},
        {"- note", "'- note"},
        {"\t=1", "'\t=1"},
    };
    for (const auto& [text, written] : cases) {
        std::string out;
        AppendCsvCell(out, text, ';');
        EXPECT_EQ(out, written) << text;
    }
    // A cell that came quoted is quoted again, so that a spreadsheet keeps it as text.
    std::string quoted;
    AppendCsvCell(quoted, "0612345678", ';', {}, true);
    EXPECT_EQ(quoted, "\"0612345678\"");
}

TEST(AppendInt, WritesEveryRangeOfNumber) {
    const std::pair<std::int64_t, std::string> cases[] = {
        {0, "0"},
        {9, "9"},
        {10, "10"},
        {216, "216"},
        {999, "999"},
        {1000, "1000"},
        {-1, "-1"},
        {INT64_MAX, "9223372036854775807"},
        {INT64_MIN, "-9223372036854775808"},
    };
    for (const auto& [n, text] : cases) {
        std::string out = "x";
        AppendInt(out, n);
        EXPECT_EQ(out, "x" + text);
    }
}

TEST(AppendEscaped, GivesTheSameBytesHandedOnInPiecesAsWhole) {
    // Characters of every length and every kind of escape fall across the pieces' edges.
    std::string text = "=";
    for (int i = 0; i < 30'000; ++i)
        text.append(i % 3 == 0 ? "a\x01\"é" : i % 3 == 1 ? "\xe2\x80\xae;\t\\" : "𝄞\r\n\xc2\xad");
    const std::string plain = std::string(100'000, 'x') + "é"; // a cell copied as it is
    const std::function<void(std::string&, const TSpillFn&)> writers[] = {
        [&](std::string& out, const TSpillFn& spill) { AppendJsonString(out, text, spill); },
        [&](std::string& out, const TSpillFn& spill) { AppendTsvField(out, text, spill); },
        [&](std::string& out, const TSpillFn& spill) { AppendCsvCell(out, text, ';', spill); },
        [&](std::string& out, const TSpillFn& spill) { AppendCsvCell(out, plain, ';', spill); },
    };
    for (const auto& write : writers) {
        std::string whole = "before";
        write(whole, {});
        std::string pieces = "before";
        std::string handed;
        int spills = 0;
        write(pieces, [&](std::string& out) {
            ++spills;
            handed.append(out);
            out.clear();
        });
        EXPECT_EQ(handed + pieces, whole);
        EXPECT_GT(spills, 4);
    }
}
