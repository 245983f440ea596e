#include "cli/Explain.h"

#include "cli/Format.h"
#include "cli/NameEdge.h"
#include "cli/RecordTexts.h"
#include "core/Cp1252.h"
#include "core/UUtil.h"

#include <QChar>
#include <QString>

#include <charconv>
#include <cmath>

namespace VelmarinCli {

void VisitCharacterSteps(std::string_view utf8, void (*visit)(const TCharacterStep&, void*),
                         void* context)
{
    // The same composition the edge applies before it maps characters to Windows-1252, so that
    // each step below is one character exactly as the name arithmetic received it.
    const QString composed = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))
                                 .normalized(QString::NormalizationForm_C);
    const qsizetype size = composed.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t cp = composed[i].unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < size && composed[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(composed[i].unicode(), composed[i + 1].unicode());
            ++i;
        }
        TCharacterStep step;
        step.codePoint = cp;
        const int byte = UUtil::Cp1252FromCodePoint(cp);
        if (byte < 0) {
            step.fate = TCharacterFate::NoWindowsCode;
        } else {
            const char windowsChar = static_cast<char>(byte);
            const std::string folded = UUtil::NormalizeName(std::string_view(&windowsChar, 1));
            if (folded.empty()) {
                step.fate = TCharacterFate::NotCounted;
            } else {
                step.letter = folded[0];
                step.value = static_cast<int>(UUtil::NameValue(folded));
                step.fate = folded[0] == windowsChar ? TCharacterFate::Counted
                                                     : TCharacterFate::Folded;
            }
        }
        visit(step, context);
    }
}

TPairSteps ExplainPair(std::int64_t x, std::int64_t y)
{
    TPairSteps steps;
    steps.x = x;
    steps.y = y;
    const auto a = static_cast<unsigned __int128>(std::llabs(x));
    const auto b = static_cast<unsigned __int128>(std::llabs(y));
    const unsigned __int128 square = a * a + b * b;
    steps.hypotenuse = std::sqrt(static_cast<long double>(square));
    // The rounding in exact integer arithmetic: s = floor(sqrt(square)) from the estimate, then
    // sqrt(square) >= s + 1/2 exactly when square - s^2 > s. The pair number rounds the same way
    // (no tie exists for integers), however large the name values.
    auto root = static_cast<unsigned __int128>(steps.hypotenuse);
    while (root * root > square)
        --root;
    while ((root + 1) * (root + 1) <= square)
        ++root;
    if (square - root * root > root)
        ++root;
    steps.rounded = static_cast<std::int64_t>(root);
    steps.difference = x + y - steps.rounded;
    steps.reduced = UUtil::Reduce72(steps.difference);
    return steps;
}

