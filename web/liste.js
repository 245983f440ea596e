// SPDX-License-Identifier: GPL-3.0-or-later
// The loader of the list's module, shared by the page's worker and the npm module: instantiates
// the core's batch in WebAssembly (web/Liste.cpp) and runs it over a source of bytes.
//
// assemble.mjs places this text in velmarin-liste.js (the page's worker) and velmarin.mjs (the
// npm module), with the module's bytes in Base64.

// How much of a file a worker reads at a time (FileReaderSync): few enough reads, and the memory of
// one piece. Each read is a round trip to the browser's process that costs tens of milliseconds
// whatever its size: by pieces of 1 MB, a file of 20 MB spent over a second in them, by 8 MB a
// third of that.
const kMorceau = 8 << 20;

// A source of bytes that the module reads synchronously: lire(place) gives at most place bytes (a
// Uint8Array, empty at the end). Bytes in memory are read as they are; a file (a Blob) in a
// worker piece by piece (FileReaderSync), so that the memory holds one piece, not the file;
// anything else (a Blob outside a worker, a ReadableStream, an async iterable such as a Node
// stream) is gathered first, since the module cannot wait for it. debut: the first bytes of a
// Blob, already read (the page's worker reads them while the module compiles).
async function sourceDe(donnees, debut) {
    if (donnees instanceof ArrayBuffer)
        donnees = new Uint8Array(donnees);
    if (ArrayBuffer.isView(donnees)) {
        const octets = new Uint8Array(donnees.buffer, donnees.byteOffset, donnees.byteLength);
        let position = 0;
        return {
            taille : octets.length,
            lire(place) {
                const piece = octets.subarray(position, position + place);
                position += piece.length;
                return piece;
            }
        };
    }
    if (typeof Blob === "function" && donnees instanceof Blob &&
        typeof FileReaderSync === "function") {
        const lecteur = new FileReaderSync();
        let reste = debut ?? new Uint8Array(0);
        let position = reste.length;
        return {
            taille : donnees.size,
            lire(place) {
                if (reste.length === 0 && position < donnees.size) {
                    const fin = Math.min(donnees.size, position + Math.max(place, kMorceau));
                    reste = new Uint8Array(lecteur.readAsArrayBuffer(donnees.slice(position, fin)));
                    position = fin;
                }
                const piece = reste.subarray(0, place);
                reste = reste.subarray(piece.length);
                return piece;
            }
        };
    }
    if (typeof Blob === "function" && donnees instanceof Blob)
        return sourceDe(await donnees.arrayBuffer());
    const flux = typeof donnees.getReader === "function" ? donnees : null;
    const iterable = flux ? {
        [Symbol.asyncIterator]() {
            const lecteur = flux.getReader();
            return {next : () => lecteur.read()};
        }
    }
                          : donnees;
    if (iterable == null || typeof iterable[Symbol.asyncIterator] !== "function")
        throw new TypeError("velmarin : une liste se lit d’octets, d’un Blob ou d’un flux");
    const morceaux = [];
    let taille = 0;
    for await (const morceau of iterable) {
        const octets = typeof morceau === "string"
                           ? new TextEncoder().encode(morceau)
                           : new Uint8Array(morceau.buffer, morceau.byteOffset, morceau.byteLength);
        morceaux.push(octets);
        taille += octets.length;
    }
    const tout = new Uint8Array(taille);
    let position = 0;
    for (const octets of morceaux) {
        tout.set(octets, position);
        position += octets.length;
    }
    return sourceDe(tout);
}

