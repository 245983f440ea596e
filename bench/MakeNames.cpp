// SPDX-License-Identifier: GPL-3.0-or-later
// Writes COUNT lines "prénom<TAB>nom" in UTF-8 to standard output, the same lines for the same seed
// on every machine: the input of the batch benchmark. Two kinds of list:
//
// - plain: 64 first names and 64 last names drawn evenly, one name in eight joined to a second
//   with a hyphen (Jean-Baptiste, Le Goff-Bénard); accents from Latin-1 only.
// - real (--real): drawn like a French list of people is made. Names come from longer tables,
//   most common first, and are drawn as often as their rank makes them (the first of a table many
//   times more often than the last); first names are compound (Jean-Baptiste, Marie-Hélène) or
//   double (Thị Quỳnh); last names take particles (de, du, de La, Le), apostrophes (d'Artagnan,
//   O'Neil, L'Hôpital) and double names (Martin-Lefèvre); about one name in twenty comes from
//   outside Latin-1 (Polish, Czech, Romanian, Vietnamese, Greek, Turkish, and French œ), and one
//   line in a hundred is written with its accents as combining marks, as some systems export.
//
// Nothing is malformed, so every line is a reading.
// Usage: velmarin_bench_names [--real] COUNT [SEED]
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 64> kPrenoms = {
    "Jean",    "Marie",     "Pierre",   "Hélène",    "François",  "Anaïs",  "Jérôme",    "Zoé",
    "Loïc",    "Maëlle",    "Noël",     "Célestine", "Étienne",   "Agnès",  "Benoît",    "Chloé",
    "Clément", "Cécile",    "Denis",    "Élodie",    "Frédéric",  "Gaëlle", "Grégoire",  "Inès",
    "Jacques", "Joëlle",    "Léa",      "Léon",      "Louis",     "Lucie",  "Mathéo",    "Mélanie",
    "Michel",  "Nathalie",  "Océane",   "Pascal",    "Raphaël",   "Renée",  "Sébastien", "Sophie",
    "Thérèse", "Thomas",    "Valérie",  "Victor",    "Yves",      "Éloïse", "André",     "Béatrice",
    "Camille", "Dominique", "Emmanuel", "Françoise", "Geneviève", "Honoré", "Irène",     "Josée",
    "Lætitia", "Manon",     "Nicolas",  "Odile",     "Philippe",  "Romain", "Solène",    "Timothée",
};

constexpr std::array<std::string_view, 64> kNoms = {
    "Dupont",   "Martin",    "Bernard",  "Lefèvre",  "Bénard",   "Gauthier",  "Mercier",
    "Lemaître", "Côté",      "Le Goff",  "Müller",   "Faure",    "Rousseau",  "Girard",
    "Bonnet",   "Dupré",     "Fournier", "Lambert",  "Fontaine", "Chevalier", "Robin",
    "Masson",   "Sanchez",   "Boyer",    "Denis",    "Lefèbvre", "Garnier",   "Brunet",
    "Blanc",    "Guérin",    "Muller",   "Henry",    "Roussel",  "Nicolas",   "Perrin",
    "Morin",    "Mathieu",   "Clément",  "Gérard",   "Lecomte",  "D'Aubigné", "de La Tour",
    "Thébault", "Pelletier", "Hébert",   "Bouchard", "Lévêque",  "Noël",      "Ménard",
    "Frémont",  "Délos",     "Prévost",  "Aubé",     "Bréhier",  "Chrétien",  "Daguerre",
    "Évrard",   "Forestier", "Grégoire", "Huët",     "Jégou",    "Lacoste",   "Ribéry",
    "Besançon",
};

