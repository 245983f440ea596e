// SPDX-License-Identifier: GPL-3.0-or-later
// The types of the npm module velmarin: the result sheet that lecture() returns, and the link to a
// reading.

/** One run of an angel's text: its characters, bold or not, and its size in half points. */
export interface Segment {
    texte: string;
    gras: boolean;
    demiPoints: number;
}

/** One paragraph of an angel's text; an empty paragraph is an empty line of this size. */
export interface Paragraphe {
    gras: boolean;
    demiPoints: number;
    segments: Segment[];
}

/** What one pane shows: the angel's rich text ("riche") or the apology line ("ligne"). */
export interface Volet {
    genre: "riche"|"ligne";
    /** The plain text, paragraphs joined by "\n". */
    texte: string;
    /** The paragraphs of the rich text; empty for the apology line. */
    paragraphes: Paragraphe[];
}

export interface Feuille {
    /** The four numbers (0 to 72; 0 when a name gives nothing to count). */
    nombres: {dieu: number; guide : number; voix : number; essence : number};
    dieu: Volet;
    guide: Volet;
    voix: Volet;
    /** The sum of the three angel numbers, in decimal. */
    velmarin: string;
    /** The essence phrase, or its apology. */
    essence: string;
}

/**
 * The reading of a first name and a last name.
 * @throws {TypeError} when either argument is not a string
 * @throws {RangeError} when the memory runs out
 */
export function lecture(prenom: string, nom: string): Feuille;
export default lecture;

/** The two names a link carries. */
export interface Noms {
    prenom: string;
    nom: string;
}

/**
 * The link that opens the page at `adresse` on the reading of these names:
 * `adresse#prenom=…&nom=…`, the names percent-encoded as UTF-8 the way URLSearchParams writes
 * them (a space as "+"). A fragment already in `adresse` is replaced; without `adresse`, the
 * fragment alone ("#prenom=…&nom=…").
 */
export function lien(prenom: string, nom: string, adresse?: string|URL): string;

/**
 * The names of a link (a whole address or its fragment alone), or null when its fragment names
 * neither. A name missing from the fragment is empty; of a name given twice the first counts;
 * other keys are ignored. Never throws: a malformed escape stays as written.
 */
export function lireLien(adresse: string|URL): Noms|null;
