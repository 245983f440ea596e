// SPDX-License-Identifier: GPL-3.0-or-later
// Writes COUNT lines "prénom<TAB>nom" of realistic French names in UTF-8 to standard output, the
// same lines for the same seed on every machine: the input of the batch benchmark.
// Usage: velmarin_bench_names COUNT [SEED]
//
// About one name in eight is compound (Jean-Baptiste, Le Goff-Bénard), accents are as common as
// they are in French names, and nothing is malformed, so every line is a reading.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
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

// Indices taken straight from the generator's output: std::mt19937_64's sequence is fixed by
// the standard, while the distributions may differ between libraries.
template <std::size_t Size>
std::string_view Pick(std::mt19937_64& random, const std::array<std::string_view, Size>& names) {
    return names[random() % Size];
}

} // namespace

int main(int argc, char* argv[]) {
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : -1;
    if (count < 0) {
        std::fprintf(stderr, "usage: velmarin_bench_names COUNT [SEED]\n");
        return 2;
    }
    std::mt19937_64 random(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20240601u);
    std::string block;
    for (long i = 0; i < count; ++i) {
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
        if (block.size() >= (1u << 20)) {
            std::fwrite(block.data(), 1, block.size(), stdout);
            block.clear();
        }
    }
    std::fwrite(block.data(), 1, block.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
