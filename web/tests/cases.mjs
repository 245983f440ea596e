// SPDX-License-Identifier: GPL-3.0-or-later
// The tables of cases shared by the browser test and the module test: the window's readings and the
// hard names.

export const kNoAngel = "Désolé, aucun Dieu ne correspond.";
export const kNoEssence = "Désolé, aucune Essence ne correspond.";

const nithHaiah = "NITH-HAIAH\n\nDieu qui donne la sagesse.";
const lelael = "LELAEL\n\nDieu louable.";
const leuviah = "LEUVIAH\n\nDieu qui exauce les pécheurs.";
const achaiah = "ACHAIAH\n\nDieu bon et patient.";
const vehuiah = "VEHUIAH\n\nDieu élevé et exalté au-dessus de toute chose.";
const yeiayel = "YEIAYEL\n\nLa droite de Dieu.";
const hakamiah = "HAKAMIAH\n\nDieu qui érige l’univers.";

// The telling readings of the window (empty names, no vowels, no essence), and accented names typed
// precomposed and decomposed.
export const readings = [
    {
        tag : "Jean Dupont: three angels",
        prenom : "Jean",
        nom : "Dupont",
        dieu : nithHaiah,
        guide : lelael,
        voix : leuviah,
        velmarin : "50",
        essence : "Alchimie"
    },
    {
        tag : "both names empty",
        prenom : "",
        nom : "",
        dieu : kNoAngel,
        guide : kNoAngel,
        voix : kNoAngel,
        velmarin : "0",
        essence : kNoEssence
    },
    {
        tag : "empty first name still has an essence",
        prenom : "",
        nom : "Dupont",
        dieu : kNoAngel,
        guide : kNoAngel,
        voix : kNoAngel,
        velmarin : "0",
        essence : "Justice"
    },
    {
        tag : "no vowels: the Guide pane apologizes",
        prenom : "Bcd",
        nom : "Fgh",
        dieu : achaiah,
        guide : kNoAngel,
        voix : achaiah,
        velmarin : "14",
        essence : "Loyauté"
    },
    {
        tag : "a a: no consonant, no essence",
        prenom : "a",
        nom : "a",
        dieu : vehuiah,
        guide : vehuiah,
        voix : kNoAngel,
        velmarin : "2",
        essence : kNoEssence
    },
    {
        tag : "typed accent, precomposed ë",
        prenom : "Gaël",
        nom : "Dupont",
        dieu : yeiayel,
        guide : lelael,
        voix : hakamiah,
        velmarin : "44",
        essence : "Armes pour le combat"
    },
    {
        tag : "typed accent, e and a combining diaeresis",
        prenom : "Gae\u0308l",
        nom : "Dupont",
        dieu : yeiayel,
        guide : lelael,
        voix : hakamiah,
        velmarin : "44",
        essence : "Armes pour le combat"
    },
    {
        tag : "accents in both names, precomposed",
        prenom : "Hélène",
        nom : "Françoise",
        same : [ "Helene", "Francoise" ]
    },
    {
        tag : "accents in both names, decomposed",
        prenom : "He\u0301le\u0300ne",
        nom : "Franc\u0327oise",
        same : [ "Helene", "Francoise" ]
    },
    {
        tag : "capitals with accents",
        prenom : "ÉLODIE",
        nom : "LEFÈVRE",
        same : [ "elodie", "lefevre" ]
    },
];

// Hard names on which the page and the module must agree with velmarin-cli --json.
export const hardNames = [
    [ "decomposed accents", "Jose\u0301", "Mun\u0303oz" ],
    [ "decomposed capital with two marks", "E\u0301\u0300lise", "Dupont" ],
    [ "Hangul and Greek, no Windows-1252 code", "한국", "Ωμέγα" ],
    [ "characters outside the BMP", "J😀ean", "𝔇upont" ],
    [ "mathematical letters, kept out by NFC", "𝐉𝐞𝐚𝐧", "Dupont" ],
    [ "ligatures Œ Æ ﬁ", "Œdipe", "Æﬁlé" ],
    [ "digits", "Jean2", "Dupont 1789" ],
    [ "only digits", "12345", "67890" ],
    [ "empty first name", "", "Dupont" ],
    [ "empty last name", "Jean", "" ],
    [ "both empty", "", "" ],
    [ "punctuation and spaces", "  Anne-Marie ", "D'Estaing" ],
    [ "Windows-1252 extras Š Ÿ ’ €", "Šarlota", "Ÿvon’€" ],
    [ "C1 controls and NBSP", "Je\u0085an\u00A0", "Du\u0081pont" ],
    [ "a 100,000-character name", "Jean".repeat(25000), "Dupont" ],
    [ "a 100,000-character decomposed name", "e\u0301".repeat(50000), "Dupont" ],
];
