// SPDX-License-Identifier: GPL-3.0-or-later
// A workbook on the page: its sentences and the download of the workbook that comes back with the
// readings, beside the CSV's (liste.js). The worker reads it (classeur-travail.js).
import {champ, nombre} from "./velmarin.js";

// A file's name in French quotes, held to them by non-breaking spaces so that a line never ends
// between a quote and its word.
export const guillemets = (texte) => `«\u00A0${texte}\u00A0»`;

const listeTelechargerClasseur = champ("listeTelechargerClasseur");
let adresseClasseur = null; // the object URL of the last workbook, let go when another one comes

// The extensions of the files a list is read from: clients.xlsx gives clients-lectures.xlsx and
// clients-lectures.csv.
const kExtensionsDeListe = /\.(csv|tsv|txt|tab|xlsx|xlsm|xlsb|xls|ods|fods|numbers)$/i;
const kExtensionsDeClasseur = /\.(xlsx|xlsm|xlsb|xls|ods|fods|numbers)$/i;

export function nomDeLectures(nom, extension) {
    const base = nom.replace(kExtensionsDeListe, "");
    return (base === "" ? "liste" : base) + "-lectures." + extension;
}

// What the sentence adds for a workbook: the sheet read where there are several, and the file's
// kind where its name says another.
export function phraseDeClasseur(nom, classeur) {
    if (!classeur)
        return kExtensionsDeClasseur.test(nom)
                   ? ` ${guillemets(nom)} est un fichier texte malgré son nom : il est lu comme ` +
                         "une liste CSV."
                   : "";
    let phrase = "";
    if (classeur.feuilles > 1)
        phrase += ` Feuille ${guillemets(classeur.feuille)} lue (le classeur en a ${
            nombre(classeur.feuilles)}).`;
    if (!kExtensionsDeClasseur.test(nom))
        phrase += ` ${guillemets(nom)} est un classeur ${
            classeur.genre === "ZIP" ? ""
                                     : classeur.genre + " "}malgré son nom : il est lu comme tel.`;
    return phrase;
}

// The link to the workbook that came back, null when none is offered.
export const lienDuClasseur = () => adresseClasseur === null ? null : listeTelechargerClasseur;

// Offers the workbook that came back, or takes the offer away.
export function offrirClasseur(nom, classeur) {
    if (adresseClasseur !== null)
        URL.revokeObjectURL(adresseClasseur);
    adresseClasseur = classeur ? URL.createObjectURL(classeur.octets) : null;
    if (adresseClasseur === null) {
        listeTelechargerClasseur.removeAttribute("href");
        listeTelechargerClasseur.hidden = true;
        return;
    }
    const nomClasseur = nomDeLectures(nom, classeur.extension);
    listeTelechargerClasseur.href = adresseClasseur;
    listeTelechargerClasseur.download = nomClasseur;
    listeTelechargerClasseur.textContent = `Télécharger ${nomClasseur}`;
}
