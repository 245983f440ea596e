// SPDX-License-Identifier: GPL-3.0-or-later
// A whole list: "Lire une liste…" or a file dropped on the page reads a spreadsheet's export on the
// device, in a worker, and offers the list back with the readings as a CSV file, the one the
// companion's velmarin-cli --batch --format csv writes. Nothing leaves the device.
import {
    guillemets,
    lienDuClasseur,
    nomDeLectures,
    offrirClasseur,
    phraseDeClasseur
} from "./classeur.js";
import {annoncer, champ, direSansWasm, nombre, sansWasm} from "./velmarin.js";

const btListe = champ("btListe");
const fichierListe = champ("fichierListe");
const listeTravail = champ("listeTravail");
const listeProgres = champ("listeProgres");
const listeEtat = champ("listeEtat");
const btAnnuler = champ("btAnnuler");
const listeResultat = champ("listeResultat");
const listePhrase = champ("listePhrase");
const listeTelecharger = champ("listeTelecharger");
// After a list read in an encoding that is not UTF-8 (found from bytes that may mislead), or in
// one the user chose: the same file read again in another.
const listeRelire = champ("listeRelire");
const listeCodage = champ("listeCodage");
const btRelire = champ("btRelire");

// The worker's script, named by a version of its contents (assemble.mjs writes it).
const kScript = "@LISTE@";
// The file's first piece, read here at once while the worker starts and compiles its module, and
// handed to it with the file: as large as the loader's own pieces (web/liste.js, kMorceau), since
// each read costs a round trip whatever its size.
const kPremierMorceau = 8 << 20;

// "0 lecture", "1 lecture", "2 lectures": in French the singular goes up to 1.
const compte = (n, un, plusieurs) => `${nombre(n)} ${n <= 1 ? un : plusieurs}`;

// The same for the quotes of a message that comes from the core with plain spaces.
const avecGuillemetsTenus = (texte) => texte.replace(/« /g, "«\u00A0").replace(/ »/g, "\u00A0»");

// What is read so far, "211 337 lignes lues (14 %)": on the line under the bar, and as the bar's
// value for screen readers.
const avancement = (lignes, pourcent) =>
    `${compte(lignes, "ligne lue", "lignes lues")} (${pourcent}\u00A0%)`;

// Screen readers hear the progress at a calm pace: at most once every kAnnonceToutesLes, and only
// once it has moved on by kAnnoncePas since they last heard it, each figure once.
const kAnnonceToutesLes = 5000; // ms
const kAnnoncePas = 10;         // percent
let derniereAnnonce = {quand : 0, pourcent : 0};

// clients.csv → clients-lectures.csv (clients.xlsx too); a name without an extension keeps all of
// it.
const nomDeSortie = (nom) => nomDeLectures(nom, "csv");

let travail = null;        // the worker of the list being read, or the page itself ({page : true})
let adresseSortie = null;  // the object URL of the last result, let go when another one comes
let enAvance = null;       // a worker started before the file was chosen (liste-travail.js)
let dernierFichier = null; // the file of the last list, which "Relire" reads again
let morceaux = [];         // the CSV of the list being read so far, as Blobs (liste-travail.js)
let relireOffert = false;  // whether the last result offers to read it in another encoding

// Starts the worker ahead, while the user picks the file.
function preparer() {
    if (enAvance !== null || travail !== null || location.protocol === "file:" ||
        typeof Worker !== "function")
        return;
    try {
        enAvance = new Worker(kScript);
        enAvance.postMessage({preparer : true});
    } catch {
        enAvance = null; // no worker allowed here: the list will say so, or run in the page
    }
}

