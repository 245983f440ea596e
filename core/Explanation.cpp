// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Explanation.h"

#include "core/Cp1252.h"
#include "core/Format.h"
#include "core/RecordTexts.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <vector>

namespace UUtil {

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
                                        ? NormalizeName(block)
                                        : SelectLetters(block, which == TSelection::Vowels);
        if (!take(std::string_view(letters)))
            return;
    }
}

// Every step reads the whole name; where a stop signal is given (a long name), each goes a piece
// at a time and the signal is seen between pieces (the explanation is then left unfinished, for
// the caller to drop). The pieces' conversions, sums and counts add up to the whole name's.
constexpr std::size_t kStopPiece = std::size_t{1} << 20;

template <typename TStopped>
std::int64_t CountLetters(std::string_view cp1252, TSelection which, const TStopped& stopped) {
    std::int64_t count = 0;
    std::size_t sinceCheck = 0;
    ForEachLetterBlock(cp1252, which, [&](std::string_view letters) {
        count += static_cast<std::int64_t>(letters.size());
        if (++sinceCheck < kStopPiece / (std::size_t{2} << 10))
            return true;
        sinceCheck = 0;
        return !stopped();
    });
    return count;
}

template <typename TStopped>
std::string_view CoreNameInPieces(const TNameComposer& composer, std::string_view utf8,
                                  std::string& scratch, const TStopped& stopped) {
    // ASCII, the usual long name, is its own text: no copy of it is made.
    bool ascii = true;
    for (std::size_t at = 0; ascii && at < utf8.size() && !stopped(); at += kStopPiece)
        ascii = IsAscii(utf8.substr(at, kStopPiece));
    if (ascii)
        return utf8;
    scratch.clear();
    std::string pieceScratch;
    for (std::string_view rest = utf8; !rest.empty() && !stopped();) {
        const std::size_t cut = NamePieceEnd(rest, kStopPiece);
        scratch.append(composer.coreName(rest.substr(0, cut), pieceScratch));
        rest.remove_prefix(cut);
    }
    return scratch;
}

template <typename TStopped>
TNameSums NameSumsInPieces(std::string_view cp1252, const TStopped& stopped) {
    TNameSums sums;
    for (std::size_t at = 0; at < cp1252.size() && !stopped(); at += kStopPiece) {
        const TNameSums piece = NameSums(cp1252.substr(at, kStopPiece));
        sums.vowels += piece.vowels;
        sums.consonants += piece.consonants;
    }
    sums.all = sums.vowels + sums.consonants;
    return sums;
}

// False once the stop signal came.
bool PrepareName(TExplanation::TName& name, std::string_view utf8, const TNameComposer& composer,
                 const volatile std::sig_atomic_t* stop) {
    const auto stopped = [stop] { return stop != nullptr && *stop != 0; };
    name.utf8 = utf8;
    if (stop == nullptr) {
        name.cp1252 = composer.coreName(utf8, name.scratch);
        name.sums = NameSums(name.cp1252);
    } else {
        name.cp1252 = CoreNameInPieces(composer, utf8, name.scratch, stopped);
        name.sums = NameSumsInPieces(name.cp1252, stopped);
    }
    name.letters = CountLetters(name.cp1252, TSelection::All, stopped);
    name.vowels = CountLetters(name.cp1252, TSelection::Vowels, stopped);
    name.consonants = name.letters - name.vowels;
    return !stopped();
}

// "1 234 caractères": the count grouped by thousands with no-break spaces, as French writes it,
// and the word in the plural above 1.
void AppendCount(std::string& out, std::int64_t n, std::string_view word) {
    std::string digits;
    AppendInt(digits, n);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-')
            out.append("\u00A0");
        out.push_back(digits[i]);
    }
    out.push_back(' ');
    out.append(word);
    if (n > 1)
        out.push_back('s');
}

