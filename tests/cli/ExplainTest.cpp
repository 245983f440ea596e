// SPDX-License-Identifier: GPL-3.0-or-later
// The explanation must tell the truth: its steps give the very numbers of the reading.
#include "cli/Explain.h"

#include "cli/Reading.h"
#include "core/Cp1252.h"
#include "core/UUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace VelmarinCli;

namespace {

// The report of a reading written whole into a string, through the sink the batch uses; largest,
// where given, is set to the largest block handed on.
std::string Explanation(bool json, std::string_view prenom, std::string_view nom,
                        std::size_t* largest = nullptr) {
    // The explanation is built once from the two names; both writers below only read it and push
    // their output through the sink.
    const TCompanionExplanation explanation(prenom, nom);
    std::string out;
    // The sink hands each block of at most about kExplanationBlock bytes to this callback;
    // returning true lets the writing go on, while a false return stops it, as the refusing sink
    // at the end of this file shows.
    UUtil::TSink sink(
        [&](std::string_view block) {
            // The size check runs only when a caller asked for it; the long-name test uses it to
            // bound every block handed on.
            if (largest != nullptr)
                *largest = std::max(*largest, block.size());
            out.append(block);
            return true;
        },
        kExplanationBlock);
    if (json)
        WriteExplanationJson(explanation, sink);
    else
        WriteExplanationText(explanation, sink);
    return out;
}

} // namespace

// The core tells a letter it does not count from any other dropped character by its own table
// (the web edition has no Qt); it must say what Unicode says of every Windows-1252 character.
TEST(CharacterStep, LettersNotCountedAreUnicodeLetters) {
    // All 256 byte values are covered, so every Windows-1252 character is checked once against
    // Qt's Unicode tables.
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const char32_t cp = UUtil::CodePointFromCp1252(static_cast<unsigned char>(byte));
        const TCharacterStep step = CharacterStep(cp);
        // Only characters the reading drops are compared; counted and folded ones are checked by
        // the next test.
        if (IsCountedFate(step.fate))
            continue;
        // A dropped character must be reported as a letter not counted exactly when Qt calls it a
        // letter, and as some other fate otherwise.
        EXPECT_EQ(step.fate == TCharacterFate::LetterNotCounted, QChar::isLetter(cp));
    }
}

TEST(ForEachCharacterStep, SaysWhatBecameOfEachComposedCharacter) {
    struct TExpected {
        char32_t codePoint;
        TCharacterFate fate;
        char letter;
        int value;
    };
    std::vector<TCharacterStep> steps;
    // The name gives ten steps, not eleven, because e and its combining acute compose to one é,
    // and the Kelvin sign composes to K, which then folds to k.
    ForEachCharacterStep("Je\u0301-1Œ𝄞\u212AßŠÅ", [&steps](const TCharacterStep& step) {
        steps.push_back(step);
        return true;
    });
    // Letters take their place in the alphabet and digits their own value: j is 10, e is 5, k is
    // 11 and 1 is 1; a dropped character has letter 0 and value 0.
    const TExpected expected[] = {
        {U'J', TCharacterFate::Folded, 'j', 10},
        {U'é', TCharacterFate::Folded, 'e', 5}, // e + combining acute, composed
        {U'-', TCharacterFate::NotCounted, 0, 0},
        {U'1', TCharacterFate::Counted, '1', 1},
        {U'Œ', TCharacterFate::LetterNotCounted, 0, 0}, // a Windows-1252 letter, not counted
        {U'𝄞', TCharacterFate::NoWindowsCode, 0, 0},
        {U'K', TCharacterFate::Folded, 'k', 11}, // the Kelvin sign composes to K
        {U'ß', TCharacterFate::LetterNotCounted, 0, 0},
        {U'Š', TCharacterFate::LetterNotCounted, 0, 0},
        {U'Å', TCharacterFate::LetterNotCounted, 0, 0},
    };
    // The counts are asserted first so that the loop below never indexes past the expected table.
    ASSERT_EQ(steps.size(), std::size(expected));
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].codePoint, expected[i].codePoint);
        EXPECT_EQ(steps[i].fate, expected[i].fate);
        EXPECT_EQ(steps[i].letter, expected[i].letter);
        EXPECT_EQ(steps[i].value, expected[i].value);
    }
}

