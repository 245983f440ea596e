// SPDX-License-Identifier: GPL-3.0-or-later
// The 72 essence phrases, shown under "Essence du Velmarin". Written here in UTF-8 for
// readability and stored as Windows-1252 bytes, converted while compiling.
#include "core/Cp1252Literal.h"
#include "core/UUtil.h"

namespace UUtil {
namespace {

using namespace literals;

// The phrases in row order, each turned into Windows-1252 bytes by the _w1252 literal while
// compiling, so the table holds no UTF-8 at run time. The trailing number on each line is the row
// it answers to. The array's size is fixed by kLastRow: too many phrases fail to compile, while
// too few leave the last entries as empty views.
constexpr std::array<std::string_view, kLastRow> kEssences = {
    u8"Volonté"_w1252,                                                        // 1
    u8"Amour / Sagesse"_w1252,                                                // 2
    u8"Volonté constructrice de l'univers"_w1252,                             // 3
    u8"Pouvoir divin"_w1252,                                                  // 4
    u8"Vitriol"_w1252,                                                        // 5
    u8"Lumière"_w1252,                                                        // 6
    u8"Patience"_w1252,                                                       // 7
    u8"Bénédiction de Dieu"_w1252,                                            // 8
    u8"Miséricorde de Dieu"_w1252,                                            // 9
    u8"Grâce divine"_w1252,                                                   // 10
    u8"Victoire"_w1252,                                                       // 11
    u8"Refuge"_w1252,                                                         // 12
    u8"Fidélité"_w1252,                                                       // 13
    u8"Vérité, Liberté, Justice"_w1252,                                       // 14
    u8"Purification"_w1252,                                                   // 15
    u8"Loyauté"_w1252,                                                        // 16
    u8"Révélation"_w1252,                                                     // 17
    u8"Justice"_w1252,                                                        // 18
    u8"Intelligence expansive ou fructifiante"_w1252,                         // 19
    u8"Rédemption"_w1252,                                                     // 20
    u8"Désir véhément d'apprendre"_w1252,                                     // 21
    u8"Renommée"_w1252,                                                       // 22
    u8"Capacité de guérir"_w1252,                                             // 23
    u8"Protection"_w1252,                                                     // 24
    u8"Sagesse"_w1252,                                                        // 25
    u8"Science Politique"_w1252,                                              // 26
    u8"Propagation de la lumière, de la civilisation et de la liberté"_w1252, // 27
    u8"Longévité"_w1252,                                                      // 28
    u8"Libération"_w1252,                                                     // 29
    u8"Multiplication"_w1252,                                                 // 30
    u8"Talent Résolutif"_w1252,                                               // 31
    u8"Clémence"_w1252,                                                       // 32
    u8"Subordination"_w1252,                                                  // 33
    u8"Obéissance"_w1252,                                                     // 34
    u8"Réconciliation"_w1252,                                                 // 35
    u8"Travail"_w1252,                                                        // 36
    u8"Briser le cercle"_w1252,                                               // 37
    u8"Rituel - Cérémonial - Culte Religieux - Conjurations"_w1252,           // 38
    u8"Soumission filiale"_w1252,                                             // 39
    u8"Consolation, Réconfort ou Réjouissance"_w1252,                         // 40
    u8"Sacerdoce"_w1252,                                                      // 41
    u8"Ordre Politique"_w1252,                                                // 42
    u8"Prospérité"_w1252,                                                     // 43
    u8"Talent Militaire"_w1252,                                               // 44
    u8"Moteur"_w1252,                                                         // 45
    u8"Perception révélatrice"_w1252,                                         // 46
    u8"Contemplation"_w1252,                                                  // 47
    u8"Génération (Engendrement)"_w1252,                                      // 48
    u8"Élévation ou Grandeur"_w1252,                                          // 49
    u8"Éloquence"_w1252,                                                      // 50
    u8"Médecine universelle ou Pierre Philosophale"_w1252,                    // 51
    u8"Expiation des erreurs"_w1252,                                          // 52
    u8"Communication Spirituelle"_w1252,                                      // 53
    u8"Légitimité Successorale"_w1252,                                        // 54
    u8"Lucidité Intellectuelle"_w1252,                                        // 55
    u8"Soutien, Fortune, Talent, Modestie"_w1252,                             // 56
    u8"Entendement ou Discernement"_w1252,                                    // 57
    u8"Force Mentale"_w1252,                                                  // 58
    u8"Richesse intellectuelle"_w1252,                                        // 59
    u8"Réparation"_w1252,                                                     // 60
    u8"Affinité, Amitié, Analogie"_w1252,                                     // 61
    u8"Désir de Savoir"_w1252,                                                // 62
    u8"Perfection de l'unité"_w1252,                                          // 63
    u8"Vivification"_w1252,                                                   // 64
    u8"Fontaine de Sagesse"_w1252,                                            // 65
    u8"Connaissance du Bien et du Mal"_w1252,                                 // 66
    u8"Transsubstantiation"_w1252,                                            // 67
    u8"Guérison"_w1252,                                                       // 68
    u8"Restitution"_w1252,                                                    // 69
    u8"Alchimie"_w1252,                                                       // 70
    u8"Armes pour le combat"_w1252,                                           // 71
    u8"Renaître"_w1252,                                                       // 72
};

} // namespace

// The Windows-1252 bytes of row n's essence phrase, read straight from the table, or an empty view
// when n is not a row; callers convert the bytes themselves to show them.
std::string_view EssenceText(int n) {
    // Every phrase in the table is non-empty, so an empty result can only mean n was not a row;
    // checking first also keeps the subtraction and cast below from indexing outside the array.
    if (!IsRow(n))
        return {};
    // Rows become indices by subtracting kFirstRow. With rows counted from 1, as the trailing
    // numbers count them, row 14 reads index 13, the fourteenth phrase, "Vérité, Liberté,
    // Justice".
    return kEssences[static_cast<std::size_t>(n - kFirstRow)];
}

} // namespace UUtil