function montrer(etat) {
    // The focus was on "Annuler", which goes: it moves to what comes instead.
    const deplacer = listeTravail.contains(document.activeElement) && etat !== "travail";
    listeTravail.hidden = etat !== "travail";
    listeResultat.hidden = etat !== "fin" && etat !== "erreur";
    listeTelecharger.hidden = etat !== "fin";
    const classeur = lienDuClasseur();
    if (classeur !== null)
        classeur.hidden = etat !== "fin";
    listeRelire.hidden = etat !== "fin" || !relireOffert;
    listeResultat.classList.toggle("erreur", etat === "erreur");
    btListe.disabled = etat === "travail" || VelmarinCore.lecture === null;
    if (deplacer)
        (etat !== "fin" ? btListe : classeur ?? listeTelecharger).focus();
}

function finir() {
    if (travail !== null && travail.terminate)
        travail.terminate();
    travail = null;
    morceaux = [];
}

function echec(texte) {
    finir();
    listePhrase.textContent = texte;
    montrer("erreur");
    // Shown once, in the list's place; the live region only says it.
    annoncer(texte, {lueSeulement : true});
}

function recevoir(nom, reponse) {
    if (reponse.morceau) {
        morceaux.push(new Blob([ reponse.morceau ]));
        return;
    }
    if (reponse.progres) {
        const {lignes, lus, taille} = reponse.progres;
        const part = taille > 0 ? Math.min(1, lus / taille) : 0;
        const pourcent = Math.floor(100 * part);
        const texte = avancement(lignes, pourcent);
        listeProgres.value = part;
        listeProgres.setAttribute("aria-valuetext", texte);
        listeEtat.textContent = texte;
        const maintenant = performance.now();
        if (maintenant - derniereAnnonce.quand >= kAnnonceToutesLes &&
            pourcent >= derniereAnnonce.pourcent + kAnnoncePas) {
            derniereAnnonce = {quand : maintenant, pourcent};
            annoncer(texte + ".", {lueSeulement : true});
        }
        return;
    }
    if (reponse.erreur) {
        echec(reponse.erreur === "vide"
                  ? `Le fichier ${guillemets(nom)} est vide : il n’y a aucune ligne à lire.`
              : reponse.erreur === "binaire"
                  ? `Le fichier ${
                        guillemets(nom)} n’est pas une liste de noms : choisissez un classeur ` +
                        "(XLSX, ODS, XLS) ou un fichier CSV ou texte, tel qu’un tableur l’exporte."
              : reponse.erreur === "classeur" ? reponse.phrase
              : reponse.erreur === "bibliotheque"
                  ? `Le classeur ${guillemets(nom)} n’a pas pu être lu : la page n’a pas pu ` +
                        `charger ce qui lit les classeurs (${reponse.detail}). Rechargez la ` +
                        "page une fois en ligne, ou enregistrez le classeur en CSV."
              : reponse.erreur === "module"
                  ? "La lecture d’une liste a besoin de WebAssembly, que ce navigateur n’a pas " +
                        `pu lancer (${reponse.detail}).`
                  : `Le navigateur n’a pas pu lire le fichier ${
                        guillemets(nom)} (déplacé, supprimé ou ` +
                        "illisible) : choisissez-le de nouveau.");
        return;
    }
    const {sommaire, premiereErreur, codages, classeur} = reponse.fin;
    // A workbook's CSV comes whole, a text file's in pieces, then the rest.
    const sortie = reponse.fin.sortie ??
                   new Blob([...morceaux, reponse.fin.suite ], {type : "text/csv;charset=utf-8"});
    const choisi = travail.encodage !== undefined;
    finir();
    const malFormees = sommaire.malFormees + sommaire.sansMemoire;
    let phrase = compte(sommaire.lectures, "lecture", "lectures");
    if (malFormees > 0) {
        phrase += ", " + compte(malFormees, "ligne mal formée", "lignes mal formées") + " (" +
                  (malFormees === 1 ? "" : "la première, ") +
                  // The row as the spreadsheet numbers it, where the user will look.
                  `ligne ${nombre(sommaire.premiereErreurLigneTableur)}` +
                  (premiereErreur ? " : " + avecGuillemetsTenus(premiereErreur) : "") + ")";
    }
    phrase += "." + phraseDeClasseur(nom, classeur);
    // An encoding found from the bytes may be wrong: it is named wherever it is not UTF-8, or
    // where the user chose it, and another may be chosen.
    relireOffert = Boolean(sommaire.codage) && (sommaire.codage !== "UTF-8" || choisi);
    if (relireOffert) {
        phrase += ` Fichier lu en ${sommaire.codage}.`;
        if (listeCodage.options.length === 0)
            listeCodage.append(...codages.map((codage) => new Option(codage)));
        listeCodage.value = sommaire.codage;
    }
    if (adresseSortie !== null)
        URL.revokeObjectURL(adresseSortie);
    adresseSortie = URL.createObjectURL(sortie);
    offrirClasseur(nom, classeur);
    const nomSortie = nomDeSortie(nom);
    listeTelecharger.href = adresseSortie;
    listeTelecharger.download = nomSortie;
    listeTelecharger.textContent = `Télécharger ${nomSortie}`;
    listePhrase.textContent = phrase;
    montrer("fin");
    annoncer(phrase, {lueSeulement : true});
}