TEST(TCompanionExplanation, ItsResultsAreTheReadingsNumbersInJsonAndText) {
    const std::string manyZ(20'000, 'z');
    const std::pair<std::string, std::string> names[] = {
        {"Jean", "Dupont"},           {"", ""},    {"", "Dupont"},
        {"zzzzzzzzzz", "zzzzzzzzzz"}, {"a", "a"},  {"Alexandre-Emmanuel", "Montmorency-Laval"},
        {"Ÿves", "Œdipe 𝄞"},          {"0", "00"}, {manyZ, manyZ + "y"},
        {"E\u0301lodie", "Strauß"},
    };
    for (const auto& [prenom, nom] : names) {
        // Only the first 20 bytes of each name go into the trace, since the 20 000-character names
        // would swamp the failure message.
        SCOPED_TRACE(prenom.substr(0, 20) + " / " + nom.substr(0, 20));
        TReadingScratch scratch;
        const UUtil::TReadingNumbers numbers = ComputeReading(prenom, nom, scratch).numbers;
        std::string text;
        text.append(Explanation(false, prenom, nom));
        for (const auto& [title, number] : {std::pair{"Dieu Intérieur", numbers.dieu},
                                            std::pair{"Guide Intérieur", numbers.guide},
                                            std::pair{"Voix Intérieure", numbers.voix},
                                            std::pair{"Essence du Velmarin", numbers.essence}}) {
            // Searching for a newline before the title finds the start of that section's heading
            // line and no other mention of the title.
            const std::size_t at = text.find(std::string("\n") + title);
            ASSERT_NE(at, std::string::npos) << title;
            // The first result line after the heading belongs to that section, because the
            // sections follow one another in the report.
            const std::size_t result = text.find("  résultat : ", at);
            // std::stoi reads only the leading digits, so the comma and the name that follow the
            // number are ignored.
            EXPECT_EQ(std::stoi(text.substr(result + std::strlen("  résultat : "))), number)
                << title;
        }

        std::string json;
        json.append(Explanation(true, prenom, nom));
        QJsonParseError error{};
        const QJsonObject detail =
            QJsonDocument::fromJson(QByteArray::fromStdString(json), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
        EXPECT_EQ(detail["dieu"].toObject()["reduit"].toInt(), numbers.dieu);
        EXPECT_EQ(detail["guide"].toObject()["reduit"].toInt(), numbers.guide);
        EXPECT_EQ(detail["voix"].toObject()["reduit"].toInt(), numbers.voix);
        EXPECT_EQ(detail["essence"].toObject()["reduit"].toInt(), numbers.essence);
        EXPECT_EQ(detail["prenom"].toObject()["caracteres"].toArray().size(),
                  QString::fromStdString(prenom)
                      .normalized(QString::NormalizationForm_C)
                      .toUcs4()
                      .size());
    }
}

TEST(WriteExplanationText, ShowsEachStepOfJeanDupontAndTheReductions) {
    std::string text;
    text.append(Explanation(false, "Jean", "Dupont"));
    // Tracing Jean Dupont: jean is 10 + 5 + 1 + 14 = 30, and dupont is 36 for u and o plus 54 for
    // d, p, n and t, which gives 90; √(900 + 8100) ≈ 94,868 rounds to 95, and 30 + 90 − 95 = 25.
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
    text.append(Explanation(false, "zzzzzzzzzz", "zzzzzzzzzz"));
    // A total is reduced by whole multiples of 72 and lands between 1 and 72, so 504 gives 72
    // after six subtractions rather than 0 after seven.
    EXPECT_NE(text.find("  réduction : 152 − 2 × 72 = 8\n"), std::string::npos);
    EXPECT_NE(text.find("  réduction : 504 − 6 × 72 = 72\n"), std::string::npos);

    text.clear();
    // The nom is 𝄞 followed by a space; "Bcd" has no vowel, so the vowel value is 0, and a result
    // of 0 gets the apology.
    text.append(Explanation(false, "Bcd", "\xF0\x9D\x84\x9E "));
    EXPECT_NE(text.find("  « 𝄞 » U+1D11E : ignoré (aucun code Windows-1252)\n"), std::string::npos);
    // The space has no glyph in quotes, only its code point, unlike 𝄞 above.
    EXPECT_NE(text.find("  U+0020 : ignoré (ni lettre ni chiffre)\n"), std::string::npos);
    EXPECT_NE(text.find("  voyelles : aucune, valeur 0\n"), std::string::npos);
    EXPECT_NE(text.find("  résultat : 0, Désolé, aucun Dieu ne correspond.\n"), std::string::npos);

    text.clear();
    // Œ is dropped, so the normalized form is the digit 0 alone, and it counts 0.
    text.append(Explanation(false, "Œ0", "x"));
    EXPECT_NE(text.find("  « Œ » U+0152 : ignoré (lettre ni comptée ni repliée)\n"),
              std::string::npos);
    EXPECT_NE(text.find("  forme normalisée : 0, valeur 0\n"), std::string::npos);
    EXPECT_NE(text.find("  consonnes et chiffres : 0, valeur 0\n"), std::string::npos);
}

TEST(AppendShownName, ShowsWhatATerminalWouldActOnAsCodePoints) {
    // Controls, C1 characters, U+FEFF and the bidirectional override are shown as <U+XXXX>;
    // characters outside Windows-1252 are shown as they are; bytes that are not UTF-8 are shown as
    // \xHH.
    const std::pair<std::string, std::string> cases[] = {
        {"Jean", "Jean"},
        {"A\x1b[31mB", "A<U+001B>[31mB"},
        {"a\tb\rc\x7f\u009b", "a<U+0009>b<U+000D>c<U+007F><U+009B>"},
        {"\uFEFFJean", "<U+FEFF>Jean"},
        {"abc\u202Efed", "abc<U+202E>fed"},
        {"Élodie 𝄞 ß", "Élodie 𝄞 ß"},
        {"nom\xff\xc3.tsv", "nom\\xFF\\xC3.tsv"}, // a file name that is not UTF-8
    };
    for (const auto& [name, shown] : cases) {
        std::string out;
        AppendShownName(out, name);
        EXPECT_EQ(out, shown);
    }
    std::string text;
    text.append(Explanation(false, "A\x1b[31mB", "x"));
    // No raw escape byte may reach the report, so a terminal showing it never acts on the name.
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    // The rfind call anchored at position 0 checks that the report begins with the quoted prénom.
    EXPECT_EQ(text.rfind("Prénom « A<U+001B>[31mB »\n", 0), 0u);
}

TEST(WriteExplanation, ListsEveryCharacterAsTypedALeadingByteOrderMarkIncluded) {
    struct TCase {
        std::string name;
        std::vector<std::string> codes; // the "unicode" of each character, in order
    };
    const TCase cases[] = {
        {"\uFEFFJean", {"U+FEFF", "U+004A", "U+0065", "U+0061", "U+006E"}},
        {"\uFEFF", {"U+FEFF"}},
        {"\uFEFF\uFEFFé", {"U+FEFF", "U+FEFF", "U+00E9"}},
        {"J\uFEFF", {"U+004A", "U+FEFF"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.codes.front());
        std::string json;
        json.append(Explanation(true, c.name, "x"));
        const QJsonArray characters = QJsonDocument::fromJson(QByteArray::fromStdString(json))
                                          .object()
                                          .value("prenom")
                                          .toObject()
                                          .value("caracteres")
                                          .toArray();
        std::vector<std::string> codes;
        for (const QJsonValue character : characters)
            codes.push_back(character.toObject().value("unicode").toString().toStdString());
        EXPECT_EQ(codes, c.codes);

        std::string text;
        text.append(Explanation(false, c.name, "x"));
        // The character list starts after the heading's closing "»" and newline, which take 3
        // bytes because » is two bytes in UTF-8.
        const std::size_t list = text.find("»\n") + 3;
        const std::size_t end = text.find("  forme normalisée");
        // Each character of the prénom must have exactly one line in the text, a byte order mark
        // included.
        EXPECT_EQ(std::count(text.begin() + static_cast<std::ptrdiff_t>(list),
                             text.begin() + static_cast<std::ptrdiff_t>(end), '\n'),
                  static_cast<std::ptrdiff_t>(c.codes.size()));
        if (c.codes.front() == "U+FEFF") {
            // The 45 bytes are exactly that line, its newline included, so nothing else shares the
            // line.
            EXPECT_EQ(text.substr(list, 45), "  U+FEFF : ignoré (aucun code Windows-1252)\n");
        }
    }
}

TEST(ForEachCharacterStep, ComposesALongNameInPiecesAsItComposesItWhole) {
    // Pieces are cut only before a character that combines with none before it: every e and its
    // combining acute, wherever a piece would end, still make one é.
    std::string name;
    // Each round adds a base letter and an e with a combining acute, so 20 000 rounds give 40 000
    // steps, half of them é; ф every seventh round varies the letters.
    for (int i = 0; i < 20'000; ++i)
        name.append(i % 7 == 0 ? "\u0444e\u0301" : "ae\u0301");
    std::size_t steps = 0;
    std::size_t accented = 0;
    ForEachCharacterStep(name, [&](const TCharacterStep& step) {
        ++steps;
        accented += step.codePoint == U'é' ? 1 : 0;
        return true;
    });
    EXPECT_EQ(steps, 40'000u);
    EXPECT_EQ(accented, 20'000u);
}

TEST(WriteExplanation, HandsALongNamesReportOnInSmallBlocks) {
    // Every character gives a line of its own: the report is many times the name, yet no block
    // handed on may hold much more than kExplanationBlock.
    const std::string name = std::string(300'000, 'e') + std::string(100'000, '\x01');
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "text");
        std::size_t largest = 0;
        const std::string whole = Explanation(json, name, "Dupont", &largest);
        // Up to 16 KiB over kExplanationBlock is allowed, the room one final piece may take before
        // the block is handed on.
        EXPECT_LE(largest, kExplanationBlock + (std::size_t{16} << 10));
        EXPECT_GT(whole.size(), 10 * name.size());
    }

    // A refused block stops the writing.
    int calls = 0;
    const TCompanionExplanation explanation(name, "Dupont");
    // The callback accepts the first block and refuses the second, so exactly two calls show that
    // writing stops at the first refusal.
    UUtil::TSink refusing([&calls](std::string_view) { return ++calls < 2; }, kExplanationBlock);
    WriteExplanationText(explanation, refusing);
    EXPECT_TRUE(refusing.Failed());
    EXPECT_EQ(calls, 2);
}
