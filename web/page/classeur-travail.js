// SPDX-License-Identifier: GPL-3.0-or-later
// A workbook's work, in the page's worker (assemble.mjs puts it after liste-travail.js in
// velmarin-liste.js, and web/classeur.js before it): the workbook library is loaded the first
// time a workbook is given, the list is read by the core, and the workbook comes back with the
// readings beside the CSV.
//
// traiterClasseur(fichier, poster, liste, genre) posts, as traiter does, {progres} now and then,
// then {fin : {sommaire, sortie, premiereErreur, codages : [], classeur : {octets, extension,
// feuille, feuilles, genre}}}, octets the workbook as a Blob, or {erreur : "classeur", phrase}
// for a workbook refused, with its sentence, {erreur : "binaire"} for an archive that holds no
// workbook, or {erreur : "bibliotheque", detail} where the library could not be loaded (offline
// before any workbook was read, or in the worker a page opened from a file starts from the
// script's text, where the library's address means nothing: the page then does the work).

// The workbook library's script, named by a version of its contents (assemble.mjs writes it).
const kClasseur = "@CLASSEUR@";

// The library, once loaded: in a worker by importScripts, in the page (opened from a file) by a
// script element.
let bibliotheque = null;
function chargerBibliotheque() {
    if (bibliotheque === null) {
        bibliotheque = typeof importScripts === "function"
                           ? Promise.resolve().then(() => {
                                 importScripts(kClasseur);
                                 return self.XLSX;
                             })
                           : new Promise((resolve, reject) => {
                                 const script = document.createElement("script");
                                 script.src = kClasseur;
                                 script.onload = () => resolve(self.XLSX);
                                 script.onerror = () => reject(new Error(kClasseur));
                                 document.head.append(script);
                             });
        bibliotheque.catch(() => { bibliotheque = null; });
    }
    return bibliotheque;
}

// The one sentence for a workbook the page cannot read, made here rather than in the page, whose
// start loads every byte of its script. A file's name in French quotes held by non-breaking
// spaces, numbers by groups of three, as the page writes them.
const guillemets = (texte) => `«\u00A0${texte}\u00A0»`;
const nombre = (n) => String(n).replace(/\B(?=(\d{3})+$)/g, "\u00A0");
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
                   autres > 0 ? ` et ${nombre(autres)} autre${autres > 1 ? "s" : ""}`
                              : ""}) : ouvrez-le ` +
               "dans votre tableur et enregistrez-le, pour qu’il garde leurs valeurs.";
    }
    case "vide":
        return `${classeur} n’a aucune cellule : il n’y a aucune ligne à lire.`;
    default:
        return `${classeur} est abîmé ou incomplet : ouvrez-le dans votre tableur et ` +
               "enregistrez-le de nouveau.";
    }
}

async function traiterClasseur(fichier, poster, liste, genre) {
    let XLSX;
    try {
        XLSX = await chargerBibliotheque();
    } catch (e) {
        poster({erreur : "bibliotheque", detail : String(e)});
        return;
    }
    let octets;
    try {
        octets = new Uint8Array(await fichier.arrayBuffer());
    } catch (e) {
        poster({erreur : "illisible", detail : String(e)});
        return;
    }
    poster({progres : {lignes : 0, lus : 0, taille : fichier.size}});
    const compte = compteRendu(poster);
    try {
        const lu = await creerClasseur(XLSX, liste.lireListe).lireClasseur(octets, {
            nom : fichier.name,
            erreurs : compte.erreurs,
            progres : compte.progres
        });
        const type = lu.extension === "ods"
                         ? "application/vnd.oasis.opendocument.spreadsheet"
                         : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
        poster({
            fin : {
                sommaire : lu.sommaire,
                sortie : new Blob([ lu.csv ], {type : "text/csv;charset=utf-8"}),
                premiereErreur : compte.premiereErreur(),
                codages : [],
                classeur : {
                    octets : new Blob([ lu.classeur ], {type}),
                    extension : lu.extension,
                    feuille : lu.feuille,
                    feuilles : lu.feuilles,
                    genre
                }
            }
        });
    } catch (e) {
        if (e && e.name === "ClasseurRefuse") {
            // An archive of something else than a workbook is no list, as any binary file.
            if (genre === "ZIP" && e.raison === "abime")
                poster({erreur : "binaire"});
            else
                poster({erreur : "classeur", phrase : phraseDeClasseurRefuse(fichier.name, e)});
        } else
            poster({erreur : "illisible", detail : String(e)});
    }
}
