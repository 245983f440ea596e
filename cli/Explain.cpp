// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Explain.h"

#include "cli/NameEdge.h"
#include "core/Cp1252.h"
#include "core/Edge.h"
#include "core/Format.h"
#include "core/RecordTexts.h"

#include <QChar>
#include <algorithm>
#include <charconv>
#include <utility>

namespace VelmarinCli {

namespace {

enum class TSelection { All, Vowels, Consonants };

// Hands the selected letters of a Windows-1252 name to take, one block at a time, while take
// returns true. Normalizing and selecting work byte by byte, so the blocks together give exactly
// what the whole name gives, without a string as long as the name.
template <typename TTake>
void ForEachLetterBlock(std::string_view cp1252, TSelection which, TTake take) {
    // Small enough that a block's letters, even written as "26 + " each, stay well below a block of
    // the sink.
    constexpr std::size_t kPiece = std::size_t{2} << 10;
    for (std::size_t at = 0; at < cp1252.size(); at += kPiece) {
        const std::string_view block = cp1252.substr(at, kPiece);
        const std::string letters = which == TSelection::All
                                        ? UUtil::NormalizeName(block)
                                        : UUtil::SelectLetters(block, which == TSelection::Vowels);
        if (!take(std::string_view(letters)))
            return;
    }
}

std::int64_t CountLetters(std::string_view cp1252, TSelection which) {
    std::int64_t count = 0;
    ForEachLetterBlock(cp1252, which, [&count](std::string_view letters) {
        count += static_cast<std::int64_t>(letters.size());
        return true;
    });
    return count;
}

void PrepareName(TExplanation::TName& name, std::string_view utf8) {
    name.utf8 = utf8;
    name.cp1252 = CoreName(utf8, name.scratch);
    name.sums = UUtil::NameSums(name.cp1252);
    name.letters = CountLetters(name.cp1252, TSelection::All);
    name.vowels = CountLetters(name.cp1252, TSelection::Vowels);
    name.consonants = name.letters - name.vowels;
}

// "« é » U+00E9": the character itself where it can be seen, its code point where it is not
// plain ASCII (a Cyrillic а looks like a Latin a but is dropped) or cannot be seen (spaces,
// controls).
void AppendCharacterLabel(std::string& out, char32_t cp) {
    const bool visible = QChar::isPrint(cp) && !QChar::isSpace(cp) && !IsHiddenCharacter(cp);
    if (visible) {
        out.append("« ");
        UUtil::AppendUtf8(out, cp);
        out.append(" »");
    }
    if (!visible || cp >= 0x80) {
        if (visible)
            out.push_back(' ');
        AppendCodePointName(out, cp);
    }
}

void AppendUnsigned(std::string& out, std::uint64_t n) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, result.ptr);
}

// The name in pieces cut between characters, so that a long name is handed on as it is shown.
void WriteShownName(UUtil::TSink& sink, std::string_view utf8) {
    constexpr std::size_t kPiece = std::size_t{1} << 10; // at most 8 KiB once shown

    while (!utf8.empty() && !sink.Failed()) {
        std::size_t cut = std::min(utf8.size(), kPiece);
        while (cut < utf8.size() && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
            ++cut;
        AppendShownName(sink.Text(), utf8.substr(0, cut));
        sink.Step();
        utf8.remove_prefix(cut);
    }
}

// "  voyelles : ea, valeur 5 + 1 = 6", "  voyelles : aucune, valeur 0".
void WriteLettersLine(UUtil::TSink& sink, std::string_view what, std::string_view cp1252,
                      TSelection which, std::int64_t count, std::int64_t total,
                      std::string_view none) {
    std::string& out = sink.Text();
    out.append("  ");
    out.append(what);
    out.append(" : ");
    if (count == 0)
        out.append(none);
    ForEachLetterBlock(cp1252, which, [&sink, &out](std::string_view letters) {
        out.append(letters);
        sink.Step();
        return !sink.Failed();
    });
    out.append(", valeur ");
    if (count > 1) {
        bool first = true;
        ForEachLetterBlock(cp1252, which, [&](std::string_view letters) {
            for (std::size_t i = 0; i < letters.size(); ++i) {
                if (!first)
                    out.append(" + ");
                first = false;
                AppendInt(out, UUtil::NameValue(letters.substr(i, 1)));
            }
            sink.Step();
            return !sink.Failed();
        });
        out.append(" = ");
    }
    AppendInt(out, total);
    out.push_back('\n');
}

void WriteNameText(UUtil::TSink& sink, std::string_view title,
                   const TExplanation::TName& name) {
    std::string& out = sink.Text();
    out.append(title);
    out.append(" « ");
    WriteShownName(sink, name.utf8);
    out.append(" »\n");
    ForEachCharacterStep(name.utf8, [&sink, &out](const TCharacterStep& step) {
        out.append("  ");
        AppendCharacterLabel(out, step.codePoint);
        out.append(" : ");
        out.append(CharacterFateWord(step.fate));
        if (step.fate == TCharacterFate::Folded) {
            out.append(" en ");
            out.push_back(step.letter);
        }
        if (IsCountedFate(step.fate)) {
            out.append(", ");
            AppendInt(out, step.value);
        } else {
            out.append(" (");
            out.append(CharacterDropReason(step.fate));
            out.push_back(')');
        }
        out.push_back('\n');
        sink.Step();
        return !sink.Failed();
    });
    WriteLettersLine(sink, "forme normalisée", name.cp1252, TSelection::All, name.letters,
                     name.sums.all, "(vide)");
    WriteLettersLine(sink, "voyelles", name.cp1252, TSelection::Vowels, name.vowels,
                     name.sums.vowels, "aucune");
    WriteLettersLine(sink, "consonnes et chiffres", name.cp1252, TSelection::Consonants,
                     name.consonants, name.sums.consonants, "aucun");
}

void AppendFrenchDecimal(std::string& out, double x) {
    char digits[400];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, x, std::chars_format::fixed, 3);
    for (const char* p = digits; p != result.ptr; ++p)
        out.push_back(*p == '.' ? ',' : *p);
}

