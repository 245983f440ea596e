// SPDX-License-Identifier: GPL-3.0-or-later
// The loader of the list's module, shared by the page's worker and the npm module: instantiates
// the core's batch in WebAssembly (web/Liste.cpp) and runs it over a source of bytes.
//
// assemble.mjs places this text in velmarin-liste.js (the page's worker) and velmarin.mjs (the
// npm module), with the module's bytes in Base64.

// The formats, encodings and headers by the names the companion's options give them.
const kFormats = {csv : 0, json : 1, tsv : 2};
const kEncodages = {
    "utf-8" : 1,
    "utf8" : 1,
    "utf-16le" : 2,
    "utf-16be" : 3,
    "windows-1252" : 4,
    "cp1252" : 4,
    "iso-8859-15" : 5,
    "latin-9" : 5
};
const kSeparateurs = {"\t" : 9, "tab" : 9, ";" : 59, "semicolon" : 59, "," : 44, "comma" : 44};

// Room kept for the module's stack while a read waits for its bytes (Asyncify): the batch's few
// frames take a few kilobytes.
const kPileEnAttente = 65536;

// A source of bytes read in pieces of any size: lire(place) gives at most place bytes (a
// Uint8Array, empty at the end), at once or in a promise.
function sourceDe(donnees) {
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
    // A Blob (a File), a ReadableStream, or anything async-iterable (a Node stream).
    const flux = typeof donnees.stream === "function" ? donnees.stream() : donnees;
    const iterateur = typeof flux.getReader === "function"
                          ? {next : (() => { const r = flux.getReader(); return () => r.read(); })()}
                          : flux[Symbol.asyncIterator]();
    let reste = new Uint8Array(0);
    let fini = false;
    return {
        taille : typeof donnees.size === "number" ? donnees.size : 0,
        lire(place) {
            if (reste.length > 0 || fini) {
                const piece = reste.subarray(0, place);
                reste = reste.subarray(piece.length);
                return piece;
            }
            return (async () => {
                for (;;) {
                    const {value, done} = await iterateur.next();
                    if (done) {
                        fini = true;
                        return new Uint8Array(0);
                    }
                    const octets = typeof value === "string" ? new TextEncoder().encode(value)
                                                             : new Uint8Array(value.buffer,
                                                                              value.byteOffset,
                                                                              value.byteLength);
                    if (octets.length === 0)
                        continue;
                    const piece = octets.subarray(0, place);
                    reste = octets.subarray(piece.length);
                    return piece;
                }
            })();
        }
    };
}

