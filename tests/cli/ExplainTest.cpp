// The explanation must tell the truth: its steps give the very numbers of the reading.
#include "cli/Explain.h"
#include "cli/Reading.h"
#include "core/UUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <vector>

using namespace VelmarinCli;

TEST(ExplainPair, RoundsAndReducesLikeThePairNumber)
{
    for (std::int64_t x = 0; x <= 400; ++x)
        for (std::int64_t y = 0; y <= 400; ++y)
            ASSERT_EQ(ExplainPair(x, y).reduced, UUtil::PairNumber(x, y)) << x << ", " << y;
    // Values past the reach of the floating-point form (names of millions of letters).
    const std::int64_t large[] = {(1 << 28) - 1, 1 << 28, (1 << 28) + 1, 1'000'000'007,
                                  std::int64_t{1} << 40, 999'999'999'999};
    for (const std::int64_t x : large)
        for (const std::int64_t y : {std::int64_t{1}, std::int64_t{3}, x - 1, x})
            EXPECT_EQ(ExplainPair(x, y).reduced, UUtil::PairNumber(x, y)) << x << ", " << y;

    const TPairSteps jeanDupont = ExplainPair(30, 90);
    EXPECT_NEAR(static_cast<double>(jeanDupont.hypotenuse), 94.8683, 1e-4);
    EXPECT_EQ(jeanDupont.rounded, 95);
    EXPECT_EQ(jeanDupont.difference, 25);
    // The tie-looking case: 263.501... rounds up.
    EXPECT_EQ(ExplainPair(168, 203).rounded, 264);
}

TEST(ForEachCharacterStep, SaysWhatBecameOfEachComposedCharacter)
{
    struct TExpected {
        char32_t codePoint;
        TCharacterFate fate;
        char letter;
        int value;
    };
    std::vector<TCharacterStep> steps;
    ForEachCharacterStep("Je\u0301-1Œ𝄞\u212A", [&steps](const TCharacterStep& step) {
        steps.push_back(step);
    });
    const TExpected expected[] = {
        {U'J', TCharacterFate::Folded, 'j', 10},
        {U'é', TCharacterFate::Folded, 'e', 5}, // e + combining acute, composed
        {U'-', TCharacterFate::NotCounted, 0, 0},
        {U'1', TCharacterFate::Counted, '1', 1},
        {U'Œ', TCharacterFate::NotCounted, 0, 0}, // has a Windows-1252 code, but is no letter here
        {U'𝄞', TCharacterFate::NoWindowsCode, 0, 0},
        {U'K', TCharacterFate::Folded, 'k', 11}, // the Kelvin sign composes to K
    };
    ASSERT_EQ(steps.size(), std::size(expected));
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].codePoint, expected[i].codePoint);
        EXPECT_EQ(steps[i].fate, expected[i].fate);
        EXPECT_EQ(steps[i].letter, expected[i].letter);
        EXPECT_EQ(steps[i].value, expected[i].value);
    }
}

TEST(AppendExplanationJson, ItsResultsAreTheReadingsNumbers)
{
    const std::pair<const char*, const char*> names[] = {
        {"Jean", "Dupont"},         {"", ""},     {"", "Dupont"},
        {"zzzzzzzzzz", "zzzzzzzzzz"}, {"a", "a"}, {"Alexandre-Emmanuel", "Montmorency-Laval"},
        {"Ÿves", "Œdipe 𝄞"},
    };
    for (const auto& [prenom, nom] : names) {
        SCOPED_TRACE(std::string(prenom) + " / " + nom);
        std::string json;
        AppendExplanationJson(json, prenom, nom);
        QJsonParseError error{};
        const QJsonObject detail = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
        TReadingScratch scratch;
        const UUtil::TReadingNumbers numbers = ComputeReading(prenom, nom, scratch).sheet.numbers;
        EXPECT_EQ(detail["dieu"].toObject()["reduit"].toInt(), numbers.dieu);
        EXPECT_EQ(detail["guide"].toObject()["reduit"].toInt(), numbers.guide);
        EXPECT_EQ(detail["voix"].toObject()["reduit"].toInt(), numbers.voix);
        EXPECT_EQ(detail["essence"].toObject()["reduit"].toInt(), numbers.essence);
        EXPECT_EQ(detail["prenom"].toObject()["caracteres"].toArray().size(),
                  QString::fromUtf8(prenom).normalized(QString::NormalizationForm_C).toUcs4().size());
    }
}

TEST(AppendExplanationText, ShowsEachStepOfJeanDupontAndTheReductions)
{
    std::string text;
    AppendExplanationText(text, "Jean", "Dupont");
    for (const char* line : {
             "Prénom « Jean »\n  « J » : replié en j, 10\n  « e » : compté, 5\n",
             "  forme normalisée : jean, valeur 10 + 5 + 1 + 14 = 30\n",
             "  voyelles : uo, valeur 21 + 15 = 36\n",
             "  consonnes et chiffres : dpnt, valeur 4 + 16 + 14 + 20 = 54\n",
             "  √(30² + 90²) ≈ 94,868, arrondi à 95\n  30 + 90 − 95 = 25\n",
             "  résultat : 25, NITH-HAIAH\n",
             "Essence du Velmarin : 30 + 90 − 25 − 6 − 19 = 70\n",
             "  résultat : 70, Alchimie\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line;

    text.clear();
    AppendExplanationText(text, "zzzzzzzzzz", "zzzzzzzzzz");
    EXPECT_NE(text.find("  réduction : 152 − 2 × 72 = 8\n"), std::string::npos);
    EXPECT_NE(text.find("  réduction : 504 − 6 × 72 = 72\n"), std::string::npos);

    text.clear();
    AppendExplanationText(text, "Bcd", "\xF0\x9D\x84\x9E ");
    EXPECT_NE(text.find("  « 𝄞 » U+1D11E : ignoré (aucun code Windows-1252)\n"), std::string::npos);
    EXPECT_NE(text.find("  U+0020 : ignoré (ni lettre ni chiffre)\n"), std::string::npos);
    EXPECT_NE(text.find("  voyelles : aucune, valeur 0\n"), std::string::npos);
    EXPECT_NE(text.find("  résultat : 0, Désolé, aucun Dieu ne correspond.\n"), std::string::npos);
}
