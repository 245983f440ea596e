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

/** One character of a composed name and what became of it. */
export interface Caractere {
    /** The character itself. */
    caractere: string;
    /** Its code point, "U+00E9". */
    unicode: string;
    /** Counted as itself, folded to a base letter (a capital, an accented letter), or left out. */
    statut: "compté"|"replié"|"ignoré";
    /** Counted or folded: the a-z or 0-9 it counts as. */
    lettre?: string;
    /** Counted or folded: its value, a = 1 ... z = 26, a digit its own value. */
    valeur?: number;
    /** Left out: why. */
    raison?: "ni lettre ni chiffre"|"lettre ni comptée ni repliée"|"aucun code Windows-1252";
}

/** One name's steps: each character, then the normalized name, its vowels and its consonants. */
export interface DetailNom {
    caracteres: Caractere[];
    /** The normalized name: the letters a-z and digits it counts. */
    normalise: string;
    valeur: number;
    voyelles: string;
    valeurVoyelles: number;
    /** The consonants and digits. */
    consonnes: string;
    valeurConsonnes: number;
}

/** One pair number: x + y − round(√(x² + y²)), reduced (while above 72, 72 is taken off). */
export interface Paire {
    x: number;
    y: number;
    /** √(x² + y²), to double precision. */
    hypotenuse: number;
    /** The length rounded as the reading rounds it. */
    arrondi: number;
    /** x + y − arrondi. */
    difference: number;
    /** The number: difference reduced. */
    reduit: number;
}

/** The essence number: the two names' values less the three numbers (somme), then reduced. */
export interface DetailEssence {
    valeurPrenom: number;
    valeurNom: number;
    dieu: number;
    guide: number;
    voix: number;
    somme: number;
    reduit: number;
}

/** Every step of the calculation, as velmarin-cli --explain --json gives it under "detail". */
export interface Detail {
    prenom: DetailNom;
    nom: DetailNom;
    dieu: Paire;
    guide: Paire;
    voix: Paire;
    essence: DetailEssence;
}

/** What lecture() may add to the reading. */
export interface Options {
    /** Adds detail, every step of the calculation. */
    detail?: boolean;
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
    /** Every step of the calculation: only when lecture() is called with {detail: true}. */
    detail?: Detail;
    volets: Volets;
}

/**
 * The reading of a first name and a last name.
 * @throws {TypeError} when either argument is not a string
 * @throws {RangeError} when the memory runs out
 */
export function lecture(prenom: string, nom: string, options?: Options): Feuille;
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

/** How lireListe reads a list and what it writes: the companion's batch options. */
export interface OptionsListe {
    /** How the messages name the source ("clients.csv"); "-" without it. */
    nom?: string;
    /** What is written: "csv" (the default), "json" (JSON Lines) or "tsv". */
    format?: "csv"|"json"|"tsv";
    /**
     * The file's encoding, by the names velmarin-cli --encoding takes (in any case); found from
     * its first bytes without it.
     */
    encodage?: "utf-8"|"utf8"|"utf-16"|"utf-16le"|"utf-16be"|"windows-1252"|"cp1252"|"iso-8859-15"|
        "latin-9"|"latin9"|"macintosh"|"macroman"|"mac";
    /** The separator of the cells; found on the first row without it. */
    separateur?: "\t"|";"|","|"tab"|"semicolon"|"comma";
    /** Whether the first row holds the titles; found from its cells without it. */
    entete?: boolean;
    /**
     * The row of the titles as the spreadsheet numbers it (1 or more), as velmarin-cli
     * --header-row: the rows above it are carried, not read. Found among the first rows without
     * it.
     */
    ligneEntete?: number;
    /**
     * Takes each block of the output as it is written. The bytes are a view of the module's
     * memory, valid during the call only: copy them to keep them. Without it, the summary holds
     * the whole output as `sortie`.
     */
    sortie?(octets: Uint8Array): void;
    /** Takes the messages (velmarin-cli's standard error). Without it, the summary holds them. */
    erreurs?(texte: string): void;
    /** Called before each read: the lines read so far, the bytes read and the size if known. */
    progres?(lignes: number, octetsLus: number, taille: number): void;
    /** Stops the gathering of a stream; the list itself is then read in one go. */
    signal?: AbortSignal;
}

