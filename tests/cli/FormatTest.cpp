// SPDX-License-Identifier: GPL-3.0-or-later
// Escaping of odd names in JSON and TSV, the ASCII and Latin fast paths of the name conversion
// against the edge's general rule, and the reading's text and JSON forms.
#include "cli/Format.h"
#include "cli/Reading.h"
#include "cli/NameEdge.h"
#include "cli/RecordTexts.h"
#include "core/Cp1252.h"
#include "core/Edge.h"

#include <QChar>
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
    std::string text; // not through QString::fromUcs4, which drops a U+FEFF as a byte order mark
    UUtil::AppendUtf8(text, cp);
    return text;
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

namespace {

// A TSV reader's unescaping, written from the format's description.
std::string UnescapeTsv(std::string_view field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            text.push_back(field[i]);
            continue;
        }
        const char c = field.at(++i);
        if (c == 'u' || c == 'U') {
            const std::size_t digits = c == 'u' ? 4 : 8;
            const auto cp = static_cast<char32_t>(
                std::stoul(std::string(field.substr(i + 1, digits)), nullptr, 16));
            text += Utf8Of(cp);
            i += digits;
            continue;
        }
        text.push_back(c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c);
    }
    return text;
}

} // namespace

TEST(AppendTsvField, KeepsEveryValueInOneFieldWithNothingRawAndUnescapesExactly)
{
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

TEST(IsHiddenCharacter, EscapesEveryControlFormatAndSeparatorCharacterInBothFormats)
{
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
        ASSERT_EQ(IsPlainText(text), !hidden && cp != '"' && cp != '\\');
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