// "réduction : 152 − 2 × 72 = 8", or the value itself when there is nothing to subtract.
void AppendReductionLine(std::string& out, std::int64_t before, std::int64_t after) {
    out.append("  réduction : ");
    if (before > UUtil::kLastRow) {
        AppendInt(out, before);
        out.append(" − ");
        AppendInt(out, (before - after) / UUtil::kLastRow);
        out.append(" × 72 = ");
        AppendInt(out, after);
    } else {
        AppendInt(out, after);
        out.append(" (72 au plus, inchangé)");
    }
    out.push_back('\n');
}

void AppendPairText(std::string& out, std::string_view title, const UUtil::TPairSteps& steps) {
    out.append(title);
    out.append(" : x = ");
    AppendInt(out, steps.x);
    out.append(", y = ");
    AppendInt(out, steps.y);
    out.append("\n  √(");
    AppendInt(out, steps.x);
    out.append("² + ");
    AppendInt(out, steps.y);
    out.append("²) ");
    if (steps.whole) {
        out.append("= ");
        AppendUnsigned(out, steps.rounded);
    } else {
        out.append("≈ ");
        AppendFrenchDecimal(out, steps.hypotenuse);
        out.append(", arrondi à ");
        AppendUnsigned(out, steps.rounded);
    }
    out.append("\n  ");
    AppendInt(out, steps.x);
    out.append(" + ");
    AppendInt(out, steps.y);
    out.append(" − ");
    AppendUnsigned(out, steps.rounded);
    out.append(" = ");
    AppendInt(out, steps.difference);
    out.push_back('\n');
    AppendReductionLine(out, steps.difference, steps.reduced);
    out.append("  résultat : ");
    AppendInt(out, steps.reduced);
    out.append(", ");
    const std::string_view pane = AngelPaneForms(steps.reduced).utf8;
    out.append(pane.substr(0, pane.find('\n'))); // the angel's name, or the apology
    out.push_back('\n');
}

// A JSON string of the selected letters, written block by block: they are a-z and 0-9 only, so
// nothing needs escaping.
void WriteLettersJson(TJsonWriter& json, UUtil::TSink& sink, std::string_view cp1252,
                      TSelection which) {
    json.Raw("\"");
    ForEachLetterBlock(cp1252, which, [&sink](std::string_view letters) {
        sink.Text().append(letters);
        sink.Step();
        return !sink.Failed();
    });
    sink.Text().push_back('"');
}

void WriteNameJson(TJsonWriter& json, UUtil::TSink& sink, const TExplanation::TName& name) {
    json.BeginObject();
    json.Key("caracteres");
    json.BeginArray();
    std::string text;
    ForEachCharacterStep(name.utf8, [&](const TCharacterStep& step) {
        json.BeginObject();
        text.clear();
        UUtil::AppendUtf8(text, step.codePoint);
        json.String("caractere", text);
        text.clear();
        AppendCodePointName(text, step.codePoint);
        json.String("unicode", text);
        json.String("statut", CharacterFateWord(step.fate));
        if (IsCountedFate(step.fate)) {
            json.String("lettre", std::string_view(&step.letter, 1));
            json.Int("valeur", step.value);
        } else {
            json.String("raison", CharacterDropReason(step.fate));
        }
        json.EndObject();
        sink.Step();
        return !sink.Failed();
    });
    json.EndArray();
    json.Key("normalise");
    WriteLettersJson(json, sink, name.cp1252, TSelection::All);
    json.Int("valeur", name.sums.all);
    json.Key("voyelles");
    WriteLettersJson(json, sink, name.cp1252, TSelection::Vowels);
    json.Int("valeurVoyelles", name.sums.vowels);
    json.Key("consonnes");
    WriteLettersJson(json, sink, name.cp1252, TSelection::Consonants);
    json.Int("valeurConsonnes", name.sums.consonants);
    json.EndObject();
}

