// SPDX-License-Identifier: GPL-3.0-or-later
// A workbook on the page (web/tools/assemble.mjs puts this before liste.js, in the same function):
// its sentences and the download of the workbook that comes back with the readings, beside the
// CSV's. The worker reads it (classeur-travail.js).
const listeTelechargerClasseur = champ("listeTelechargerClasseur");
let adresseClasseur = null; // the object URL of the last workbook, let go when another one comes

// The extensions of the files a list is read from: clients.xlsx gives clients-lectures.xlsx and
// clients-lectures.csv.
const kExtensionsDeListe = /\.(csv|tsv|txt|tab|xlsx|xlsm|xlsb|xls|ods|fods|numbers)$/i;
const kExtensionsDeClasseur = /\.(xlsx|xlsm|xlsb|xls|ods|fods|numbers)$/i;

function nomDeLectures(nom, extension) {
    const base = nom.replace(kExtensionsDeListe, "");
    return (base === "" ? "liste" : base) + "-lectures." + extension;
}

// What the sentence adds for a workbook: the sheet read where there are several, and the file's
// kind where its name says another.
function phraseDeClasseur(nom, classeur) {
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

// Offers the workbook that came back, or takes the offer away.
function offrirClasseur(nom, classeur) {
    if (adresseClasseur !== null)
        URL.revokeObjectURL(adresseClasseur);
    adresseClasseur = classeur ? URL.createObjectURL(classeur.octets) : null;
    if (adresseClasseur === null) {
        listeTelechargerClasseur.removeAttribute("href");
        return;
    }
    const nomClasseur = nomDeLectures(nom, classeur.extension);
    listeTelechargerClasseur.href = adresseClasseur;
    listeTelechargerClasseur.download = nomClasseur;
    listeTelechargerClasseur.textContent = `Télécharger ${nomClasseur}`;
}
