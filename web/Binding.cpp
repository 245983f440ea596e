// SPDX-License-Identifier: GPL-3.0-or-later
// The WebAssembly binding of the web edition: two names in UTF-8 in, the core's result sheet out as
// JSON.
//
// JavaScript composes the names (String.prototype.normalize("NFC")) and writes them as UTF-8
// (TextEncoder, which turns a lone surrogate into U+FFFD); everything else is the core's own code:
// the Windows-1252 table drops every character without a code, ComputeResultSheet computes the
// reading and ReadRichText splits each angel fragment into runs. The sheet goes back as one JSON
// text in UTF-8, so that JavaScript needs no table of its own to read it.
//
// The object has the keys and meanings of velmarin-cli --json (docs/reading.schema.json describes
// both): the five numbers, "textes" with the plain text of each field, and "volets" with the runs
// the page draws. The loader (web/loader.js) puts the names as given in front.
//
// velmarin_detail gives, on request, the companion's --explain "detail" object: the same core
// steps (UUtil::CharacterStep, NameSums, PairSteps, EssenceSteps) in the same shape, so that the
// page's "Détail du calcul" and the npm module say what the companion says.
#include "core/CharacterSteps.h"
#include "core/Cp1252.h"
#include "core/Format.h"
#include "core/RichText.h"
#include "core/UUtil.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The last sheet written; it lives until the next call, long enough for JavaScript to decode it.
std::string gSheet;

void AppendNumber(std::string& out, long long n) {
    out += std::to_string(n);
}

// A Windows-1252 text as a JSON string in UTF-8.
void AppendText(std::string& out, std::string_view cp1252) {
    UUtil::AppendJsonString(out, UUtil::Utf8FromCp1252(cp1252));
}

void AppendBool(std::string& out, bool b) {
    out += b ? "true" : "false";
}

// What a pane shows as plain text: the fragment's paragraphs joined by line breaks, or the apology.
std::string PaneText(const UUtil::TPaneContent& content) {
    if (content.kind != UUtil::TContentKind::RichText)
        return std::string(content.text);
    return UUtil::PlainText(UUtil::ReadRichText(content.text));
}

// {"genre":"riche","texte":...,"paragraphes":[{"gras":...,"demiPoints":...,"segments":[...]}]}
// for an angel fragment, {"genre":"ligne","texte":...,"paragraphes":[]} for the apology.
void AppendPane(std::string& out, const UUtil::TPaneContent& content) {
    if (content.kind != UUtil::TContentKind::RichText) {
        out += R"({"genre":"ligne","texte":)";
        AppendText(out, content.text);
        out += R"(,"paragraphes":[]})";
        return;
    }
    const UUtil::TRichDocument document = UUtil::ReadRichText(content.text);
    out += R"({"genre":"riche","texte":)";
    AppendText(out, UUtil::PlainText(document));
    out += R"(,"paragraphes":[)";
    bool firstParagraph = true;
    for (const UUtil::TRichParagraph& paragraph : document.paragraphs) {
        if (!firstParagraph)
            out.push_back(',');
        firstParagraph = false;
        out += R"({"gras":)";
        AppendBool(out, paragraph.bold);
        out += R"(,"demiPoints":)";
        AppendNumber(out, paragraph.halfPoints);
        out += R"(,"segments":[)";
        bool firstRun = true;
        for (const UUtil::TRichRun& run : paragraph.runs) {
            if (!firstRun)
                out.push_back(',');
            firstRun = false;
            out += R"({"texte":)";
            AppendText(out, run.text);
            out += R"(,"gras":)";
            AppendBool(out, run.bold);
            out += R"(,"demiPoints":)";
            AppendNumber(out, run.halfPoints);
            out.push_back('}');
        }
        out += "]}";
    }
    out += "]}";
}

// A UTF-8 text as a JSON string.
void AppendUtf8Text(std::string& out, std::string_view utf8) {
    UUtil::AppendJsonString(out, utf8);
}

// The shortest decimal text that reads back as x (JSON has no infinities; none arise here).
void AppendDouble(std::string& out, double x) {
    char digits[40];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(digits, sizeof digits, "%.*g", precision, x);
        if (std::strtod(digits, nullptr) == x)
            break;
    }
    out += digits;
}

// ,"key": after the object's first member.
void AppendKey(std::string& out, std::string_view key) {
    out += ",\"";
    out.append(key);
    out += "\":";
}

