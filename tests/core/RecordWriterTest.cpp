// SPDX-License-Identifier: GPL-3.0-or-later
// The batch's record writers, one per format: each record whole when the writer returns, its
// explanation escaped for its format, and a record cut short ended on its own line.
#include "core/RecordWriter.h"

#include "core/RecordTexts.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace UUtil;

namespace {

// Jean Dupont: 25, 6, 19, their sum 50 and the essence 70.
const TReadingNumbers kJeanDupont{.dieu = 25, .guide = 6, .voix = 19, .essence = 70, .sum = 50};

// Record with names: JSON and TSV report ligne 3, while CSV writes sheetRow 4 in its Ligne column.
// CSV writes the whole input row from cells; JSON ("autres") and TSV (last column) take only
// otherCells.
TListRecord NamesRow() {
    TListRecord row;
    row.kind = TListRecord::TKind::Names;
    row.ligne = 3;
    row.sheetRow = 4;
    row.prenom = "Jean";
    row.nom = "Dupont";
    row.cells = {"Jean", "Dupont", "Paris"};
    row.otherCells = {"Paris"};
    return row;
}

// Record that failed to read, with no names. JSON and TSV give ligne 5, CSV gives sheet row 6. Its
// single cell holds the CSV separator, so CSV writes it quoted as "x;y".
TListRecord ErrorRow() {
    TListRecord row;
    row.kind = TListRecord::TKind::Error;
    row.ligne = 5;
    row.sheetRow = 6;
    row.cells = {"x;y"};
    return row;
}

// The fixed texts of Jean Dupont in one form, each after its separator.
template <typename TForm> std::string Texts(TForm form, std::string_view separator) {
    // Texts are appended in pane order (dieu, guide, voix, then essence), each after the
    // separator. With "\t" this gives the four text columns that follow the numbers in TSV.
    std::string texts;
    for (const TTextForms* forms :
         {&AngelPaneForms(25), &AngelPaneForms(6), &AngelPaneForms(19), &EssenceForms(70)}) {
        texts.append(separator);
        texts.append(form(*forms));
    }
    return texts;
}

// An explanation that hands on two blocks, a quote and a tab among them, or stops after the first.
TExplanationFn Explanation(bool stops) {
    // The first block is delivered in every case, and a refused delivery ends the explanation with
    // false. With stops set, the second block is never sent and false is returned, so the writer
    // sees the explanation end inside the record. The text form carries a quote and a tab: TSV
    // escapes the tab as \t, CSV keeps it raw inside a quoted field.
    return [stops](bool json, const TWriteFn& deliver) {
        if (!deliver(json ? R"({"a":"say \"hi\")" : "say \"hi\"\t"))
            return false;
        return !stops && deliver(json ? R"(,"b":1})" : "there");
    };
}

struct TCase {
    const char* name;
    TBatchFormat format;
    bool explain;
    bool stops; // the explanation stops inside the record
    // Whole output of one writer: header, the reading, then the error record.
    std::string expected;
};

} // namespace

