// SPDX-License-Identifier: GPL-3.0-or-later
// The work of a list, in the page's worker (web/tools/assemble.mjs puts the list's module and its
// loader before it in velmarin-liste.js). Where no worker can start (a page opened from a file),
// the page loads the same script and calls VelmarinListe.traiter itself.
//
// traiter(fichier, poster) reads the file on the device and posts, in order:
//   {progres : {lignes, lus, taille}} now and then while it reads,
//   then {fin : {sommaire, sortie, premiereErreur}}, sortie the CSV as a Blob,
//   or {erreur : "vide" | "binaire" | "illisible" | "module", detail}.

// How often the progress is posted: often enough for a bar that moves, rarely enough to cost
// nothing.
const kProgresToutesLes = 100; // ms
// The output is kept in blocks of bytes, gathered into one Blob (which the browser may keep on
// disk) every kRegrouper bytes, so that the worker's own memory holds little more than a block.
const kRegrouper = 16 << 20;

async function traiter(fichier, poster) {
    if (fichier.size === 0) {
        poster({erreur : "vide"});
        return;
    }
    let premiers;
    try {
        premiers = new Uint8Array(await fichier.slice(0, 4096).arrayBuffer());
    } catch (e) {
        poster({erreur : "illisible", detail : String(e)});
        return;
    }
    let liste;
    try {
        liste = module();
    } catch (e) {
        poster({erreur : "module", detail : String(e)});
        return;
    }
    if (liste.binaire(premiers)) {
        poster({erreur : "binaire"});
        return;
    }

    let sortie = new Blob([]);
    let blocs = [];
    let enBlocs = 0;
    let premiereErreur = "";
    let dernierProgres = 0;
    try {
        const sommaire = await liste.lireListe(fichier, {
            nom : fichier.name,
            sortie(octets) {
                blocs.push(new Blob([ octets ])); // a copy: the view is the module's memory
                enBlocs += octets.length;
                if (enBlocs >= kRegrouper) {
                    sortie = new Blob([ sortie, ...blocs ]);
                    blocs = [];
                    enBlocs = 0;
                }
            },
            // "velmarin : clients.csv, ligne 17 : aucun point-virgule ..." for each bad row: the
            // first one's message is kept for the summary.
            erreurs(texte) {
                if (premiereErreur !== "")
                    return;
                const trouvee = /, ligne \d+ : (.*)/.exec(texte);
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
        sortie = new Blob([ sortie, ...blocs ], {type : "text/csv;charset=utf-8"});
        poster({fin : {sommaire, sortie, premiereErreur}});
    } catch (e) {
        poster({erreur : "illisible", detail : String(e)});
    }
}

// The module is compiled once, when the first list is read.
let compile = null;
function module() {
    if (compile === null) {
        const binaire = atob(kModule);
        const octets = new Uint8Array(binaire.length);
        for (let i = 0; i < binaire.length; ++i)
            octets[i] = binaire.charCodeAt(i);
        compile = creerListe(octets);
    }
    return compile;
}

if (typeof WorkerGlobalScope !== "undefined" && self instanceof WorkerGlobalScope)
    self.onmessage = (message) => traiter(message.data.fichier, (reponse) => postMessage(reponse));
else
    self.VelmarinListe = {traiter};