// Starts the worker, and reads the file's first piece meanwhile. A page opened from a file may
// start none from its own files: it loads the same script, then starts a worker from the
// script's text (a blob: address), and where even that is refused, does the work itself (busy
// until the list is done).
function demarrer(fichier, encodage) {
    const nom = fichier.name;
    const repondre = (reponse) => {
        if (travail !== null && travail.nom === nom)
            recevoir(nom, reponse);
    };
    const lirePremiers = () => {
        const lecture = fichier.slice(0, kPremierMorceau).arrayBuffer();
        lecture.catch(() => {});
        return lecture;
    };
    // A file the page cannot read gets the same sentence as one the worker cannot read.
    const illisible = (e) => repondre({erreur : "illisible", detail : String(e)});
    const premiers = lirePremiers();
    const dansLaPage = (debut = premiers) => {
        const ici = {nom, encodage};
        travail = ici;
        debut.then((lu) => {
            if (travail === ici) // not cancelled meanwhile
                self.VelmarinListe.traiter(fichier, repondre, {encodage, debut : lu});
        }, illisible);
    };
    // True where the worker started. faute(), where given, takes the work back when the worker
    // cannot load its script, read the file or load the workbook library after all (WebKit gives
    // a page opened from a file a worker that may not read the files it is handed; a worker
    // started from the script's text has no address to load the library from). The first piece
    // goes to the worker: the page reads it again where it takes the work back.
    const dansUnWorker = (adresse, faute) => {
        let worker;
        try {
            worker = enAvance ?? new Worker(adresse);
        } catch {
            return false;
        }
        enAvance = null;
        let entendu = false;
        worker.nom = nom;
        worker.encodage = encodage;
        const reprendre = () => {
            if (entendu || !faute || travail !== worker)
                return false;
            worker.terminate();
            faute();
            return true;
        };
        worker.onmessage = (message) => {
            const rendu =
                message.data.erreur === "illisible" || message.data.erreur === "bibliotheque";
            if (!rendu || !reprendre())
                repondre(message.data);
            entendu = true;
        };
        worker.onerror = (event) => {
            event.preventDefault();
            if (!reprendre())
                repondre({erreur : "module", detail : event.message || "erreur du worker"});
        };
        travail = worker;
        premiers.then((debut) => {
            if (travail === worker)
                worker.postMessage({fichier, encodage, debut, sonder : faute !== undefined},
                                   [ debut ]);
        }, illisible);
        return true;
    };
    if (typeof Worker === "function" && location.protocol !== "file:" && dansUnWorker(kScript))
        return;
    travail = {nom, encodage};
    const lancer = () => {
        if (travail === null || travail.nom !== nom)
            return; // cancelled meanwhile
        if (typeof Worker !== "function" || location.protocol !== "file:" ||
            !dansUnWorker(adresseDuScript(), () => dansLaPage(lirePremiers())))
            dansLaPage();
    };
    if (self.VelmarinListe) {
        lancer();
        return;
    }
    const script = document.createElement("script");
    script.src = kScript;
    script.onload = lancer;
    script.onerror = () => repondre({erreur : "module", detail : kScript});
    document.head.append(script);
}

