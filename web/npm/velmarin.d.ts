// SPDX-License-Identifier: GPL-3.0-or-later
// The types of the npm module velmarin: the result sheet that lecture() returns.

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
