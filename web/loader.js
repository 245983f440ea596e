// SPDX-License-Identifier: GPL-3.0-or-later
// The loader shared by the page and the npm module: instantiates the core's WebAssembly and wraps
// its one call.
//
// assemble.mjs places this text inside velmarin.js (the page) and velmarin.mjs (the npm
// module), with the WebAssembly bytes embedded in Base64 so that it works from file:// too.

// Returns lecture(prenom, nom) over the WebAssembly module whose bytes base64 holds.
function creerLecture(base64) {
    // The engine's own decoder where there is one: a few milliseconds of the page's start less
    // than a string of one character per byte copied in a loop.
    let octets;
    if (typeof Uint8Array.fromBase64 === "function") {
        octets = Uint8Array.fromBase64(base64);
    } else {
        const binaire = atob(base64);
        octets = new Uint8Array(binaire.length);
        for (let i = 0; i < binaire.length; ++i)
            octets[i] = binaire.charCodeAt(i);
    }
    // Compiled at once: the module is small, so this costs less than a round through a promise.
    const module = new WebAssembly.Module(octets);
    // The core imports only what a stand-alone module needs from its host: a note when its memory
    // grows (nothing to do here) and the exit of an abort, which only a failed allocation reaches.
    const imports = {};
    for (const {module : origine, name} of WebAssembly.Module.imports(module)) {
        imports[origine] = imports[origine] || {};
        imports[origine][name] =
            name === "emscripten_notify_memory_growth"
                ? () => {}
                : () => { throw new RangeError("velmarin : mémoire insuffisante (" + name + ")"); };
    }
    const c = new WebAssembly.Instance(module, imports).exports;
    if (c._initialize)
        c._initialize();
    const encodeur = new TextEncoder();
    const decodeur = new TextDecoder();

    // options.detail adds the companion's --explain "detail"; options.mots (the page's) adds the
    // words of its "Détail du calcul", at most options.limite characters and letters listed per
    // name, titled with the names as given.
    return function lecture(prenom, nom, options) {
        // The browser's own composition; then UTF-8, where a lone surrogate becomes U+FFFD, which
        // has no Windows-1252 code and is dropped by the core like every such character.
        const donneA = String(prenom == null ? "" : prenom);
        const donneB = String(nom == null ? "" : nom);
        const a = donneA.normalize("NFC");
        const b = donneB.normalize("NFC");
        const tailleA = 3 * a.length;
        const tailleB = 3 * b.length;
        const p = c.malloc(tailleA + tailleB + 1);
        if (p === 0)
            throw new RangeError("velmarin : mémoire insuffisante");
        try {
            const ecritA =
                encodeur.encodeInto(a, new Uint8Array(c.memory.buffer, p, tailleA)).written;
            const ecritB =
                encodeur.encodeInto(b, new Uint8Array(c.memory.buffer, p + tailleA, tailleB))
                    .written;
            // Read after each call: a memory that grew during it has a new buffer.
            const lire = (r) => JSON.parse(
                decodeur.decode(new Uint8Array(c.memory.buffer, r, c.velmarin_longueur())));
            let detail;
            if (options != null && options.detail)
                detail = lire(c.velmarin_detail(p, ecritA, p + tailleA, ecritB));
            let mots;
            if (options != null && options.mots) {
                const limite = Math.max(0, Math.floor(Number(options.limite) || 0));
                const tailleC = 3 * donneA.length;
                const tailleD = 3 * donneB.length;
                const q = c.malloc(tailleC + tailleD + 1);
                if (q === 0)
                    throw new RangeError("velmarin : mémoire insuffisante");
                try {
                    const ecritC =
                        encodeur.encodeInto(donneA, new Uint8Array(c.memory.buffer, q, tailleC))
                            .written;
                    const ecritD = encodeur
                                       .encodeInto(donneB, new Uint8Array(c.memory.buffer,
                                                                          q + tailleC, tailleD))
                                       .written;
                    mots = lire(c.velmarin_mots(p, ecritA, p + tailleA, ecritB, q, ecritC,
                                                q + tailleC, ecritD, limite));
                } finally {
                    c.free(q);
                }
            }
            // The companion's record with its names as given (the core leaves them empty in
            // their places, first), and the detail after the texts, where the companion writes it.
            const {volets, ...feuille} = lire(c.velmarin_lecture(p, ecritA, p + tailleA, ecritB));
            feuille.prenom = donneA;
            feuille.nom = donneB;
            const lu = detail === undefined ? {...feuille, volets} : {...feuille, detail, volets};
            if (mots !== undefined)
                lu.mots = mots;
            return lu;
        } finally {
            c.free(p);
        }
    };
}
