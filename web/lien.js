// SPDX-License-Identifier: GPL-3.0-or-later
// The link to a reading, shared by the page and the npm module: the two names in the address's
// fragment, "index.html#prenom=Jean&nom=Dupont".
//
// assemble.mjs places this text inside velmarin.js (the page) and velmarin.mjs (the npm module).
// The names travel in the fragment because a browser never sends the fragment to a server: the
// page that opens the link computes the reading itself. They are written the way URLSearchParams
// writes form fields (UTF-8, percent-encoded, a space as "+"), and read back the same way.

// Names are strings, for a link as for a reading: anything else (a number, an object, null) is a
// TypeError that says which name, rather than a link to "[object Object]".
function verifierNoms(prenom, nom) {
    for (const [quoi, valeur] of [[ "le prénom", prenom ], [ "le nom", nom ]]) {
        if (typeof valeur !== "string")
            throw new TypeError(`velmarin : ${quoi} doit être une chaîne de caractères, pas ${
                valeur === null ? "null" : typeof valeur}`);
    }
}

// The address with its fragment replaced by the two names; with no address, the fragment alone.
function lien(prenom, nom, adresse) {
    verifierNoms(prenom, nom);
    const champs = new URLSearchParams();
    champs.set("prenom", prenom);
    champs.set("nom", nom);
    const base = adresse == null ? "" : String(adresse);
    const diese = base.indexOf("#");
    return (diese < 0 ? base : base.slice(0, diese)) + "#" + champs;
}

// The names of a link as {prenom, nom}, from an address or a fragment alone; null when its fragment
// names neither. A name missing from the fragment is empty; of a name given twice, the first
// counts; other keys are ignored. Never throws: URLSearchParams keeps a malformed escape as it
// stands and turns bytes that are not UTF-8 into U+FFFD, which the reading drops.
function lireLien(adresse) {
    const texte = adresse == null ? "" : String(adresse);
    const diese = texte.indexOf("#");
    if (diese < 0)
        return null;
    const champs = new URLSearchParams(texte.slice(diese + 1));
    const prenom = champs.get("prenom");
    const nom = champs.get("nom");
    if (prenom === null && nom === null)
        return null;
    return {prenom : prenom === null ? "" : prenom, nom : nom === null ? "" : nom};
}