/** What lireListe counts, as velmarin-cli's summary does. */
export interface ResumeListe {
    /** Lines read, empty and malformed ones included. */
    lignes: number;
    /** Records of a reading. */
    lectures: number;
    /** Empty lines, which give no record. */
    vides: number;
    /** Rows that got an error record. */
    malFormees: number;
    /** Rows that got an error record for lack of memory. */
    sansMemoire: number;
    /** The line of the first error record; 0 without one. */
    premiereErreur: number;
    /** The same record's row as the spreadsheet numbers it (a cell's line breaks aside). */
    premiereErreurLigneTableur: number;
    /**
     * The encoding the list was read in ("UTF-8", "Windows-1252", "ISO-8859-15", "MacRoman"...).
     */
    codage: string;
    /** Where the file is a spreadsheet's own file rather than text: "XLSX", "ODS", "XLS", "ZIP". */
    classeur?: string;
    lectureEchouee: boolean;
    ecritureEchouee: boolean;
    /** The whole output, where options.sortie was not given. */
    sortie?: Uint8Array;
    /** The messages, where options.erreurs was not given. */
    erreurs?: string;
}

/**
 * Reads a whole list of names (a spreadsheet's export: CSV with ";" or ",", TSV, with or without
 * a header row, in UTF-8, UTF-16, Windows-1252, ISO-8859-15 or MacRoman) and writes it with the
 * readings, as velmarin-cli --batch does: by default the CSV of --format csv, byte for byte.
 * @throws {RangeError} for an unknown format, encoding or separator, or a header row below 1
 * @throws {TypeError} for donnees of no such kind
 */
export function lireListe(donnees: Uint8Array|ArrayBuffer|Blob|ReadableStream<Uint8Array>|
                          AsyncIterable<Uint8Array|string>,
                          options?: OptionsListe): Promise<ResumeListe>;

/** How lireClasseur reads a workbook. */
export interface OptionsClasseur {
    /** How the messages name the workbook ("clients.xlsx"). */
    nom?: string;
    /**
     * The workbook library, the module of the package @e965/xlsx (SheetJS Community Edition):
     * imported by its name on the first call without it. Give it where a bundler or a page loads
     * it its own way.
     */
    bibliotheque?: unknown;
    /** Takes the messages (velmarin-cli's standard error). */
    erreurs?(texte: string): void;
    /** Called before each read of the sheet's rows: the lines read, the bytes and their size. */
    progres?(lignes: number, octetsLus: number, taille: number): void;
}

/** What lireClasseur gives back. */
export interface ResumeClasseur {
    /** The counts of lireListe over the sheet's rows, and ligneEntete, the header's row. */
    sommaire: ResumeListe&{ligneEntete : number};
    /** The CSV of lireListe (velmarin-cli --batch --format csv) for the sheet's rows. */
    csv: Uint8Array;
    /**
     * The workbook that comes back: the list's sheet with the user's cells as they were, then
     * the reading's columns; the header row bold and frozen and the reading's texts wrapped in
     * XLSX (ODS gets the cells and the columns' widths only).
     */
    classeur: Uint8Array;
    /** "xlsx" or "ods": the kind of the workbook that comes back (ODS for ODS, XLSX otherwise). */
    extension: "xlsx"|"ods";
    /** The sheet read: the first with a header of names, else the first with cells. */
    feuille: string;
    /** How many sheets the workbook has. */
    feuilles: number;
    /** The kind of the workbook given, from its first bytes. */
    genre: "XLSX"|"ODS"|"XLS"|"ZIP";
}

/** A workbook lireClasseur cannot read, and why. */
export class ClasseurRefuse extends Error {
    /**
     * "bombe" (its parts inflate past 256 MiB), "chiffre" (a password protects it), "abime"
     * (corrupt or not a workbook), "colonnes" (a sheet of more than 16,378 columns: with the
     * reading's six, more than a spreadsheet's 16,384), "lignes" (more than 1,048,576 rows),
     * "formules" (formulas saved without their values), "vide".
     */
    raison: "bombe"|"chiffre"|"abime"|"colonnes"|"lignes"|"formules"|"vide";
    /** The sheet concerned, for "colonnes", "lignes" and "formules". */
    feuille?: string;
    /** For "formules": the first cells without a value ("B4"), and how many there are. */
    cellules?: string[];
    combien?: number;
}

/** The kind of workbook the first bytes of a file show ("XLSX", "ODS", "XLS", "ZIP"), or "". */
export function genreDeClasseur(premiers: Uint8Array): ""|"XLSX"|"ODS"|"XLS"|"ZIP";

/**
 * Reads a workbook as the page does and gives back its CSV and the workbook with the readings.
 * Needs the optional package @e965/xlsx.
 * @throws {ClasseurRefuse} for a workbook it cannot read
 * @throws {Error} when @e965/xlsx is not installed and options.bibliotheque not given
 */
export function lireClasseur(donnees: Uint8Array|ArrayBuffer|Blob,
                             options?: OptionsClasseur): Promise<ResumeClasseur>;
