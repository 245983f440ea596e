// SPDX-License-Identifier: GPL-3.0-or-later
// The types of the npm module velmarin: the reading that lecture() returns, and the link to a
// reading. The reading's keys and their meanings are those of velmarin-cli --json;
// docs/reading.schema.json in the program's source describes both.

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

/** What each field shows, as plain text. */
export interface Textes {
    /** The angel's name, an empty line and its attribute (joined by "\n"), or the apology. */
    dieu: string;
    guide: string;
    voix: string;
    /** The essence phrase, or its apology. */
    essence: string;
}

/** What each pane draws. */
export interface Volets {
    dieu: Volet;
    guide: Volet;
    voix: Volet;
}

/** A reading: the keys of velmarin-cli --json, then the panes' runs under volets. */
export interface Feuille {
    /** The first name as given. */
    prenom: string;
    /** The last name as given. */
    nom: string;
    /** The angel row of "Dieu Intérieur" (1 to 72; 0 when a name gives nothing to count). */
    dieu: number;
    /** The angel row of "Guide Intérieur", from the vowels. */
    guide: number;
    /** The angel row of "Voix Intérieure", from the consonants and digits. */
    voix: number;
    /** "Velmarin": dieu + guide + voix (0 to 216). */
    velmarin: number;
    /** The essence row (1 to 72; 0 when there is none). */
    essence: number;
    textes: Textes;
    volets: Volets;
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
 * @throws {TypeError} when either name is not a string, as lecture does
 */
export function lien(prenom: string, nom: string, adresse?: string|URL): string;

/**
 * The names of a link (a whole address or its fragment alone), or null when its fragment names
 * neither. A name missing from the fragment is empty; of a name given twice the first counts;
 * other keys are ignored. Never throws: a malformed escape stays as written.
 */
export function lireLien(adresse: string|URL): Noms|null;
