// SPDX-License-Identifier: GPL-3.0-or-later
// The work of a list, in the page's worker (web/tools/assemble.mjs puts the list's module and its
// loader before it in velmarin-liste.js). Where no worker can start (a page opened from a file),
// the page loads the same script and calls VelmarinListe.traiter itself.
//
// traiter(fichier, poster, encodage) reads the file on the device, in the encoding named (one of
// codages), or in the one its bytes show where none is, and posts, in order:
//   {progres : {lignes, lus, taille}} now and then while it reads,
//   then {fin : {sommaire, sortie, premiereErreur, codages}}, sortie the CSV as a Blob, codages
//   the names of the encodings it may be read in again,
//   or {erreur : "vide" | "binaire" | "illisible" | "module", detail}; a workbook's are in
//   classeur-travail.js.

// How often the progress is posted: often enough for a bar that moves, rarely enough to cost
// nothing.
const kProgresToutesLes = 100; // ms
// The output is copied into one buffer of kTampon bytes, handed to a Blob (which the browser may
// keep on disk) each time it is full, so that the worker's own memory holds one buffer. A Blob of
// each block the module writes instead cost as much as the reading: each Blob is a call to the
// browser's process.
const kTampon = 8 << 20;
// The first piece of the file, read while the module compiles: as large as the loader's own
// pieces (liste.js, kMorceau), since each read costs a round trip whatever its size.
const kPremierMorceau = 8 << 20;

// What a list's reading tells the page as it goes, a workbook's as a text file's: its progress,
// now and then, and the first bad row's message, kept for the summary (the module's errors are
// "velmarin : clients.csv, ligne 17 : aucun point-virgule ..." for each bad row).
function compteRendu(poster) {
    let premiereErreur = "";
    let dernierProgres = 0;
    return {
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
        },
        premiereErreur : () => premiereErreur
    };
}

async function traiter(fichier, poster, encodage) {
    if (fichier.size === 0) {
        poster({erreur : "vide"});
        return;
    }
    // The file's first piece is read while the module compiles: the list starts on it.
    const lecture = fichier.slice(0, kPremierMorceau).arrayBuffer();
    lecture.catch(() => {});
    let liste = null;
    let panne = null;
    try {
        liste = await module();
    } catch (e) {
        panne = e;
    }
    let premiers;
    try {
        premiers = new Uint8Array(await lecture);
    } catch (e) {
        poster({erreur : "illisible", detail : String(e)});
        return;
    }
    if (panne !== null) {
        poster({erreur : "module", detail : String(panne)});
        return;
    }
    // A workbook goes to the workbook library (classeur-travail.js), whatever its name says.
    if (genreDeClasseur(premiers) !== "") {
        await traiterClasseur(fichier, poster, liste, genreDeClasseur(premiers));
        return;
    }
    if (liste.binaire(premiers.subarray(0, 4096))) {
        poster({erreur : "binaire"});
        return;
    }

    const morceaux = [];
    const tampon = new Uint8Array(kTampon);
    let dansTampon = 0;
    const vider = () => {
        morceaux.push(new Blob([ tampon.subarray(0, dansTampon) ]));
        dansTampon = 0;
    };
    const compte = compteRendu(poster);
    try {
        const sommaire = await liste.lireListe(fichier, {
            debut : premiers,
            nom : fichier.name,
            encodage,
            sortie(octets) {
                // A copy: the view is the module's memory.
                for (let pris = 0; pris < octets.length;) {
                    const n = Math.min(octets.length - pris, kTampon - dansTampon);
                    tampon.set(octets.subarray(pris, pris + n), dansTampon);
                    dansTampon += n;
                    pris += n;
                    if (dansTampon === kTampon)
                        vider();
                }
            },
            erreurs : compte.erreurs,
            progres : compte.progres
        });
        vider();
        const sortie = new Blob(morceaux, {type : "text/csv;charset=utf-8"});
        poster({
            fin : {
                sommaire,
                sortie,
                premiereErreur : compte.premiereErreur(),
                codages : liste.codages()
            }
        });
    } catch (e) {
        poster({erreur : "illisible", detail : String(e)});
    }
}

// The module is compiled once, as soon as this script runs: in a worker started for a file, the
// engine compiles it on threads of its own while the page posts the file and its first bytes are
// read. A compilation that fails (no WebAssembly) says so with the file.
let compilation = null;
function module() {
    if (compilation === null) {
        compilation = new Promise((resolve) => { resolve(WebAssembly.compile(octetsDuModule())); })
                          .then(creerListe);
        compilation.catch(() => {});
    }
    return compilation;
}
module();

function octetsDuModule() {
    if (typeof Uint8Array.fromBase64 === "function")
        return Uint8Array.fromBase64(kModule);
    const binaire = atob(kModule);
    const octets = new Uint8Array(binaire.length);
    for (let i = 0; i < binaire.length; ++i)
        octets[i] = binaire.charCodeAt(i);
    return octets;
}

// A worker started ahead of the file (the page starts one when the pointer or the focus reaches
// "Lire une liste…", or a file is dragged over the page) compiles the module and runs it once
// over a small list, while the user picks the file: the engine then has the batch's code
// optimised before the real list starts, which otherwise runs its first thousands of rows in
// the engine's first, slower code.
async function preparer() {
    const liste = await module();
    const exemple = new TextEncoder().encode("Prénom;Nom\n" +
                                             "Élodie;Dupont\nJean;Martin\n".repeat(2000));
    return liste.lireListe(exemple, {sortie() {}, erreurs() {}});
}

if (typeof WorkerGlobalScope !== "undefined" && self instanceof WorkerGlobalScope) {
    self.onmessage = (message) => {
        if (message.data.preparer)
            preparer().catch(() => {}); // a module that cannot start says so with the file
        else
            traiter(message.data.fichier, (reponse) => postMessage(reponse), message.data.encodage);
    };
} else {
    // In a page opened from a file, which may start no worker from its own files: script is the
    // whole of this one (assemble.mjs names its function velmarinListe), from which the page
    // starts a worker by a blob: address, so that the list is read there as anywhere else.
    self.VelmarinListe = {traiter, script : `"use strict";(${velmarinListe})();\n`};
}