// The detail of one name. With a bound (the page's form), at most `bound` characters and letters
// of each kind are listed, and the counts of each say how many there are in all.
void AppendNameDetail(std::string& out, std::string_view utf8, std::string_view cp1252,
                      const UUtil::TNameSums& sums, std::size_t bound) {
    const auto shown = [bound](std::string_view text) {
        return bound == 0 ? text : text.substr(0, bound);
    };
    out += R"({"caracteres":[)";
    std::string text;
    std::int64_t characters = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const std::size_t length = UUtil::DecodeUtf8(utf8, i, cp);
        if (length == 0) { // not UTF-8: dropped by the core without a character (TextEncoder
            ++i;           // writes none such)
            continue;
        }
        i += length;
        if (bound != 0 && static_cast<std::size_t>(characters) >= bound) {
            // Past the bound only counted: a byte that does not continue a sequence starts one.
            for (; i < utf8.size(); ++i)
                characters += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
            ++characters;
            break;
        }
        if (characters++ > 0)
            out.push_back(',');
        const UUtil::TCharacterStep step = UUtil::CharacterStep(cp);
        out += R"({"caractere":)";
        text.clear();
        UUtil::AppendUtf8(text, cp);
        AppendUtf8Text(out, text);
        AppendKey(out, "unicode");
        text.clear();
        UUtil::AppendCodePointName(text, cp);
        AppendUtf8Text(out, text);
        AppendKey(out, "statut");
        AppendUtf8Text(out, UUtil::CharacterFateWord(step.fate));
        if (UUtil::IsCountedFate(step.fate)) {
            AppendKey(out, "lettre");
            AppendUtf8Text(out, std::string_view(&step.letter, 1));
            AppendKey(out, "valeur");
            AppendNumber(out, step.value);
        } else {
            AppendKey(out, "raison");
            AppendUtf8Text(out, UUtil::CharacterDropReason(step.fate));
        }
        out.push_back('}');
    }
    out.push_back(']');
    const std::string letters = UUtil::NormalizeName(cp1252);
    const std::string vowels = UUtil::SelectLetters(letters, true);
    const std::string consonants = UUtil::SelectLetters(letters, false);
    AppendKey(out, "normalise");
    AppendUtf8Text(out, shown(letters));
    AppendKey(out, "valeur");
    AppendNumber(out, sums.all);
    AppendKey(out, "voyelles");
    AppendUtf8Text(out, shown(vowels));
    AppendKey(out, "valeurVoyelles");
    AppendNumber(out, sums.vowels);
    AppendKey(out, "consonnes");
    AppendUtf8Text(out, shown(consonants));
    AppendKey(out, "valeurConsonnes");
    AppendNumber(out, sums.consonants);
    if (bound != 0) {
        // The value of each letter listed, for the sums written out ("5 + 1 = 6").
        const auto values = [&out, &shown](std::string_view key, std::string_view text) {
            AppendKey(out, key);
            out.push_back('[');
            bool first = true;
            for (const char letter : shown(text)) {
                if (!first)
                    out.push_back(',');
                first = false;
                AppendNumber(out, UUtil::NameValue(std::string_view(&letter, 1)));
            }
            out.push_back(']');
        };
        values("termes", letters);
        values("termesVoyelles", vowels);
        values("termesConsonnes", consonants);
        AppendKey(out, "nombreCaracteres");
        AppendNumber(out, characters);
        AppendKey(out, "nombreLettres");
        AppendNumber(out, static_cast<long long>(letters.size()));
        AppendKey(out, "nombreVoyelles");
        AppendNumber(out, static_cast<long long>(vowels.size()));
        AppendKey(out, "nombreConsonnes");
        AppendNumber(out, static_cast<long long>(consonants.size()));
    }
    out.push_back('}');
}

void AppendPairDetail(std::string& out, const UUtil::TPairSteps& steps, bool bounded) {
    out += R"({"x":)";
    AppendNumber(out, steps.x);
    AppendKey(out, "y");
    AppendNumber(out, steps.y);
    AppendKey(out, "hypotenuse");
    AppendDouble(out, steps.hypotenuse);
    AppendKey(out, "arrondi");
    out += std::to_string(steps.rounded);
    AppendKey(out, "difference");
    AppendNumber(out, steps.difference);
    AppendKey(out, "reduit");
    AppendNumber(out, steps.reduced);
    if (bounded) {
        // Whether the length was whole, which the page says with "=" rather than "≈".
        AppendKey(out, "exacte");
        AppendBool(out, steps.whole);
    }
    out.push_back('}');
}

} // namespace

