// SPDX-License-Identifier: GPL-3.0-or-later
// The tables of cases shared by the browser test and the module test: the window's readings and the
// hard names.
import {readFileSync} from "node:fs";

export const kNoAngel = "Désolé, aucun Dieu ne correspond.";
export const kNoEssence = "Désolé, aucune Essence ne correspond.";

// The readings every edition must give, from the table the C++ tests read too (tests/readings.tsv:
// tab-separated, a header line, # comments; in a field \n, \t, \\ and \uXXXX are escapes). Each
// pane's text and the sum are what the page's fields show.
function readingTable() {
    const unescape = (field) => field.replace(/\\(u[0-9A-Fa-f]{4}|.)/g, (escape, what) => {
        if (what[0] === "u" && what.length === 5)
            return String.fromCharCode(parseInt(what.slice(1), 16));
        const simple = {n : "\n", t : "\t", "\\" : "\\"}[what];
        if (simple === undefined)
            throw new Error(`readings.tsv: unknown escape ${escape}`);
        return simple;
    });
    const lines = readFileSync(new URL("../../tests/readings.tsv", import.meta.url), "utf8")
                      .split("\n")
                      .filter((line) => line !== "" && !line.startsWith("#"));
    const columns = lines[0].split("\t");
    return lines.slice(1).map((line) => {
        const fields = line.split("\t");
        if (fields.length !== columns.length)
            throw new Error(`readings.tsv: a line without ${columns.length} columns: ${line}`);
        const row = Object.fromEntries(columns.map((name, i) => [name, fields[i]]));
        return {
            tag : row.tag,
            prenom : unescape(row.prenom),
            nom : unescape(row.nom),
            dieu : unescape(row.texte_dieu),
            guide : unescape(row.texte_guide),
            voix : unescape(row.texte_voix),
            velmarin : row.velmarin,
            essence : unescape(row.texte_essence),
            // The companion's numbers, as velmarin-cli --json gives them.
            nombres : {
                dieu : Number(row.dieu),
                guide : Number(row.guide),
                voix : Number(row.voix),
                velmarin : Number(row.velmarin),
                essence : Number(row.essence)
            },
        };
    });
}

// The table's readings, then accented names typed precomposed and decomposed, which must read as
// their plain letters do.
export const readings = [
    ...readingTable(),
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
