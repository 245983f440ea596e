// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Explain.h"

#include "cli/NameEdge.h"
#include "core/Cp1252.h"
#include "core/Edge.h"
#include "core/Format.h"
#include "core/RecordTexts.h"

#include <QChar>
#include <algorithm>
#include <fmt/format.h>
#include <iterator>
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

// Each step reads the whole name: a stop signal is seen between them (the explanation is then
// left unfinished, for the caller to drop). False once it came.
bool PrepareName(TExplanation::TName& name, std::string_view utf8,
                 const volatile std::sig_atomic_t* stop) {
    const auto stopped = [stop] { return stop != nullptr && *stop != 0; };
    name.utf8 = utf8;
    name.cp1252 = CoreName(utf8, name.scratch);
    if (stopped())
        return false;
    name.sums = UUtil::NameSums(name.cp1252);
    if (stopped())
        return false;
    name.letters = CountLetters(name.cp1252, TSelection::All);
    if (stopped())
        return false;
    name.vowels = CountLetters(name.cp1252, TSelection::Vowels);
    name.consonants = name.letters - name.vowels;
    return !stopped();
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
    fmt::format_to(std::back_inserter(out), "  {} : {}", what, count == 0 ? none : "");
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
                fmt::format_to(std::back_inserter(out), "{}{}", first ? "" : " + ",
                               UUtil::NameValue(letters.substr(i, 1)));
                first = false;
            }
            sink.Step();
            return !sink.Failed();
        });
        out.append(" = ");
    }
    fmt::format_to(std::back_inserter(out), "{}\n", total);
}

void WriteNameText(UUtil::TSink& sink, std::string_view title, const TExplanation::TName& name) {
    std::string& out = sink.Text();
    fmt::format_to(std::back_inserter(out), "{} « ", title);
    WriteShownName(sink, name.utf8);
    out.append(" »\n");
    ForEachCharacterStep(name.utf8, [&sink, &out](const TCharacterStep& step) {
        const auto to = std::back_inserter(out);
        out.append("  ");
        AppendCharacterLabel(out, step.codePoint);
        fmt::format_to(to, " : {}", CharacterFateWord(step.fate));
        if (step.fate == TCharacterFate::Folded)
            fmt::format_to(to, " en {}", step.letter);
        if (IsCountedFate(step.fate))
            fmt::format_to(to, ", {}\n", step.value);
        else
            fmt::format_to(to, " ({})\n", CharacterDropReason(step.fate));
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

// x with three decimals after a French comma.
std::string FrenchDecimal(double x) {
    std::string text = fmt::format("{:.3f}", x);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

// "réduction : 152 − 2 × 72 = 8", or the value itself when there is nothing to subtract.
void AppendReductionLine(std::string& out, std::int64_t before, std::int64_t after) {
    if (before > UUtil::kLastRow)
        fmt::format_to(std::back_inserter(out), "  réduction : {} − {} × 72 = {}\n", before,
                       (before - after) / UUtil::kLastRow, after);
    else
        fmt::format_to(std::back_inserter(out), "  réduction : {} (72 au plus, inchangé)\n", after);
}

void AppendPairText(std::string& out, std::string_view title, const UUtil::TPairSteps& steps) {
    const auto to = std::back_inserter(out);
    fmt::format_to(to, "{0} : x = {1}, y = {2}\n  √({1}² + {2}²) ", title, steps.x, steps.y);
    if (steps.whole)
        fmt::format_to(to, "= {}", steps.rounded);
    else
        fmt::format_to(to, "≈ {}, arrondi à {}", FrenchDecimal(steps.hypotenuse), steps.rounded);
    fmt::format_to(to, "\n  {} + {} − {} = {}\n", steps.x, steps.y, steps.rounded,
                   steps.difference);
    AppendReductionLine(out, steps.difference, steps.reduced);
    const std::string_view pane = AngelPaneForms(steps.reduced).utf8;
    // The angel's name, or the apology.
    fmt::format_to(to, "  résultat : {}, {}\n", steps.reduced, pane.substr(0, pane.find('\n')));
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
    json.Key("arrondi");
    json.Raw(std::to_string(steps.rounded));
    json.Int("difference", steps.difference);
    json.Int("reduit", steps.reduced);
    json.EndObject();
}

} // namespace

TExplanation::TExplanation(std::string_view prenomUtf8, std::string_view nomUtf8,
                           const volatile std::sig_atomic_t* stop) {
    if (!PrepareName(prenom, prenomUtf8, stop) || !PrepareName(nom, nomUtf8, stop))
        return;
    dieu = UUtil::PairSteps(prenom.sums.all, nom.sums.all);
    guide = UUtil::PairSteps(prenom.sums.vowels, nom.sums.vowels);
    voix = UUtil::PairSteps(prenom.sums.consonants, nom.sums.consonants);
    essence = UUtil::EssenceSteps(prenom.sums, nom.sums);
}

QString NextComposedPiece(std::string_view& utf8) {
    // The composition the edge applies before it maps characters to Windows-1252, so that each
    // step is one character exactly as the name arithmetic received it.
    return UUtil::Composed(NameText(NextNamePiece(utf8)));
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
    const UUtil::TReadingNumbers& numbers = essence.numbers;
    fmt::format_to(std::back_inserter(out), "Essence du Velmarin : {} + {} − {} − {} − {} = {}\n",
                   essence.prenom, essence.nom, numbers.dieu, numbers.guide, numbers.voix,
                   essence.difference);
    AppendReductionLine(out, essence.difference, numbers.essence);
    fmt::format_to(std::back_inserter(out), "  résultat : {}, {}\n", numbers.essence,
                   EssenceForms(numbers.essence).utf8);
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