// Returns lireListe(donnees, options) over the WebAssembly module whose bytes are given.
function creerListe(octetsDuModule) {
    const module = new WebAssembly.Module(octetsDuModule);
    const decodeur = new TextDecoder();
    const encodeur = new TextEncoder();
    // One batch at a time per instance: the state of the run that is going on.
    let c = null;
    let run = null;

    const imports = {
        env : {
            velmarin_lire(at, place) {
                if (c.asyncify_get_state() === 2) { // back from the wait: the bytes are there
                    c.asyncify_stop_rewind();
                    return run.attendu === null ? -1 : run.copier(at, run.attendu);
                }
                if (run.arret) // stopped: the input ends here
                    return 0;
                let piece;
                try {
                    piece = run.source.lire(place);
                } catch (erreur) {
                    run.erreurDeLecture = erreur;
                    return -1;
                }
                if (!(piece instanceof Promise))
                    return run.copier(at, piece);
                // Unwinds the module's stack into its saved room; lireListe awaits the bytes and
                // calls the module again, which comes back here.
                run.attente = piece;
                const pile = new Int32Array(c.memory.buffer, run.pile, 2);
                pile[0] = run.pile + 8;
                pile[1] = run.pile + kPileEnAttente;
                c.asyncify_start_unwind(run.pile);
                return 0;
            },
            velmarin_ecrire(at, taille, flux) {
                const octets = new Uint8Array(c.memory.buffer, at, taille).slice();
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
                return encodeur.encodeInto(nom, new Uint8Array(c.memory.buffer, sortie, 3 * taille))
                    .written;
            },
            velmarin_progres(lignes) { run.progres(lignes); }
        }
    };
    // The rest of what a stand-alone module imports: a note when its memory grows (nothing to
    // do) and the exit of an abort, which only a failed allocation reaches.
    for (const {module : origine, name} of WebAssembly.Module.imports(module)) {
        imports[origine] = imports[origine] || {};
        if (!imports[origine][name])
            imports[origine][name] =
                name === "emscripten_notify_memory_growth"
                    ? () => {}
                    : () => { throw new RangeError("velmarin : mémoire insuffisante (" + name + ")"); };
    }
    c = new WebAssembly.Instance(module, imports).exports;
    if (c._initialize)
        c._initialize();

    // Writes a copy of bytes into the module's memory, and returns its address (to free).
    function dansLeModule(octets) {
        const p = c.malloc(Math.max(1, octets.length));
        if (p === 0)
            throw new RangeError("velmarin : mémoire insuffisante");
        new Uint8Array(c.memory.buffer, p, octets.length).set(octets);
        return p;
    }

    // Whether the first bytes of a file show a binary file rather than a list.
    function binaire(premiers) {
        const p = dansLeModule(premiers);
        try {
            return c.velmarin_binaire(p, premiers.length) === 1;
        } finally {
            c.free(p);
        }
    }

    // Reads the whole list and hands its output on as it is written: options.sortie(octets) for
    // each block of the output, options.erreurs(texte) for the messages (those of the companion's
    // standard error), options.progres(lignes, octetsLus, taille) before each read. options.nom
    // names the source in the messages; options.format ("csv", "json" or "tsv"),
    // options.encodage, options.separateur and options.entete (true, false) are the companion's
    // --format, --encoding, --separator and --header / --no-header. options.signal (an
    // AbortSignal) stops the list between two rows, as Ctrl-C stops the companion. Returns the
    // summary.
    async function lireListe(donnees, options = {}) {
        if (run !== null)
            throw new Error("velmarin : une liste est déjà en cours de lecture");
        const format = kFormats[String(options.format ?? "csv").toLowerCase()];
        if (format === undefined)
            throw new RangeError(`velmarin : format inconnu « ${options.format} »`);
        const encodage = options.encodage == null
                             ? 0
                             : kEncodages[String(options.encodage).toLowerCase()];
        if (encodage === undefined)
            throw new RangeError(`velmarin : codage inconnu « ${options.encodage} »`);
        const separateur = options.separateur == null ? 0 : kSeparateurs[options.separateur];
        if (separateur === undefined)
            throw new RangeError(`velmarin : séparateur inconnu « ${options.separateur} »`);
        const entete = options.entete == null ? 0 : options.entete ? 1 : 2;
        const source = sourceDe(donnees);
        let octetsLus = 0;
        run = {
            source,
            arret : false,
            attente : null,
            attendu : null,
            erreurDeLecture : null,
            erreurDEcriture : null,
            pile : c.malloc(kPileEnAttente),
            sortie : options.sortie || (() => {}),
            erreurs : options.erreurs || (() => {}),
            progres : (lignes) => {
                if (options.progres)
                    options.progres(lignes, octetsLus, source.taille);
            },
            copier(at, piece) {
                new Uint8Array(c.memory.buffer, at, piece.length).set(piece);
                octetsLus += piece.length;
                return piece.length;
            }
        };
        const arreter = () => { run.arret = true; };
        if (options.signal) {
            if (options.signal.aborted)
                arreter();
            options.signal.addEventListener("abort", arreter);
        }
        const nom = encodeur.encode(String(options.nom ?? "-"));
        const pNom = dansLeModule(nom);
        try {
            let resume = c.velmarin_liste(pNom, nom.length, format, encodage, separateur, entete);
            // Each time a read waits for its bytes, the module's stack is unwound: wait, then
            // call again, and the module takes up where it stopped.
            while (c.asyncify_get_state() === 1) {
                c.asyncify_stop_unwind();
                try {
                    run.attendu = await run.attente;
                } catch (erreur) {
                    run.erreurDeLecture = erreur;
                    run.attendu = null;
                }
                c.asyncify_start_rewind(run.pile);
                resume = c.velmarin_liste(pNom, nom.length, format, encodage, separateur, entete);
            }
            const sommaire =
                JSON.parse(decodeur.decode(new Uint8Array(c.memory.buffer, resume,
                                                          c.velmarin_liste_longueur())));
            // Stopped, the batch saw its input end early: what it wrote is there, but the list
            // was not read whole, which the caller hears as fetch says it.
            if (run.arret)
                throw new DOMException("velmarin : lecture de la liste interrompue", "AbortError");
            if (run.erreurDeLecture !== null)
                throw run.erreurDeLecture;
            if (run.erreurDEcriture !== null)
                throw run.erreurDEcriture;
            return sommaire;
        } finally {
            if (options.signal)
                options.signal.removeEventListener("abort", arreter);
            c.free(pNom);
            c.free(run.pile);
            run = null;
        }
    }
    return {lireListe, binaire};
}