TEST(RecordWriter, WritesEachRecordWholeInItsFormat) {
    // Left open without its closing brace, so each case can add either "}" or a detail member.
    const std::string jsonReading =
        R"({"ligne":3,"prenom":"Jean","nom":"Dupont","dieu":25,"guide":6,"voix":19,)"
        R"("velmarin":50,"essence":70,"textes":{"dieu":)" +
        std::string(AngelPaneForms(25).json) + R"(,"guide":)" +
        std::string(AngelPaneForms(6).json) + R"(,"voix":)" + std::string(AngelPaneForms(19).json) +
        R"(,"essence":)" + std::string(EssenceForms(70).json) + R"(},"autres":["Paris"])";
    const std::string jsonError = "{\"ligne\":5,\"erreur\":\"mal \\\"formée\\\"\"}\n";
    const std::string tsvHeader = "ligne\tprenom\tnom\tdieu\tguide\tvoix\tvelmarin\tessence\t"
                                  "texte_dieu\ttexte_guide\ttexte_voix\ttexte_essence\terreur";
    // Ends with the empty erreur column.
    const std::string tsvReading = "3\tJean\tDupont\t25\t6\t19\t50\t70" +
                                   Texts([](const auto& f) { return f.tsv; }, "\t") + "\t";
    // Thirteen columns: ligne 5, eleven empty columns, then the error text.
    const std::string tsvError = "5\t\t\t\t\t\t\t\t\t\t\t\tmal \"formée\"";
    // Starts with the UTF-8 byte order mark and the input's own titles. It uses semicolons even
    // though Header receives '\t'.
    const std::string csvHeader = "\xEF\xBB\xBFPrénom;Nom;Ville;Ligne;Velmarin;Dieu Intérieur;"
                                  "Guide Intérieur;Voix Intérieure;Essence du Velmarin;Erreur;"
                                  "Autres";
    // Cells, sheet row and sum, then the four texts. The final ";;" leaves Erreur and Autres
    // empty.
    const std::string csvReading =
        "Jean;Dupont;Paris;4;50" + Texts([](const auto& f) { return f.csv; }, ";") + ";;";
    // Eleven columns. The cell and the error are quoted, with inner quotes doubled, and Autres
    // stays empty.
    const std::string csvError = "\"x;y\";;;6;;;;;;\"mal \"\"formée\"\"\";";
    // With explain on, the header gains a detail column and the error record an empty detail cell.
    // A cut-short record ends right after the last delivered block; CSV first closes the open
    // quote.
    const TCase cases[] = {
        {"JSON", TBatchFormat::JsonLines, false, false, jsonReading + "}\n" + jsonError},
        {"JSON explained", TBatchFormat::JsonLines, true, false,
         jsonReading + ",\"detail\":{\"a\":\"say \\\"hi\\\",\"b\":1}}\n" + jsonError},
        {"JSON cut short", TBatchFormat::JsonLines, true, true,
         jsonReading + ",\"detail\":{\"a\":\"say \\\"hi\\\"\n" + jsonError},
        {"TSV", TBatchFormat::Tsv, false, false,
         tsvHeader + "\n" + tsvReading + "\tParis\n" + tsvError + "\n"},
        {"TSV explained", TBatchFormat::Tsv, true, false,
         tsvHeader + "\tdetail\n" + tsvReading + "\tsay \"hi\"\\tthere\tParis\n" + tsvError +
             "\t\n"},
        {"TSV cut short", TBatchFormat::Tsv, true, true,
         tsvHeader + "\tdetail\n" + tsvReading + "\tsay \"hi\"\\t\n" + tsvError + "\t\n"},
        {"CSV", TBatchFormat::Csv, false, false,
         csvHeader + "\r\n" + csvReading + "\r\n" + csvError + "\r\n"},
        {"CSV explained", TBatchFormat::Csv, true, false,
         csvHeader + ";Détail\r\n" + csvReading + ";\"say \"\"hi\"\"\tthere\"\r\n" + csvError +
             ";\r\n"},
        {"CSV cut short", TBatchFormat::Csv, true, true,
         csvHeader + ";Détail\r\n" + csvReading + ";\"say \"\"hi\"\"\t\"\r\n" + csvError + ";\r\n"},
    };
    const std::vector<std::string_view> titles{"Prénom", "Nom", "Ville"};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        TSink sink(
            [&out](std::string_view bytes) {
                out.append(bytes);
                return true;
            },
            1 << 20);
        const auto writer = MakeRecordWriter(c.format, c.explain, sink);
        writer->Start();
        // Header receives the input's separator, yet the expected CSV header uses semicolons.
        writer->Header('\t', titles); // a tab-separated input is written with semicolons
        const TExplanationFn explanation = Explanation(c.stops);
        // Reading returns false exactly when the explanation stopped.
        EXPECT_EQ(writer->Reading(NamesRow(), kJeanDupont, c.explain ? &explanation : nullptr),
                  !c.stops);
        writer->Error(ErrorRow(), "mal \"formée\"");
        // Flush comes before the comparison so that out holds all the writer produced.
        sink.Flush();
        EXPECT_EQ(out, c.expected);
    }
}

TEST(RecordWriter, KeepsASpreadsheetsRowsAroundTheRecordsInCsvAlone) {
    // A title above the header, the header in the input's own separator, a blank row: CSV keeps
    // them where they stand, after one byte order mark; JSON and TSV write none of them.
    TListRecord title;
    title.kind = TListRecord::TKind::Above;
    title.cells = {"Liste, 2024", "x"};
    // Only the first title cell was quoted in the input, and CSV repeats that quoting.
    title.quoted = {true, false};
    const std::vector<std::string_view> titles{"Nom", "Prénom"};
    const struct {
        TBatchFormat format;
        std::string expected;
    } cases[] = {
        {TBatchFormat::Csv, "\xEF\xBB\xBF\"Liste, 2024\",x\r\nNom,Prénom,Ligne,Velmarin,"
                            "Dieu Intérieur,Guide Intérieur,Voix Intérieure,"
                            "Essence du Velmarin,Erreur,Autres\r\n,,,,,,,,,\r\n"},
        {TBatchFormat::JsonLines, ""},
        {TBatchFormat::Tsv, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        std::string out;
        TSink sink(
            [&out](std::string_view bytes) {
                out.append(bytes);
                return true;
            },
            1 << 20);
        const auto writer = MakeRecordWriter(c.format, false, sink);
        // Start is never called here, yet the CSV output still begins with one byte order mark.
        // The header then uses the comma it was given. Blank gives ten empty columns, that is nine
        // commas.
        writer->Carried(title, ',');
        writer->Header(',', titles);
        writer->Blank();
        sink.Flush();
        EXPECT_EQ(out, c.expected);
    }
}

TEST(RecordWriter, EndsARecordCutShortOnItsOwnLine) {
    for (const auto& [format, end] :
         {std::pair{TBatchFormat::JsonLines, "\n"}, std::pair{TBatchFormat::Tsv, "\n"},
          std::pair{TBatchFormat::Csv, "\"\r\n"}}) {
        TSink sink([](std::string_view) { return true; }, 1 << 20);
        // Only the ending of a cut-short record is written. CSV closes its open quoted field
        // before the CRLF.
        MakeRecordWriter(format, true, sink)->EndCutShort();
        EXPECT_EQ(sink.Text(), end);
    }
}