// The real list's tables, most common first.
constexpr std::string_view kRealPrenoms[] = {
    "Marie",     "Jean",     "Pierre",     "Michel",   "André",    "Philippe",  "Nathalie",
    "Isabelle",  "Sylvie",   "Catherine",  "François", "Jacques",  "Françoise", "Nicolas",
    "Hélène",    "Stéphane", "Sébastien",  "Valérie",  "Frédéric", "Céline",    "Léa",
    "Chloé",     "Camille",  "Louis",      "Gabriel",  "Raphaël",  "Jules",     "Emma",
    "Zoé",       "Inès",     "Léo",        "Noé",      "Loïc",     "Anaïs",     "Maëlle",
    "Jérôme",    "Cécile",   "Élodie",     "Étienne",  "Agnès",    "Benoît",    "Clément",
    "Mélanie",   "Thérèse",  "Gaëlle",     "Joël",     "Noël",     "Aurélie",   "Amélie",
    "Océane",    "Timothée", "Mathéo",     "Solène",   "Héloïse",  "Éloïse",    "Béatrice",
    "Geneviève", "Honoré",   "Irène",      "Josée",    "Renée",    "Lætitia",   "Ségolène",
    "Gwénaëlle", "Maïwenn",  "Anne-Sophie"};
// First names joined to another with a hyphen, as parents give them.
constexpr std::string_view kRealComposes[] = {"Jean-Pierre",  "Marie-Hélène",  "Jean-François",
                                              "Anne-Marie",   "Jean-Baptiste", "Marie-Thérèse",
                                              "Pierre-Louis", "Jean-Michel",   "Marie-Noëlle",
                                              "Louis-Émile",  "Marie-Ève",     "Jean-Rémi"};
// Last names that carry their own particle or apostrophe.
constexpr std::string_view kRealNoms[] = {
    "Martin",     "Bernard",   "Thomas",    "Petit",       "Robert",   "Richard",   "Durand",
    "Dubois",     "Moreau",    "Laurent",   "Simon",       "Michel",   "Lefèbvre",  "Leroy",
    "Roux",       "David",     "Bertrand",  "Morel",       "Fournier", "Girard",    "Lefèvre",
    "Mercier",    "Dupont",    "Lambert",   "Bonnet",      "François", "Martinez",  "Legrand",
    "Garnier",    "Faure",     "Rousseau",  "Blanc",       "Guérin",   "Muller",    "Henry",
    "Roussel",    "Perrin",    "Morin",     "Mathieu",     "Clément",  "Gérard",    "Dupré",
    "Lemaître",   "Côté",      "Bénard",    "Hébert",      "Lévêque",  "Ménard",    "Prévost",
    "Chrétien",   "Thébault",  "Frémont",   "Bréhier",     "Évrard",   "Jégou",     "Besançon",
    "Le Goff",    "Le Gall",   "Le Bihan",  "Le Guén",     "Lebœuf",   "Cœurdevey", "D'Aubigné",
    "d'Artagnan", "d'Estaing", "L'Hôpital", "L'Herminier", "O'Neil",   "N'Diaye",   "Müller"};
constexpr std::string_view kParticules[] = {"de ", "du ", "de La ", "des "};
// Names from outside Latin-1, each list's own.
constexpr std::string_view kAutresPrenoms[] = {
    "Łukasz", "Michał", "Małgorzata", "Wojciech", "Agnieszka", "Jiří",   "Tomáš",   "Zdeněk",
    "Ștefan", "Țara",   "Thị Quỳnh",  "Văn Đức",  "Ngọc Ánh",  "Nguyệt", "Γιώργος", "Ελένη",
    "Νίκος",  "Şükrü",  "Ayşe",       "Çağla",    "Œnone",     "Hưng"};
constexpr std::string_view kAutresNoms[] = {
    "Wałęsa",      "Kowalczyk", "Krzyżanowski", "Wiśniewski",   "Dvořák",    "Nováček",
    "Procházková", "Țurcanu",   "Ștefănescu",   "Nguyễn",       "Trần",      "Phạm",
    "Đặng",        "Lê",        "Hoàng",        "Παπαδόπουλος", "Οικονόμου", "Şahin",
    "Ağaoğlu",     "Çelik",     "Bœuf",         "Œhmichen"};