// Returns {lireListe, binaire, codages} over the WebAssembly module given, compiled or as its
// bytes. The module is compiled once; each list gets an instance of its own, so that lists may be
// read side by side.
function creerListe(leModule) {
    const module =
        leModule instanceof WebAssembly.Module ? leModule : new WebAssembly.Module(leModule);
    const decodeur = new TextDecoder();
    const encodeur = new TextEncoder();

    // An instance whose imports serve the run: run.source, run.sortie, run.erreurs, run.progres.
    function instancier(run) {
        let c = null;
        const imports = {
            env : {
                velmarin_lire(at, place) {
                    try {
                        const piece = run.source.lire(place);
                        new Uint8Array(c.memory.buffer, at, piece.length).set(piece);
                        run.octetsLus += piece.length;
                        return piece.length;
                    } catch (erreur) {
                        run.erreurDeLecture = erreur;
                        return -1;
                    }
                },
                velmarin_ecrire(at, taille, flux) {
                    // A view, not a copy: a copy of each block cost more than the batch itself,
                    // and whoever keeps the bytes copies them anyway (a Blob does).
                    const octets = new Uint8Array(c.memory.buffer, at, taille);
                    try {
                        if (flux === 0)
                            run.sortie(octets);
                        else
                            run.erreurs(decodeur.decode(octets));
                        return 1;
                    } catch (erreur) {
                        run.erreurDEcriture = erreur;
                        return 0;
                    }
                },
                velmarin_composer(at, taille, sortie) {
                    const nom = decodeur.decode(new Uint8Array(c.memory.buffer, at, taille))
                                    .normalize("NFC");
                    return encodeur
                        .encodeInto(nom, new Uint8Array(c.memory.buffer, sortie, 3 * taille))
                        .written;
                },
                velmarin_progres(lignes) { run.progres(lignes); }
            }
        };
        // The rest of what a stand-alone module imports: a note when its memory grows (nothing
        // to do) and the exit of an abort, which only a failed allocation reaches.
        for (const {module : origine, name} of WebAssembly.Module.imports(module)) {
            imports[origine] = imports[origine] || {};
            if (!imports[origine][name])
                imports[origine][name] =
                    name === "emscripten_notify_memory_growth" ? () => {} : () => {
                        throw new RangeError("velmarin : mémoire insuffisante (" + name + ")");
                    };
        }
        c = new WebAssembly.Instance(module, imports).exports;
        if (c._initialize)
            c._initialize();
        return c;
    }

    // Writes a copy of bytes into the module's memory, and returns its address (to free).
    function dansLeModule(c, octets) {
        const p = c.malloc(Math.max(1, octets.length));
        if (p === 0)
            throw new RangeError("velmarin : mémoire insuffisante");
        new Uint8Array(c.memory.buffer, p, octets.length).set(octets);
        return p;
    }

    // Whether the first bytes of a file show a binary file rather than a list.
    let pourBinaire = null;
    function binaire(premiers) {
        pourBinaire = pourBinaire || instancier({});
        const p = dansLeModule(pourBinaire, premiers);
        try {
            return pourBinaire.velmarin_binaire(p, premiers.length) === 1;
        } finally {
            pourBinaire.free(p);
        }
    }

    // Reads the whole list and hands its output on as it is written: options.sortie(octets) for
    // each block of the output (a view of the module's memory, valid during the call: copy it to
    // keep it), options.erreurs(texte) for the messages (those of the companion's
    // standard error), options.progres(lignes, octetsLus, taille) before each read. Without
    // options.sortie or options.erreurs, the summary keeps them (sortie: the bytes, erreurs: the
    // text). options.nom names the source in the messages; options.format ("csv", "json" or
    // "tsv"), options.encodage, options.separateur, options.ligneEntete and options.entete (true,
    // false) are the companion's --format, --encoding, --separator, --header-row and --header /
    // --no-header, by the same names. options.signal
    // (an AbortSignal) stops the gathering of a stream. Returns the summary; its lignes,
    // lectures, vides, malFormees, sansMemoire and premiereErreur count as the companion does.
    async function lireListe(donnees, options = {}) {
        // The names go to the module as they are: the core's tables know them (core/ListOptions.h),
        // the same as the companion's.
        const noms = [ options.format, options.encodage, options.separateur, options.ligneEntete ]
                         .map((nom) => (nom == null ? "" : String(nom)) + "\0")
                         .join("");
        const entete = options.entete == null ? 0 : options.entete ? 1 : 2;
        const source = await sourceDe(donnees, options.debut);
        // Without options.sortie, the output is kept in one buffer that doubles as it fills.
        let garde = new Uint8Array(0);
        let gardes = 0;
        const garder = (octets) => {
            if (gardes + octets.length > garde.length) {
                const plus = new Uint8Array(Math.max(2 * garde.length, gardes + octets.length));
                plus.set(garde.subarray(0, gardes));
                garde = plus;
            }
            garde.set(octets, gardes);
            gardes += octets.length;
        };
        // Gathering a stream may take a while; the list itself is read in one go.
        if (options.signal)
            options.signal.throwIfAborted();
        let erreurs = "";
        const run = {
            source,
            octetsLus : 0,
            erreurDeLecture : null,
            erreurDEcriture : null,
            sortie : options.sortie || garder,
            erreurs : options.erreurs || ((texte) => { erreurs += texte; }),
            progres : (lignes) => {
                if (options.progres)
                    options.progres(lignes, run.octetsLus, source.taille);
            }
        };
        const c = instancier(run);
        const nom = encodeur.encode(String(options.nom ?? "-"));
        const pNom = dansLeModule(c, nom);
        const lesNoms = encodeur.encode(noms);
        const pNoms = dansLeModule(c, lesNoms);
        try {
            const resume = c.velmarin_liste(pNom, nom.length, pNoms, lesNoms.length, entete);
            const sommaire = JSON.parse(decodeur.decode(
                new Uint8Array(c.memory.buffer, resume, c.velmarin_liste_longueur())));
            if (sommaire.optionRefusee !== undefined)
                throw new RangeError(`velmarin : ${sommaire.optionRefusee}`);
            if (run.erreurDeLecture !== null)
                throw run.erreurDeLecture;
            if (run.erreurDEcriture !== null)
                throw run.erreurDEcriture;
            if (!options.sortie)
                sommaire.sortie = garde.slice(0, gardes);
            if (!options.erreurs)
                sommaire.erreurs = erreurs;
            return sommaire;
        } finally {
            c.free(pNom);
            c.free(pNoms);
        }
    }
    // The encodings a list may be read in, by the names the summary's codage gives and
    // options.encodage takes: ["UTF-8", "UTF-16LE", ...], in the core's order.
    let lesCodages = null;
    function codages() {
        if (lesCodages === null) {
            const c = instancier({});
            const texte = c.velmarin_codages();
            lesCodages = JSON.parse(decodeur.decode(
                new Uint8Array(c.memory.buffer, texte, c.velmarin_liste_longueur())));
        }
        return [...lesCodages ];
    }
    return {lireListe, binaire, codages};
}