namespace {

struct TNameSteps {
    std::string normalized;
    std::int64_t value = 0;
    std::string vowels;
    std::int64_t vowelValue = 0;
    std::string consonants;
    std::int64_t consonantValue = 0;
};

TNameSteps ExplainName(std::string_view utf8)
{
    std::string scratch;
    const std::string_view windows = CoreName(utf8, scratch);
    TNameSteps steps;
    steps.normalized = UUtil::NormalizeName(windows);
    steps.value = UUtil::NameValue(steps.normalized);
    steps.vowels = UUtil::SelectLetters(steps.normalized, true);
    steps.vowelValue = UUtil::NameValue(steps.vowels);
    steps.consonants = UUtil::SelectLetters(steps.normalized, false);
    steps.consonantValue = UUtil::NameValue(steps.consonants);
    return steps;
}

struct TEssenceSteps {
    std::int64_t sum = 0;
    std::int64_t reduced = 0;
};

struct TAllSteps {
    TNameSteps prenom;
    TNameSteps nom;
    TPairSteps dieu;
    TPairSteps guide;
    TPairSteps voix;
    TEssenceSteps essence;
};

TAllSteps ExplainAll(std::string_view prenomUtf8, std::string_view nomUtf8)
{
    TAllSteps all;
    all.prenom = ExplainName(prenomUtf8);
    all.nom = ExplainName(nomUtf8);
    all.dieu = ExplainPair(all.prenom.value, all.nom.value);
    all.guide = ExplainPair(all.prenom.vowelValue, all.nom.vowelValue);
    all.voix = ExplainPair(all.prenom.consonantValue, all.nom.consonantValue);
    all.essence.sum = all.prenom.value + all.nom.value - all.dieu.reduced - all.guide.reduced
                      - all.voix.reduced;
    all.essence.reduced = UUtil::Reduce72(all.essence.sum);
    return all;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void AppendCodePointName(std::string& out, char32_t cp)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.append("U+");
    int digits = cp > 0xFFFF ? (cp > 0xFFFFF ? 6 : 5) : 4;
    while (digits-- > 0)
        out.push_back(kHex[(cp >> (4 * digits)) & 0xF]);
}

std::string CodePointName(char32_t cp)
{
    std::string name;
    AppendCodePointName(name, cp);
    return name;
}

std::string CharacterText(char32_t cp)
{
    std::string text;
    AppendUtf8(text, cp);
    return text;
}

// "« é » U+00E9": the character itself where it can be seen, its code point where it is not
// plain ASCII (a Cyrillic а looks like a Latin a but is dropped) or cannot be seen (spaces,
// controls).
void AppendCharacterLabel(std::string& out, char32_t cp)
{
    const bool visible = QChar::isPrint(cp) && !QChar::isSpace(cp);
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

std::string_view FateWord(TCharacterFate fate)
{
    switch (fate) {
    case TCharacterFate::Counted: return "compté";
    case TCharacterFate::Folded: return "replié";
    case TCharacterFate::NotCounted:
    case TCharacterFate::NoWindowsCode: break;
    }
    return "ignoré";
}

std::string_view DropReason(TCharacterFate fate)
{
    return fate == TCharacterFate::NoWindowsCode ? "aucun code Windows-1252"
                                                 : "ni lettre ni chiffre";
}

// "10 + 5 + 1 + 14 = 30", "1", or "0" for no letters.
void AppendLetterSum(std::string& out, std::string_view letters, std::int64_t total)
{
    if (letters.size() > 1) {
        for (std::size_t i = 0; i < letters.size(); ++i) {
            if (i > 0)
                out.append(" + ");
            AppendInt(out, UUtil::NameValue(letters.substr(i, 1)));
        }
        out.append(" = ");
    }
    AppendInt(out, total);
}

void AppendLettersLine(std::string& out, std::string_view what, std::string_view letters,
                       std::string_view none, std::int64_t total)
{
    out.append("  ");
    out.append(what);
    out.append(" : ");
    out.append(letters.empty() ? none : letters);
    out.append(", valeur ");
    AppendLetterSum(out, letters, total);
    out.push_back('\n');
}

void AppendNameText(std::string& out, std::string_view title, std::string_view utf8,
                    const TNameSteps& steps)
{
    out.append(title);
    out.append(" « ");
    out.append(utf8);
    out.append(" »\n");
    ForEachCharacterStep(utf8, [&out](const TCharacterStep& step) {
        out.append("  ");
        AppendCharacterLabel(out, step.codePoint);
        out.append(" : ");
        out.append(FateWord(step.fate));
        if (step.fate == TCharacterFate::Folded) {
            out.append(" en ");
            out.push_back(step.letter);
        }
        if (step.fate == TCharacterFate::Counted || step.fate == TCharacterFate::Folded) {
            out.append(", ");
            AppendInt(out, step.value);
        } else {
            out.append(" (");
            out.append(DropReason(step.fate));
            out.push_back(')');
        }
        out.push_back('\n');
    });
    AppendLettersLine(out, "forme normalisée", steps.normalized, "(vide)", steps.value);
    AppendLettersLine(out, "voyelles", steps.vowels, "aucune", steps.vowelValue);
    AppendLettersLine(out, "consonnes et chiffres", steps.consonants, "aucun",
                      steps.consonantValue);
}

void AppendFrenchDecimal(std::string& out, long double x)
{
    char digits[64];
    const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<double>(x),
                                      std::chars_format::fixed, 3);
    for (const char* p = digits; p != result.ptr; ++p)
        out.push_back(*p == '.' ? ',' : *p);
}

// "réduction : 152 − 2 × 72 = 8", or the value itself when there is nothing to subtract.
void AppendReductionLine(std::string& out, std::int64_t before, std::int64_t after)
{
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

void AppendPairText(std::string& out, std::string_view title, const TPairSteps& steps)
{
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
    if (steps.hypotenuse == static_cast<long double>(steps.rounded)) {
        out.append("= ");
        AppendInt(out, steps.rounded);
    } else {
        out.append("≈ ");
        AppendFrenchDecimal(out, steps.hypotenuse);
        out.append(", arrondi à ");
        AppendInt(out, steps.rounded);
    }
    out.append("\n  ");
    AppendInt(out, steps.x);
    out.append(" + ");
    AppendInt(out, steps.y);
    out.append(" − ");
    AppendInt(out, steps.rounded);
    out.append(" = ");
    AppendInt(out, steps.difference);
    out.push_back('\n');
    AppendReductionLine(out, steps.difference, steps.reduced);
    out.append("  résultat : ");
    AppendInt(out, steps.reduced);
    out.append(", ");
    out.append(AngelPaneForms(steps.reduced).utf8.substr(
        0, AngelPaneForms(steps.reduced).utf8.find('\n'))); // the angel's name, or the apology
    out.push_back('\n');
}

void AppendNameJson(TJsonWriter& json, std::string_view utf8, const TNameSteps& steps)
{
    json.BeginObject();
    json.Key("caracteres");
    json.BeginArray();
    ForEachCharacterStep(utf8, [&json](const TCharacterStep& step) {
        json.BeginObject();
        json.Key("caractere");
        json.String(CharacterText(step.codePoint));
        json.Key("unicode");
        json.String(CodePointName(step.codePoint));
        json.Key("statut");
        json.String(FateWord(step.fate));
        if (step.fate == TCharacterFate::Counted || step.fate == TCharacterFate::Folded) {
            json.Key("lettre");
            json.String(std::string_view(&step.letter, 1));
            json.Key("valeur");
            json.Int(step.value);
        } else {
            json.Key("raison");
            json.String(DropReason(step.fate));
        }
        json.EndObject();
    });
    json.EndArray();
    json.Key("normalise");
    json.String(steps.normalized);
    json.Key("valeur");
    json.Int(steps.value);
    json.Key("voyelles");
    json.String(steps.vowels);
    json.Key("valeurVoyelles");
    json.Int(steps.vowelValue);
    json.Key("consonnes");
    json.String(steps.consonants);
    json.Key("valeurConsonnes");
    json.Int(steps.consonantValue);
    json.EndObject();
}

void AppendPairJson(TJsonWriter& json, const TPairSteps& steps)
{
    json.BeginObject();
    json.Key("x");
    json.Int(steps.x);
    json.Key("y");
    json.Int(steps.y);
    json.Key("hypotenuse");
    json.Double(static_cast<double>(steps.hypotenuse));
    json.Key("arrondi");
    json.Int(steps.rounded);
    json.Key("difference");
    json.Int(steps.difference);
    json.Key("reduit");
    json.Int(steps.reduced);
    json.EndObject();
}

} // namespace

void AppendExplanationText(std::string& out, std::string_view prenomUtf8,
                           std::string_view nomUtf8)
{
    const TAllSteps all = ExplainAll(prenomUtf8, nomUtf8);
    AppendNameText(out, "Prénom", prenomUtf8, all.prenom);
    out.push_back('\n');
    AppendNameText(out, "Nom", nomUtf8, all.nom);
    out.push_back('\n');
    AppendPairText(out, "Dieu Intérieur, des noms entiers", all.dieu);
    out.push_back('\n');
    AppendPairText(out, "Guide Intérieur, des voyelles", all.guide);
    out.push_back('\n');
    AppendPairText(out, "Voix Intérieure, des consonnes et chiffres", all.voix);
    out.push_back('\n');
    out.append("Essence du Velmarin : ");
    AppendInt(out, all.prenom.value);
    out.append(" + ");
    AppendInt(out, all.nom.value);
    out.append(" − ");
    AppendInt(out, all.dieu.reduced);
    out.append(" − ");
    AppendInt(out, all.guide.reduced);
    out.append(" − ");
    AppendInt(out, all.voix.reduced);
    out.append(" = ");
    AppendInt(out, all.essence.sum);
    out.push_back('\n');
    AppendReductionLine(out, all.essence.sum, all.essence.reduced);
    out.append("  résultat : ");
    AppendInt(out, all.essence.reduced);
    out.append(", ");
    out.append(EssenceForms(all.essence.reduced).utf8);
    out.push_back('\n');
}

void AppendExplanationJson(std::string& out, std::string_view prenomUtf8,
                           std::string_view nomUtf8)
{
    const TAllSteps all = ExplainAll(prenomUtf8, nomUtf8);
    TJsonWriter json(out);
    json.BeginObject();
    json.Key("prenom");
    AppendNameJson(json, prenomUtf8, all.prenom);
    json.Key("nom");
    AppendNameJson(json, nomUtf8, all.nom);
    json.Key("dieu");
    AppendPairJson(json, all.dieu);
    json.Key("guide");
    AppendPairJson(json, all.guide);
    json.Key("voix");
    AppendPairJson(json, all.voix);
    json.Key("essence");
    json.BeginObject();
    json.Key("valeurPrenom");
    json.Int(all.prenom.value);
    json.Key("valeurNom");
    json.Int(all.nom.value);
    json.Key("dieu");
    json.Int(all.dieu.reduced);
    json.Key("guide");
    json.Int(all.guide.reduced);
    json.Key("voix");
    json.Int(all.voix.reduced);
    json.Key("somme");
    json.Int(all.essence.sum);
    json.Key("reduit");
    json.Int(all.essence.reduced);
    json.EndObject();
    json.EndObject();
}

} // namespace VelmarinCli
