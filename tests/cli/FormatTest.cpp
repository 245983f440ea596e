// SPDX-License-Identifier: GPL-3.0-or-later
// Escaping of odd names in JSON and TSV, the ASCII and Latin fast paths of the name conversion
// against the edge's general rule, and the reading's text and JSON forms.
#include "cli/Format.h"
#include "cli/Reading.h"
#include "cli/NameEdge.h"
#include "cli/RecordTexts.h"
#include "core/Edge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>

using namespace VelmarinCli;

namespace {

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Utf8Of(char32_t cp)
{
    return QString::fromUcs4(&cp, 1).toStdString();
}

// The first code points of each kind the fast path must tell apart: ASCII, C1 controls, Latin-1,
// Latin Extended (Œ, Š, Ÿ, ƒ have Windows-1252 codes), the last before the combining marks.
const char32_t kSampleCodePoints[] = {0x00, 0x09, 0x41, 0x7F, 0x80, 0x81, 0x8D, 0x9F, 0xA0,
                                      0xC9, 0xE9, 0xFF, 0x100, 0x152, 0x153, 0x160, 0x178,
                                      0x17D, 0x192, 0x1C4, 0x2C6, 0x2DC, 0x2FF};

} // namespace

TEST(AppendJsonString, EscapesWhatJsonRequiresAndRoundTrips)
{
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
        {"suppr\x7f", "\"suppr\x7f\""},
        {"Élodie 𝄞 \u2028", "\"Élodie 𝄞 \u2028\""},
        {"</script>", R"("</script>")"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.json);
        std::string json;
        AppendJsonString(json, c.name);
        EXPECT_EQ(json, c.json);
        const QJsonDocument document = QJsonDocument::fromJson(("[" + json + "]").c_str());
        ASSERT_TRUE(document.isArray());
        EXPECT_EQ(document.array().at(0).toString(), FromUtf8(c.name));
    }
}

TEST(AppendTsvField, KeepsEveryValueInOneField)
{
    std::string field;
    AppendTsvField(field, "a\\b\tc\nd\re");
    EXPECT_EQ(field, R"(a\\b\tc\nd\re)");
}

TEST(AppendInt, WritesEveryRangeOfNumber)
{
    const std::pair<std::int64_t, std::string> cases[] = {
        {0, "0"}, {9, "9"}, {10, "10"}, {216, "216"}, {999, "999"}, {1000, "1000"}, {-1, "-1"},
        {INT64_MAX, "9223372036854775807"}, {INT64_MIN, "-9223372036854775808"},
    };
    for (const auto& [n, text] : cases) {
        std::string out = "x";
        AppendInt(out, n);
        EXPECT_EQ(out, "x" + text);
    }
}

TEST(CoreName, AgreesWithTheEdgeConversion)
{
    std::vector<std::string> names = {
        "Jean", "", "Élodie", "Œdipe", "Ærø", "Strauß", "Ÿves", "Zoë",
        "e\u0301lodie",        // combining acute: composes to é
        "q\u0301",             // nothing to compose with: the mark is dropped
        "\u212Aelvin \u212B",  // Kelvin and Ångström signs compose to K and Å
        "Nguyễn", "Łukasz", "Ελένη", "𝄞", "\u00C5\u030A",
    };
    for (const char32_t cp : kSampleCodePoints) {
        names.push_back(Utf8Of(cp));
        // followed by a combining mark
        names.push_back(std::string("a").append(Utf8Of(cp)).append("\u0301"));
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string scratch;
        EXPECT_EQ(CoreName(name, scratch), UUtil::ToWindows1252(FromUtf8(name)));
    }
}

TEST(CoreName, PassesAsciiThroughWithoutCopying)
{
    const std::string name = "Jean-Pierre";
    std::string scratch;
    EXPECT_EQ(CoreName(name, scratch).data(), name.data());
}

TEST(AppendJsonReading, GivesTheNamesBackAsTypedInValidJson)
{
    const std::string prenom = "Jean \"\\\" \x01\tÉ";
    const std::string nom = "Du\rpont 𝄞";
    TReadingScratch scratch;
    const TReading reading = ComputeReading(prenom, nom, scratch);
    std::string json;
    AppendJsonReading(json, reading, 7);
    QJsonParseError error{};
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
    EXPECT_EQ(object.value("ligne").toInt(), 7);
    EXPECT_EQ(object.value("prenom").toString(), FromUtf8(prenom));
    EXPECT_EQ(object.value("nom").toString(), FromUtf8(nom));
    EXPECT_EQ(object.keys().size(), 9); // ligne and the eight keys of a reading
}

TEST(RenderReadingText, ShowsTheFieldsUnderTheWindowLabelsWithTheNameInBold)
{
    TReadingScratch scratch;
    const TReading reading = ComputeReading("Bcd", "Fgh", scratch);
    EXPECT_EQ(RenderReadingText(reading, false),
              "Dieu Intérieur\n"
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
    const std::string bold = RenderReadingText(reading, true);
    EXPECT_EQ(std::count(bold.begin(), bold.end(), '\x1b'), 4); // two names, on and off
    EXPECT_NE(bold.find("Dieu Intérieur\n  \x1b[1mACHAIAH\x1b[0m\n\n  Dieu bon et patient.\n"),
              std::string::npos);
}

TEST(FixedTexts, ArePreparedForEveryNumberAndTheApologies)
{
    EXPECT_EQ(AngelPaneForms(25).utf8, "NITH-HAIAH\n\nDieu qui donne la sagesse.");
    EXPECT_EQ(AngelPaneForms(25).json, R"("NITH-HAIAH\n\nDieu qui donne la sagesse.")");
    EXPECT_EQ(AngelPaneForms(25).tsv, R"(NITH-HAIAH\n\nDieu qui donne la sagesse.)");
    EXPECT_EQ(AngelPaneForms(3).utf8, "SITAEL\n\nDieu, l’espérance de toutes les créatures.");
    for (const std::int64_t outside : {std::int64_t{0}, std::int64_t{73}, std::int64_t{-1}})
        EXPECT_EQ(AngelPaneForms(outside).utf8, "Désolé, aucun Dieu ne correspond.");
    EXPECT_EQ(EssenceForms(49).utf8, "Élévation ou Grandeur");
    EXPECT_EQ(EssenceForms(0).json, R"("Désolé, aucune Essence ne correspond.")");
}