// Indices taken straight from the generator's output: std::mt19937_64's sequence is fixed by
// the standard, while the distributions may differ between libraries.
template <std::size_t Size>
std::string_view Pick(std::mt19937_64& random, const std::array<std::string_view, Size>& names) {
    return names[random() % Size];
}

// The smaller of two even draws: rank r of n comes up (2(n - r) - 1) / n² of the time, the first
// about 2n - 1 times as often as the last, as the common names of a real list.
std::string_view PickByRank(std::mt19937_64& random, std::span<const std::string_view> names) {
    const std::uint64_t first = random() % names.size();
    const std::uint64_t second = random() % names.size();
    return names[first < second ? first : second];
}

bool OneIn(std::mt19937_64& random, unsigned n) {
    return random() % n == 0;
}

// The accents of the precomposed letters these tables hold, as base letter and combining mark.
void AppendDecomposed(std::string& block, std::string_view name) {
    struct TDecomposition {
        std::string_view composed, base, mark;
    };
    static constexpr TDecomposition kMarks[] = {
        {"é", "e", "\u0301"}, {"è", "e", "\u0300"}, {"ê", "e", "\u0302"}, {"ë", "e", "\u0308"},
        {"É", "E", "\u0301"}, {"ï", "i", "\u0308"}, {"î", "i", "\u0302"}, {"ô", "o", "\u0302"},
        {"ç", "c", "\u0327"}, {"à", "a", "\u0300"}, {"â", "a", "\u0302"}, {"ü", "u", "\u0308"}};
    for (std::size_t at = 0; at < name.size();) {
        bool done = false;
        for (const TDecomposition& d : kMarks) {
            if (name.substr(at).starts_with(d.composed)) {
                block += d.base;
                block += d.mark;
                at += d.composed.size();
                done = true;
                break;
            }
        }
        if (!done)
            block.push_back(name[at++]);
    }
}

void AppendPlainLine(std::mt19937_64& random, std::string& block) {
    block += Pick(random, kPrenoms);
    if (random() % 8 == 0) {
        block.push_back('-');
        block += Pick(random, kPrenoms);
    }
    block.push_back('\t');
    block += Pick(random, kNoms);
    if (random() % 8 == 0) {
        block.push_back('-');
        block += Pick(random, kNoms);
    }
    block.push_back('\n');
}

void AppendRealLine(std::mt19937_64& random, std::string& line) {
    line.clear();
    if (OneIn(random, 20))
        line += PickByRank(random, kAutresPrenoms);
    else if (OneIn(random, 7))
        line += PickByRank(random, kRealComposes);
    else
        line += PickByRank(random, kRealPrenoms);
    line.push_back('\t');
    if (OneIn(random, 20)) {
        line += PickByRank(random, kAutresNoms);
    } else {
        if (OneIn(random, 25))
            line += PickByRank(random, kParticules);
        line += PickByRank(random, kRealNoms);
        if (OneIn(random, 10)) {
            line.push_back('-');
            line += PickByRank(random, kRealNoms);
        }
    }
    line.push_back('\n');
}

} // namespace

int main(int argc, char* argv[]) {
    const bool real = argc > 1 && std::string_view(argv[1]) == "--real";
    const int first = real ? 2 : 1;
    const long count = argc > first ? std::strtol(argv[first], nullptr, 10) : -1;
    if (count < 0) {
        std::fprintf(stderr, "usage: velmarin_bench_names [--real] COUNT [SEED]\n");
        return 2;
    }
    std::mt19937_64 random(argc > first + 1 ? std::strtoull(argv[first + 1], nullptr, 10)
                                            : 20240601u);
    std::string block;
    std::string line;
    for (long i = 0; i < count; ++i) {
        if (!real) {
            AppendPlainLine(random, block);
        } else {
            AppendRealLine(random, line);
            if (OneIn(random, 100))
                AppendDecomposed(block, line);
            else
                block += line;
        }
        if (block.size() >= (1u << 20)) {
            std::fwrite(block.data(), 1, block.size(), stdout);
            block.clear();
        }
    }
    std::fwrite(block.data(), 1, block.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
