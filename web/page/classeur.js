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

// The one sentence for a workbook the page cannot read.
function phraseDeClasseurRefuse(nom, reponse) {
    const classeur = `Le classeur ${guillemets(nom)}`;
    const feuille =
        reponse.feuille === undefined
            ? ""
            : `La feuille ${guillemets(reponse.feuille)} du classeur ${guillemets(nom)}`;
    switch (reponse.raison) {
    case "bombe":
        return `${classeur} est refusé : décompressé, il dépasserait 256\u00A0Mio, la limite ` +
               "de la page (un classeur de 100\u00A0000 lignes en fait une quarantaine).";
    case "chiffre":
        return `${classeur} est protégé par un mot de passe : enregistrez-le sans mot de passe ` +
               "dans votre tableur, puis lisez-le de nouveau.";
    case "colonnes":
        return `${feuille} a trop de colonnes : avec les 6 des lectures, elle dépasserait les ${
            nombre(16384)} d’un tableur ; elle n’est pas lue.`;
    case "lignes":
        return `${feuille} a plus de ${nombre(1048576)} lignes, plus qu’un tableur n’en tient : ` +
               "elle n’est pas lue.";
    case "formules": {
        const autres = reponse.combien - reponse.cellules.length;
        return `${classeur} a des formules sans valeur enregistrée (feuille ${
                   guillemets(reponse.feuille)}, ${reponse.cellules.join(", ")}${
                   autres > 0 ? ` et ${compte(autres, "autre", "autres")}` : ""}) : ouvrez-le ` +
               "dans votre tableur et enregistrez-le, pour qu’il garde leurs valeurs.";
    }
    case "vide":
        return `${classeur} n’a aucune cellule : il n’y a aucune ligne à lire.`;
    default:
        return `${classeur} est abîmé ou incomplet : ouvrez-le dans votre tableur et ` +
               "enregistrez-le de nouveau.";
    }
}
