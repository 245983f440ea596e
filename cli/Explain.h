// The --explain report: how every number of a reading comes about, from each typed character to
// the essence, as French text or as a JSON "detail" object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace VelmarinCli {

// What became of one character of the NFC-composed name.
enum class TCharacterFate {
    Counted,      // already a small letter or a digit: counts as itself
    Folded,       // a capital or an accented letter, counted as its base letter
    NotCounted,   // a Windows-1252 character that is neither a letter nor a digit
    NoWindowsCode // no Windows-1252 code: dropped at the edge, before the name arithmetic
};

struct TCharacterStep {
    char32_t codePoint = 0;
    TCharacterFate fate = TCharacterFate::NotCounted;
    char letter = 0; // the a-z or 0-9 it counts as (Counted and Folded only)
    int value = 0;
};

// The steps of one pair number: hypotenuse, its rounding, x + y minus it, the reduction.
struct TPairSteps {
    std::int64_t x = 0;
    std::int64_t y = 0;
    long double hypotenuse = 0;
    std::int64_t rounded = 0;
    std::int64_t difference = 0;
    std::int64_t reduced = 0;
};

// Calls visit for each character of the valid UTF-8 name after NFC composition, in order.
template <typename TVisit> void ForEachCharacterStep(std::string_view utf8, TVisit visit);
// The same, through a plain function pointer; the template forwards to it.
void VisitCharacterSteps(std::string_view utf8, void (*visit)(const TCharacterStep&, void*),
                         void* context);

TPairSteps ExplainPair(std::int64_t x, std::int64_t y);

// Both take the names as given (valid UTF-8). The text ends with a line break; the JSON is one
// object without one.
void AppendExplanationText(std::string& out, std::string_view prenomUtf8,
                           std::string_view nomUtf8);
void AppendExplanationJson(std::string& out, std::string_view prenomUtf8,
                           std::string_view nomUtf8);

template <typename TVisit> void ForEachCharacterStep(std::string_view utf8, TVisit visit)
{
    VisitCharacterSteps(
        utf8,
        [](const TCharacterStep& step, void* context) { (*static_cast<TVisit*>(context))(step); },
        &visit);
}

} // namespace VelmarinCli
