// SPDX-License-Identifier: GPL-3.0-or-later
// A workbook's work, in the page's worker (assemble.mjs puts it after liste-travail.js in
// velmarin-liste.js, and web/classeur.js before it): the workbook library is loaded the first
// time a workbook is given, the list is read by the core, and the workbook comes back with the
// readings beside the CSV.
//
// traiterClasseur(fichier, poster, liste, genre) posts, as traiter does, {progres} now and then,
// then {fin : {sommaire, sortie, premiereErreur, codages : [], classeur : {octets, extension,
// feuille, feuilles, genre}}}, octets the workbook as a Blob, or {erreur : "classeur", raison,
// feuille, cellules, combien, genre} for a workbook refused (raison as ClasseurRefuse's), or
// {erreur : "binaire"} for an archive that holds no workbook.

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

async function traiterClasseur(fichier, poster, liste, genre) {
    let XLSX;
    try {
        XLSX = await chargerBibliotheque();
    } catch (e) {
        poster({erreur : "module", detail : String(e)});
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
    let premiereErreur = "";
    let dernierProgres = 0;
    try {
        const lu = await creerClasseur(XLSX, liste.lireListe).lireClasseur(octets, {
            nom : fichier.name,
            erreurs(texte) {
                const trouvee = premiereErreur === "" && /, ligne \d+ : (.*)/.exec(texte);
                if (trouvee)
                    premiereErreur = trouvee[1];
            },
            progres(lignes, lus, taille) {
                const maintenant = Date.now();
                if (maintenant - dernierProgres < kProgresToutesLes)
                    return;
                dernierProgres = maintenant;
                poster({progres : {lignes, lus, taille}});
            }
        });
        const type = lu.extension === "ods"
                         ? "application/vnd.oasis.opendocument.spreadsheet"
                         : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
        poster({
            fin : {
                sommaire : lu.sommaire,
                sortie : new Blob([ lu.csv ], {type : "text/csv;charset=utf-8"}),
                premiereErreur,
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
                poster({
                    erreur : "classeur",
                    raison : e.raison,
                    feuille : e.feuille,
                    cellules : e.cellules,
                    combien : e.combien,
                    genre
                });
        } else
            poster({erreur : "illisible", detail : String(e)});
    }
}