// "« é » U+00E9": the character itself where it can be seen, its code point where it is not
// plain ASCII (a Cyrillic а looks like a Latin a but is dropped) or cannot be seen (spaces,
// controls).
void AppendCharacterLabel(std::string& out, char32_t cp, bool visible) {
    if (visible) {
        out.append("« ");
        AppendUtf8(out, cp);
        out.append(" »");
    }
    if (!visible || cp >= 0x80) {
        if (visible)
            out.push_back(' ');
        AppendCodePointName(out, cp);
    }
}

// The name in pieces cut between characters, so that a long name is handed on as it is shown.
void WriteShownName(TSink& sink, std::string_view utf8) {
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

// The first count characters of a name (UTF-8), and whether there are more.
std::string_view FirstCharacters(std::string_view utf8, std::size_t count, bool& cut) {
    std::size_t end = 0;
    for (std::size_t n = 0; n < count && end < utf8.size(); ++n) {
        ++end;
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            ++end;
    }
    cut = end < utf8.size();
    return utf8.substr(0, end);
}

// "Prénom « Jean »", the name whole, or its first bound characters and an ellipsis.
void WriteNameTitle(TSink& sink, std::string_view title, std::string_view utf8, std::size_t bound) {
    sink.Text().append(title);
    sink.Text().append(" « ");
    bool cut = false;
    WriteShownName(sink, bound == 0 ? utf8 : FirstCharacters(utf8, bound, cut));
    sink.Text().append(cut ? "… »" : " »");
}

// One letter line of a name: what it selects, its title and the word for none of them.
struct TLettersLine {
    TSelection which;
    std::string_view what;
    std::string_view none;
};

constexpr TLettersLine kLettersLines[] = {
    {TSelection::All, "forme normalisée", "(vide)"},
    {TSelection::Vowels, "voyelles", "aucune"},
    {TSelection::Consonants, "consonnes et chiffres", "aucun"},
};

std::int64_t CountOf(const TExplanation::TName& name, TSelection which) {
    switch (which) {
    case TSelection::All:
        return name.letters;
    case TSelection::Vowels:
        return name.vowels;
    case TSelection::Consonants:
        return name.consonants;
    }
    return 0;
}

std::int64_t SumOf(const TExplanation::TName& name, TSelection which) {
    switch (which) {
    case TSelection::All:
        return name.sums.all;
    case TSelection::Vowels:
        return name.sums.vowels;
    case TSelection::Consonants:
        return name.sums.consonants;
    }
    return 0;
}

// "voyelles : ea, valeur 5 + 1 = 6", "voyelles : aucune, valeur 0", without a line break. With
// a bound, its first bound letters, then "… (250 caractères en tout)" and "+ …" in the sum.
void WriteLettersLine(TSink& sink, const TExplanation::TName& name, const TLettersLine& line,
                      std::size_t bound) {
    std::string& out = sink.Text();
    const std::int64_t count = CountOf(name, line.which);
    const bool cut = bound != 0 && count > static_cast<std::int64_t>(bound);
    // The letters listed, block by block, while fewer than the bound are listed.
    const auto eachListed = [&](const auto& take) {
        std::size_t listed = 0;
        ForEachLetterBlock(name.cp1252, line.which, [&](std::string_view letters) {
            if (bound != 0)
                letters = letters.substr(0, bound - listed);
            listed += letters.size();
            take(letters);
            sink.Step();
            return !sink.Failed() && (bound == 0 || listed < bound);
        });
    };
    out.append(line.what);
    out.append(" : ");
    if (count == 0)
        out.append(line.none);
    eachListed([&out](std::string_view letters) { out.append(letters); });
    if (cut) {
        out.append("… (");
        AppendCount(out, count, "caractère");
        out.append(" en tout)");
    }
    out.append(", valeur ");
    if (count > 1) {
        bool first = true;
        eachListed([&](std::string_view letters) {
            for (std::size_t i = 0; i < letters.size(); ++i) {
                out.append(first ? "" : " + ");
                AppendInt(out, NameValue(letters.substr(i, 1)));
                first = false;
            }
        });
        out.append(cut ? " + … = " : " = ");
    }
    AppendInt(out, SumOf(name, line.which));
}

// x with three decimals after a French comma.
std::string FrenchDecimal(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", x);
    std::string decimal(text);
    std::replace(decimal.begin(), decimal.end(), '.', ',');
    return decimal;
}

std::string Number(std::int64_t n) {
    std::string text;
    AppendInt(text, n);
    return text;
}

// The parts of a line one after the other: one string grown in place, which keeps the page's
// module small where chains of + would each be inlined.
std::string Join(std::initializer_list<std::string_view> parts) {
    std::string line;
    for (const std::string_view part : parts)
        line.append(part);
    return line;
}

// "réduction : 152 − 2 × 72 = 8", or the value itself when there is nothing to subtract.
std::string ReductionLine(std::int64_t before, std::int64_t after) {
    if (before > kLastRow)
        return Join({"réduction : ", Number(before), " − ", Number((before - after) / kLastRow),
                     " × 72 = ", Number(after)});
    return Join({"réduction : ", Number(after), " (72 au plus, inchangé)"});
}

// One number's block: its title, then its lines (the first said on the title's line in text).
struct TNumberBlock {
    std::string_view title;
    std::vector<std::string> lines;
};

TNumberBlock PairBlock(std::string_view title, const TPairSteps& steps) {
    const std::string x = Number(steps.x);
    const std::string y = Number(steps.y);
    const std::string rounded = std::to_string(steps.rounded); // may pass the int64 range
    // Made here from the core's own tables rather than taken from the writers' table of every
    // text in every form (core/RecordTexts.h), which the page would carry for this line alone.
    const std::string pane = PanePlainText(AngelContent(steps.reduced));
    const std::string root =
        steps.whole ? Join({"= ", rounded})
                    : Join({"≈ ", FrenchDecimal(steps.hypotenuse), ", arrondi à ", rounded});
    return {title,
            {Join({"x = ", x, ", y = ", y}), Join({"√(", x, "² + ", y, "²) ", root}),
             Join({x, " + ", y, " − ", rounded, " = ", Number(steps.difference)}),
             ReductionLine(steps.difference, steps.reduced),
             // The angel's name, or the apology.
             Join({"résultat : ", Number(steps.reduced), ", ",
                   std::string_view(pane).substr(0, pane.find('\n'))})}};
}

std::vector<TNumberBlock> NumberBlocks(const TExplanation& all) {
    const TEssenceSteps& essence = all.essence;
    const TReadingNumbers& numbers = essence.numbers;
    std::vector<TNumberBlock> blocks;
    blocks.reserve(4);
    blocks.push_back(PairBlock("Dieu Intérieur, des noms entiers", all.dieu));
    blocks.push_back(PairBlock("Guide Intérieur, des voyelles", all.guide));
    blocks.push_back(PairBlock("Voix Intérieure, des consonnes et chiffres", all.voix));
    blocks.push_back({"Essence du Velmarin",
                      {Join({Number(essence.prenom), " + ", Number(essence.nom), " − ",
                             Number(numbers.dieu), " − ", Number(numbers.guide), " − ",
                             Number(numbers.voix), " = ", Number(essence.difference)}),
                       ReductionLine(essence.difference, numbers.essence),
                       Join({"résultat : ", Number(numbers.essence), ", ",
                             Utf8FromCp1252(EssenceContent(numbers.essence))})}});
    return blocks;
}

void WriteNameText(TSink& sink, std::string_view title, const TExplanation::TName& name,
                   const TNameComposer& composer, const std::function<bool(char32_t)>& visible) {
    std::string& out = sink.Text();
    WriteNameTitle(sink, title, name.utf8, 0);
    out.push_back('\n');
    composer.forEachCharacter(name.utf8, [&](char32_t cp) {
        const TCharacterStep step = CharacterStep(cp);
        out.append("  ");
        AppendCharacterLabel(out, cp, visible(cp));
        out.append(" : ");
        AppendCharacterFate(out, step);
        if (IsCountedFate(step.fate)) {
            out.append(", ");
            AppendInt(out, step.value);
        }
        out.push_back('\n');
        sink.Step();
        return !sink.Failed();
    });
    for (const TLettersLine& line : kLettersLines) {
        out.append("  ");
        WriteLettersLine(sink, name, line, 0);
        out.push_back('\n');
    }
}

// A JSON string of the selected letters, written block by block: they are a-z and 0-9 only, so
// nothing needs escaping.
void WriteLettersJson(TJsonWriter& json, TSink& sink, std::string_view cp1252, TSelection which) {
    json.Raw("\"");
    ForEachLetterBlock(cp1252, which, [&sink](std::string_view letters) {
        sink.Text().append(letters);
        sink.Step();
        return !sink.Failed();
    });
    sink.Text().push_back('"');
}

void WriteNameJson(TJsonWriter& json, TSink& sink, const TExplanation::TName& name,
                   const TNameComposer& composer) {
    json.BeginObject();
    json.Key("caracteres");
    json.BeginArray();
    std::string text;
    composer.forEachCharacter(name.utf8, [&](char32_t cp) {
        const TCharacterStep step = CharacterStep(cp);
        json.BeginObject();
        text.clear();
        AppendUtf8(text, step.codePoint);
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

void WritePairJson(TJsonWriter& json, const TPairSteps& steps) {
    json.BeginObject();
    json.Int("x", steps.x);
    json.Int("y", steps.y);
    json.Key("hypotenuse");
    json.Double(steps.hypotenuse);
    json.Key("arrondi");
    json.Raw(std::to_string(steps.rounded)); // may pass the int64 range
    json.Int("difference", steps.difference);
    json.Int("reduit", steps.reduced);
    json.EndObject();
}

// A text made in the sink as the value of a JSON string: the letter lines' words, letters and
// numbers hold no quote, no backslash and no control.
template <typename TWrite> void WriteWordsJson(TJsonWriter& json, TSink& sink, TWrite write) {
    json.Raw("\"");
    write();
    sink.Text().push_back('"');
}

void WriteNameWords(TJsonWriter& json, TSink& sink, std::string_view title, std::string_view shown,
                    const TExplanation::TName& name, const TNameComposer& composer,
                    std::size_t bound) {
    json.BeginObject();
    // The name may hold quotes and backslashes: its title is escaped, and as long as the bound.
    std::string text;
    {
        TSink titled(
            [&text](std::string_view bytes) {
                text.append(bytes);
                return true;
            },
            kExplanationBlock);
        WriteNameTitle(titled, title, shown, bound);
        titled.Flush();
    }
    json.String("titre", text);
    json.Key("caracteres");
    json.BeginArray();
    std::int64_t characters = 0;
    composer.forEachCharacter(name.utf8, [&](char32_t cp) {
        // Past the bound only counted.
        if (bound != 0 && static_cast<std::size_t>(characters++) >= bound)
            return true;
        const TCharacterStep step = CharacterStep(cp);
        json.BeginObject();
        text.clear();
        AppendUtf8(text, cp);
        json.String("caractere", text);
        text.clear();
        AppendCodePointName(text, cp);
        json.String("unicode", text);
        text.clear();
        AppendCharacterFate(text, step);
        json.String("devenu", text);
        if (IsCountedFate(step.fate)) {
            json.String("lettre", std::string_view(&step.letter, 1));
            json.Int("valeur", step.value);
        }
        json.EndObject();
        sink.Step();
        return !sink.Failed();
    });
    json.EndArray();
    if (characters == 0)
        json.String("aucun", "aucun caractère");
    if (bound != 0 && characters > static_cast<std::int64_t>(bound)) {
        text = "… et ";
        AppendCount(text, characters - static_cast<std::int64_t>(bound), "caractère");
        text.append(" de plus, lus et comptés comme les précédents mais non listés ici (");
        AppendCount(text, characters, "caractère");
        text.append(" en tout).");
        json.String("reste", text);
    }
    json.Key("lignes");
    json.BeginArray();
    for (const TLettersLine& line : kLettersLines)
        WriteWordsJson(json, sink, [&] { WriteLettersLine(sink, name, line, bound); });
    json.EndArray();
    json.EndObject();
}

} // namespace

TExplanation::TExplanation(std::string_view prenomUtf8, std::string_view nomUtf8,
                           const TNameComposer& composer, const volatile std::sig_atomic_t* stop) {
    if (!PrepareName(prenom, prenomUtf8, composer, stop) ||
        !PrepareName(nom, nomUtf8, composer, stop))
        return;
    dieu = PairSteps(prenom.sums.all, nom.sums.all);
    guide = PairSteps(prenom.sums.vowels, nom.sums.vowels);
    voix = PairSteps(prenom.sums.consonants, nom.sums.consonants);
    essence = EssenceSteps(prenom.sums, nom.sums);
}

void AppendShownName(std::string& out, std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(utf8, i, cp);
        if (length == 0) {
            // Not UTF-8 (a file name can hold any bytes): the byte's value.
            out.append("\\x");
            AppendHex(out, static_cast<unsigned char>(utf8[i]), 2, THexCase::Upper);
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

void AppendCharacterFate(std::string& out, const TCharacterStep& step) {
    out.append(CharacterFateWord(step.fate));
    if (step.fate == TCharacterFate::Folded) {
        out.append(" en ");
        out.push_back(step.letter);
    }
    if (!IsCountedFate(step.fate)) {
        out.append(" (");
        out.append(CharacterDropReason(step.fate));
        out.push_back(')');
    }
}

void WriteExplanationText(const TExplanation& all, const TNameComposer& composer,
                          const std::function<bool(char32_t)>& visible, TSink& sink) {
    std::string& out = sink.Text();
    WriteNameText(sink, "Prénom", all.prenom, composer, visible);
    out.push_back('\n');
    WriteNameText(sink, "Nom", all.nom, composer, visible);
    bool first = true;
    for (const TNumberBlock& block : NumberBlocks(all)) {
        out.push_back('\n');
        out.append(block.title);
        for (const std::string& line : block.lines) {
            out.append(first ? " : " : "  ");
            out.append(line);
            out.push_back('\n');
            first = false;
        }
        first = true;
    }
    sink.Flush();
}

void WriteExplanationJson(const TExplanation& all, const TNameComposer& composer, TSink& sink) {
    TJsonWriter json(sink.Text());
    json.BeginObject();
    json.Key("prenom");
    WriteNameJson(json, sink, all.prenom, composer);
    json.Key("nom");
    WriteNameJson(json, sink, all.nom, composer);
    json.Key("dieu");
    WritePairJson(json, all.dieu);
    json.Key("guide");
    WritePairJson(json, all.guide);
    json.Key("voix");
    WritePairJson(json, all.voix);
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

void WriteExplanationWords(const TExplanation& all, const TNameComposer& composer,
                           std::string_view shownPrenom, std::string_view shownNom,
                           std::size_t bound, TSink& sink) {
    TJsonWriter json(sink.Text());
    json.BeginObject();
    json.Key("prenom");
    WriteNameWords(json, sink, "Prénom", shownPrenom, all.prenom, composer, bound);
    json.Key("nom");
    WriteNameWords(json, sink, "Nom", shownNom, all.nom, composer, bound);
    json.Key("nombres");
    json.BeginArray();
    for (const TNumberBlock& block : NumberBlocks(all)) {
        json.BeginObject();
        json.String("titre", block.title);
        json.Key("lignes");
        json.BeginArray();
        for (const std::string& line : block.lines)
            json.String(line);
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    sink.Flush();
}

} // namespace UUtil
