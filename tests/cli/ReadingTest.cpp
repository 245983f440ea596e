// SPDX-License-Identifier: GPL-3.0-or-later
// The reading's text, JSON and TSV forms, laid out by the record's one list of fields.
#include "cli/Reading.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <gtest/gtest.h>

using namespace VelmarinCli;
using namespace UUtil;

namespace {

// Passes the length explicitly, so the control bytes, tabs and multi-byte characters in the test
// names all reach the QString that the decoded JSON strings are compared with.
QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// The names hold a quote, a backslash, a control byte, a tab, a carriage return and a four-byte
// character. The writer must escape each of them so that Qt's parser accepts the object and gives
// back exactly the typed bytes.
TEST(AppendJsonReading, GivesTheNamesBackAsTypedInValidJson) {
    const std::string prenom = "Jean \"\\\" \x01\tÉ";
    const std::string nom = "Du\rpont 𝄞";
    TReadingScratch scratch;
    const TReading reading = ComputeReading(prenom, nom, scratch);
    std::string json;
    // 7 is the line number, which the writer puts first under the key "ligne".
    AppendJsonReading(json, reading, 7);
    QJsonParseError error{};
    // A parse failure leaves an empty object, so the error code is checked first and the JSON is
    // printed when the check fails.
    const QJsonObject object =
        QJsonDocument::fromJson(QByteArray::fromStdString(json), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
    EXPECT_EQ(object.value("ligne").toInt(), 7);
    EXPECT_EQ(object.value("prenom").toString(), FromUtf8(prenom));
    EXPECT_EQ(object.value("nom").toString(), FromUtf8(nom));
    // The nine keys are ligne, prenom, nom, dieu, guide, voix, velmarin, essence and textes, as
    // laid out in the RecordLayout test below.
    EXPECT_EQ(object.keys().size(), 9); // ligne and the eight keys of a reading
}

TEST(RenderReadingText, ShowsTheFieldsUnderTheWindowLabelsWithTheNameInBold) {
    TReadingScratch scratch;
    // These names give a Guide number with no text, so the Guide pane shows the apology while the
    // other panes show their texts.
    const TReading reading = ComputeReading("Bcd", "Fgh", scratch);
    EXPECT_EQ(RenderReadingText(reading, false), "Dieu Intérieur\n"
                                                 "  ACHAIAH\n"
                                                 "\n"
                                                 "  Dieu bon et patient.\n"
                                                 "\n"
                                                 "Guide Intérieur\n"
                                                 "  Désolé, aucun Dieu ne correspond.\n"
                                                 "\n"
                                                 "Voix Intérieure\n"
                                                 "  ACHAIAH\n"
                                                 "\n"
                                                 "  Dieu bon et patient.\n"
                                                 "\n"
                                                 "Velmarin\n"
                                                 "  14\n"
                                                 "\n"
                                                 "Essence du Velmarin\n"
                                                 "  Loyauté\n");
    // With bold on, only the two angel names are wrapped in ESC[1m and ESC[0m. The apology, the
    // Velmarin number and the essence stay plain, which gives four escape bytes in all.
    const std::string bold = RenderReadingText(reading, true);
    EXPECT_EQ(std::count(bold.begin(), bold.end(), '\x1b'), 4); // two names, on and off
    EXPECT_NE(bold.find("Dieu Intérieur\n  \x1b[1mACHAIAH\x1b[0m\n\n  Dieu bon et patient.\n"),
              std::string::npos);
}

TEST(RecordLayout, EveryFormFollowsTheOneListOfFields) {
    TReadingScratch scratch;
    // A single reading is written by every writer, so each expected string below is built from the
    // same numbers and texts.
    const TReading reading = ComputeReading("Jean", "Dupont", scratch);
    // The JSON form of the four texts keeps each line break as the two characters backslash and n
    // inside a quoted string.
    const std::string texts = R"("textes":{"dieu":"NITH-HAIAH\n\nDieu qui donne la sagesse.",)"
                              R"("guide":"LELAEL\n\nDieu louable.",)"
                              R"("voix":"LEUVIAH\n\nDieu qui exauce les pécheurs.",)"
                              R"("essence":"Alchimie"})";
    // The TSV row after the line number: names, five numbers, the four texts with escaped line
    // breaks, then an empty erreur column, which is why it ends with a tab.
    const std::string row = "Jean\tDupont\t25\t6\t19\t50\t70\tNITH-HAIAH\\n\\nDieu qui donne la "
                            "sagesse.\tLELAEL\\n\\nDieu louable.\tLEUVIAH\\n\\nDieu qui exauce les "
                            "pécheurs.\tAlchimie\t";
    struct TCase {
        const char* label;
        std::string written;
        std::string expected;
    };
    // Runs one appender on a fresh string, so each case holds exactly what one call appends.
    const auto written = [](auto append) {
        std::string out;
        append(out);
        return out;
    };
    // An error row puts "3" and then twelve tabs before its message: eleven empty columns from
    // prenom to texte_essence. The tab inside the message is escaped as \t. With explanations on,
    // readings end in a tab for the detail column, error rows gain an empty detail column, and a
    // batch JSON object is left open after "detail":.
    const TCase cases[] = {
        {"single JSON", written([&](std::string& o) { AppendJsonReading(o, reading, 0); }),
         R"({"prenom":"Jean","nom":"Dupont","dieu":25,"guide":6,"voix":19,"velmarin":50,)"
         R"("essence":70,)" +
             texts + "}"},
        {"batch JSON, explanation to follow",
         written([&](std::string& o) { AppendJsonReading(o, reading, 12, true); }),
         R"({"ligne":12,"prenom":"Jean","nom":"Dupont","dieu":25,"guide":6,"voix":19,)"
         R"("velmarin":50,"essence":70,)" +
             texts + R"(,"detail":)"},
        {"JSON error", written([](std::string& o) { AppendJsonError(o, 3, "tab\t\"x\""); }),
         R"({"ligne":3,"erreur":"tab\t\"x\""})"},
        {"TSV header", written([](std::string& o) { AppendTsvHeader(o, false); }),
         "ligne\tprenom\tnom\tdieu\tguide\tvoix\tvelmarin\tessence\ttexte_dieu\ttexte_guide\t"
         "texte_voix\ttexte_essence\terreur\n"},
        {"TSV header with the explanation",
         written([](std::string& o) { AppendTsvHeader(o, true); }),
         "ligne\tprenom\tnom\tdieu\tguide\tvoix\tvelmarin\tessence\ttexte_dieu\ttexte_guide\t"
         "texte_voix\ttexte_essence\terreur\tdetail\n"},
        {"TSV reading", written([&](std::string& o) { AppendTsvReading(o, reading, 7); }),
         "7\t" + row + "\n"},
        {"TSV reading, explanation to follow",
         written([&](std::string& o) { AppendTsvReading(o, reading, 7, true); }),
         "7\t" + row + "\t"},
        {"TSV error", written([](std::string& o) { AppendTsvError(o, 3, "a\tb", false); }),
         "3\t\t\t\t\t\t\t\t\t\t\t\ta\\tb\n"},
        {"TSV error beside explained readings",
         written([](std::string& o) { AppendTsvError(o, 3, "x", true); }),
         "3\t\t\t\t\t\t\t\t\t\t\t\tx\t\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.written, c.expected);
    }
}