// The blob: address of the list's script, for a page opened from a file; made once.
let adresseScript = null;
function adresseDuScript() {
    adresseScript ??=
        URL.createObjectURL(new Blob([ self.VelmarinListe.script ], {type : "text/javascript"}));
    return adresseScript;
}

// Reads the one file given, in the encoding named (one of the module's), or in the one its bytes
// show.
function lire(fichiers, encodage) {
    if (travail !== null)
        return;
    // A list is read by the same core in WebAssembly: where it cannot run, a dropped file gets the
    // page's own sentence about it again, as a press of "Calculer" does.
    if (VelmarinCore.lecture === null) {
        sansWasm.textContent = "";
        requestAnimationFrame(direSansWasm);
        return;
    }
    if (fichiers.length !== 1) {
        if (fichiers.length > 1)
            echec("Déposez un seul fichier à la fois : une liste est lue fichier par fichier.");
        return;
    }
    const fichier = fichiers[0];
    dernierFichier = fichier;
    relireOffert = false;
    // The worker starts and the file's first piece is read first: the page shows the work while
    // they do.
    demarrer(fichier, encodage);
    listeProgres.value = 0;
    listeEtat.textContent = avancement(0, 0);
    listeProgres.setAttribute("aria-valuetext", listeEtat.textContent);
    derniereAnnonce = {quand : performance.now(), pourcent : 0};
    montrer("travail");
    annoncer(`Lecture de la liste ${guillemets(fichier.name)}` +
                 (encodage === undefined ? "…" : ` en ${encodage}…`),
             {lueSeulement : true});
    btAnnuler.focus();
}

// Without WebAssembly no list can be read: the button is off from the start, and says why
// through the page's sentence about it.
if (VelmarinCore.lecture === null) {
    btListe.disabled = true;
    btListe.setAttribute("aria-describedby", "sansWasm");
}

btListe.addEventListener("click", () => {
    preparer();
    fichierListe.click();
});
btListe.addEventListener("pointerenter", preparer);
btListe.addEventListener("focus", preparer);
fichierListe.addEventListener("change", () => {
    const fichiers = [...fichierListe.files ];
    fichierListe.value = ""; // the same file chosen again is read again
    lire(fichiers);
});

btRelire.addEventListener("click", () => lire([ dernierFichier ], listeCodage.value));

btAnnuler.addEventListener("click", () => {
    finir();
    montrer("");
    annoncer("Lecture de la liste annulée.");
    btListe.focus();
});

// A file dropped anywhere on the page; a folder or several files get a sentence instead.
const deposeFichiers = (event) =>
    event.dataTransfer && [...event.dataTransfer.types ].includes("Files");
addEventListener("dragover", (event) => {
    if (!deposeFichiers(event))
        return;
    event.preventDefault();
    event.dataTransfer.dropEffect = travail === null ? "copy" : "none";
    preparer();
    document.documentElement.classList.add("depot");
});
addEventListener("dragleave", (event) => {
    if (event.relatedTarget === null)
        document.documentElement.classList.remove("depot");
});
addEventListener("drop", (event) => {
    document.documentElement.classList.remove("depot");
    if (!deposeFichiers(event))
        return;
    event.preventDefault();
    if (travail !== null) // one list at a time
        return;
    const elements = [...event.dataTransfer.items ].filter((item) => item.kind === "file");
    const entree = elements.length === 1 && elements[0].webkitGetAsEntry
                       ? elements[0].webkitGetAsEntry()
                       : null;
    if (entree && entree.isDirectory) {
        echec(`${
            guillemets(
                entree.name)} est un dossier : déposez un classeur ou un fichier CSV ou texte.`);
        return;
    }
    lire([...event.dataTransfer.files ]);
});