void AppendPairJson(TJsonWriter& json, const UUtil::TPairSteps& steps) {
    json.BeginObject();
    json.Int("x", steps.x);
    json.Int("y", steps.y);
    json.Key("hypotenuse");
    json.Double(steps.hypotenuse);
    std::string rounded;
    AppendUnsigned(rounded, steps.rounded);
    json.Key("arrondi");
    json.Raw(rounded);
    json.Int("difference", steps.difference);
    json.Int("reduit", steps.reduced);
    json.EndObject();
}

} // namespace

TExplanation::TExplanation(std::string_view prenomUtf8, std::string_view nomUtf8) {
    PrepareName(prenom, prenomUtf8);
    PrepareName(nom, nomUtf8);
    dieu = UUtil::PairSteps(prenom.sums.all, nom.sums.all);
    guide = UUtil::PairSteps(prenom.sums.vowels, nom.sums.vowels);
    voix = UUtil::PairSteps(prenom.sums.consonants, nom.sums.consonants);
    essence = UUtil::EssenceSteps(prenom.sums, nom.sums);
}

QString NextComposedPiece(std::string_view& utf8) {
    constexpr std::size_t kPiece = std::size_t{16} << 10;
    std::size_t cut = std::min(utf8.size(), kPiece);
    // Up to an ASCII byte or the lead byte of U+0080..U+02FF.
    const auto belowCombiningMarks = [](unsigned char byte) {
        return byte < 0x80 || (byte >= 0xC2 && byte < 0xCC);
    };
    while (cut < utf8.size() && !belowCombiningMarks(static_cast<unsigned char>(utf8[cut])))
        ++cut;
    // The composition the edge applies before it maps characters to Windows-1252, so that each
    // step is one character exactly as the name arithmetic received it.
    QString composed = UUtil::Composed(NameText(utf8.substr(0, cut)));
    utf8.remove_prefix(cut);
    return composed;
}

void AppendShownName(std::string& out, std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const std::size_t length = UUtil::DecodeUtf8(utf8, i, cp);
        if (length == 0) {
            // Not UTF-8 (a file name can hold any bytes): the byte's value.
            out.append("\\x");
            UUtil::AppendHex(out, static_cast<unsigned char>(utf8[i]), 2, UUtil::THexCase::Upper);
            ++i;
            continue;
        }
        if (IsHiddenCharacter(cp)) {
            out.push_back('<');
            AppendCodePointName(out, cp);
            out.push_back('>');
        } else {
            out.append(utf8.substr(i, length));
        }
        i += length;
    }
}

void WriteExplanationText(const TExplanation& all, UUtil::TSink& sink) {
    std::string& out = sink.Text();
    WriteNameText(sink, "Prénom", all.prenom);
    out.push_back('\n');
    WriteNameText(sink, "Nom", all.nom);
    out.push_back('\n');
    AppendPairText(out, "Dieu Intérieur, des noms entiers", all.dieu);
    out.push_back('\n');
    AppendPairText(out, "Guide Intérieur, des voyelles", all.guide);
    out.push_back('\n');
    AppendPairText(out, "Voix Intérieure, des consonnes et chiffres", all.voix);
    out.push_back('\n');
    const UUtil::TEssenceSteps& essence = all.essence;
    out.append("Essence du Velmarin : ");
    AppendInt(out, essence.prenom);
    out.append(" + ");
    AppendInt(out, essence.nom);
    out.append(" − ");
    AppendInt(out, essence.numbers.dieu);
    out.append(" − ");
    AppendInt(out, essence.numbers.guide);
    out.append(" − ");
    AppendInt(out, essence.numbers.voix);
    out.append(" = ");
    AppendInt(out, essence.difference);
    out.push_back('\n');
    AppendReductionLine(out, essence.difference, essence.numbers.essence);
    out.append("  résultat : ");
    AppendInt(out, essence.numbers.essence);
    out.append(", ");
    out.append(EssenceForms(essence.numbers.essence).utf8);
    out.push_back('\n');
    sink.Flush();
}

void WriteExplanationJson(const TExplanation& all, UUtil::TSink& sink) {
    TJsonWriter json(sink.Text());
    json.BeginObject();
    json.Key("prenom");
    WriteNameJson(json, sink, all.prenom);
    json.Key("nom");
    WriteNameJson(json, sink, all.nom);
    json.Key("dieu");
    AppendPairJson(json, all.dieu);
    json.Key("guide");
    AppendPairJson(json, all.guide);
    json.Key("voix");
    AppendPairJson(json, all.voix);
    json.Key("essence");
    json.BeginObject();
    json.Int("valeurPrenom", all.essence.prenom);
    json.Int("valeurNom", all.essence.nom);
    json.Int("dieu", all.essence.numbers.dieu);
    json.Int("guide", all.essence.numbers.guide);
    json.Int("voix", all.essence.numbers.voix);
    json.Int("somme", all.essence.difference);
    json.Int("reduit", all.essence.numbers.essence);
    json.EndObject();
    json.EndObject();
    sink.Flush();
}

} // namespace VelmarinCli
