// SPDX-License-Identifier: GPL-3.0-or-later
// The work of a list, in the page's worker (web/tools/assemble.mjs puts the list's module and its
// loader before it in velmarin-liste.js). Where no worker can start (a page opened from a file),
// the page loads the same script and calls VelmarinListe.traiter itself.
//
// traiter(fichier, poster, {encodage, debut, sonder}) reads the file on the device, in the
// encoding named (one of codages), or in the one its bytes show where none is; debut is its first
// bytes (an ArrayBuffer, the whole file where it is short), which the page reads while the worker
// starts. It posts, in order:
//   {progres : {lignes, lus, taille}} now and then while it reads,
//   {morceau} for each of the CSV's first pieces, in order (a Uint8Array whose buffer goes with
//     it), of which the page makes Blobs while the list is read on,
//   then {fin : {sommaire, suite, premiereErreur, codages}}, suite the rest of the CSV as a Blob,
//   codages the names of the encodings it may be read in again,
//   or {erreur : "vide" | "binaire" | "illisible" | "module", detail}; a workbook's are in
//   classeur-travail.js. With sonder, a file longer than debut is first tried for a read: a
//   worker that may not read it says so before anything else, while the page can take the work
//   back.

// How often the progress is posted: often enough for a bar that moves, rarely enough to cost
// nothing.
const kProgresToutesLes = 100; // ms
// The output is copied into pieces, each handed on as it is full. A Blob costs in proportion to
// its bytes: the first kPourLaPage bytes go to the page as they are, in pieces of kPiece, and the
// page makes their Blobs beside the reading rather than the worker within it (small pieces, so
// that the last one, whose Blob is made after the reading, costs little). Each of those pieces is
// a buffer of its own, left to the page's garbage collector, which lets the memory of a long list
// grow: beyond them, the worker makes the Blobs itself, of one buffer of kTampon bytes, and its
// memory holds that buffer alone. It hands them over joined, once: WebKit spends longer on each
// Blob posted than the worker on making it.
const kPiece = 2 << 20;
const kPourLaPage = 16 << 20;
const kTampon = 8 << 20;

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

async function traiter(fichier, poster, {encodage, debut, sonder}) {
    if (fichier.size === 0) {
        poster({erreur : "vide"});
        return;
    }
    let liste;
    try {
        liste = await module();
    } catch (e) {
        poster({erreur : "module", detail : String(e)});
        return;
    }
    if (sonder && fichier.size > debut.byteLength) {
        try {
            await fichier.slice(debut.byteLength, debut.byteLength + 1).arrayBuffer();
        } catch (e) {
            poster({erreur : "illisible", detail : String(e)});
            return;
        }
    }
    const premiers = new Uint8Array(debut);
    // A workbook goes to the workbook library (classeur-travail.js), whatever its name says.
    if (genreDeClasseur(premiers) !== "") {
        await traiterClasseur(fichier, poster, liste, genreDeClasseur(premiers));
        return;
    }
    if (liste.binaire(premiers.subarray(0, 4096))) {
        poster({erreur : "binaire"});
        return;
    }

    let tampon = new Uint8Array(kPiece);
    let dansTampon = 0;
    let pourLaPage = kPourLaPage;
    const suite = [];
    const vider = () => {
        if (dansTampon === 0)
            return;
        if (pourLaPage > 0) {
            poster({morceau : tampon.subarray(0, dansTampon)}, [ tampon.buffer ]);
            pourLaPage -= dansTampon;
            tampon = new Uint8Array(pourLaPage > 0 ? kPiece : kTampon);
        } else {
            suite.push(new Blob([ tampon.subarray(0, dansTampon) ]));
        }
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
                    const n = Math.min(octets.length - pris, tampon.length - dansTampon);
                    tampon.set(octets.subarray(pris, pris + n), dansTampon);
                    dansTampon += n;
                    pris += n;
                    if (dansTampon === tampon.length)
                        vider();
                }
            },
            erreurs : compte.erreurs,
            progres : compte.progres
        });
        vider();
        poster({
            fin : {
                sommaire,
                suite : new Blob(suite),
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
            traiter(message.data.fichier,
                    (reponse, transfert) => postMessage(reponse, transfert ?? []), message.data);
    };
} else {
    // In a page opened from a file, which may start no worker from its own files: script is the
    // whole of this one (assemble.mjs names its function velmarinListe), from which the page
    // starts a worker by a blob: address, so that the list is read there as anywhere else.
    self.VelmarinListe = {traiter, script : `"use strict";(${velmarinListe})();\n`};
}