extern "C" {

// The --explain "detail" of two names (UTF-8, as velmarin_lecture takes them), as JSON text in
// UTF-8 of length velmarin_longueur(). bound 0 gives it whole; above 0, the page's form: at most
// that many characters and letters listed per name, with their counts, so that a name of
// millions of characters gives a detail of a few kilobytes.
__attribute__((used, visibility("default"))) const char*
velmarin_detail(const char* prenom, std::size_t prenomLength, const char* nom,
                std::size_t nomLength, std::size_t bound) {
    const std::string_view firstUtf8(prenom, prenomLength);
    const std::string_view lastUtf8(nom, nomLength);
    const std::string first = UUtil::Cp1252FromUtf8(firstUtf8);
    const std::string last = UUtil::Cp1252FromUtf8(lastUtf8);
    const UUtil::TNameSums firstSums = UUtil::NameSums(first);
    const UUtil::TNameSums lastSums = UUtil::NameSums(last);
    const UUtil::TEssenceSteps essence = UUtil::EssenceSteps(firstSums, lastSums);

    std::string& out = gSheet;
    out.clear();
    out += R"({"prenom":)";
    AppendNameDetail(out, firstUtf8, first, firstSums, bound);
    out += R"(,"nom":)";
    AppendNameDetail(out, lastUtf8, last, lastSums, bound);
    out += R"(,"dieu":)";
    AppendPairDetail(out, UUtil::PairSteps(firstSums.all, lastSums.all), bound != 0);
    out += R"(,"guide":)";
    AppendPairDetail(out, UUtil::PairSteps(firstSums.vowels, lastSums.vowels), bound != 0);
    out += R"(,"voix":)";
    AppendPairDetail(out, UUtil::PairSteps(firstSums.consonants, lastSums.consonants), bound != 0);
    out += R"(,"essence":{"valeurPrenom":)";
    AppendNumber(out, essence.prenom);
    out += R"(,"valeurNom":)";
    AppendNumber(out, essence.nom);
    out += R"(,"dieu":)";
    AppendNumber(out, essence.numbers.dieu);
    out += R"(,"guide":)";
    AppendNumber(out, essence.numbers.guide);
    out += R"(,"voix":)";
    AppendNumber(out, essence.numbers.voix);
    out += R"(,"somme":)";
    AppendNumber(out, essence.difference);
    out += R"(,"reduit":)";
    AppendNumber(out, essence.numbers.essence);
    out += "}}";
    return out.data();
}

// Reads the two names (UTF-8, as TextEncoder writes them) and returns the sheet as JSON text in
// UTF-8; its length is velmarin_longueur(). Never fails: invalid UTF-8 is dropped like any
// character without a Windows-1252 code.
__attribute__((used, visibility("default"))) const char* velmarin_lecture(const char* prenom,
                                                                          std::size_t prenomLength,
                                                                          const char* nom,
                                                                          std::size_t nomLength) {
    const std::string first = UUtil::Cp1252FromUtf8({prenom, prenomLength});
    const std::string last = UUtil::Cp1252FromUtf8({nom, nomLength});
    const UUtil::TResultSheet sheet = UUtil::ComputeResultSheet(first, last);

    std::string& out = gSheet;
    out.clear();
    out += R"({"dieu":)";
    AppendNumber(out, sheet.numbers.dieu);
    out += R"(,"guide":)";
    AppendNumber(out, sheet.numbers.guide);
    out += R"(,"voix":)";
    AppendNumber(out, sheet.numbers.voix);
    out += R"(,"velmarin":)";
    AppendNumber(out, sheet.numbers.sum);
    out += R"(,"essence":)";
    AppendNumber(out, sheet.numbers.essence);
    out += R"(,"textes":{"dieu":)";
    AppendText(out, PaneText(sheet.dieu));
    out += R"(,"guide":)";
    AppendText(out, PaneText(sheet.guide));
    out += R"(,"voix":)";
    AppendText(out, PaneText(sheet.voix));
    out += R"(,"essence":)";
    AppendText(out, sheet.essence);
    out += R"(},"volets":{"dieu":)";
    AppendPane(out, sheet.dieu);
    out += R"(,"guide":)";
    AppendPane(out, sheet.guide);
    out += R"(,"voix":)";
    AppendPane(out, sheet.voix);
    out.push_back('}');
    out.push_back('}');
    return out.data();
}

__attribute__((used, visibility("default"))) std::size_t velmarin_longueur() {
    return gSheet.size();
}

} // extern "C"
