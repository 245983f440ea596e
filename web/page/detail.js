// SPDX-License-Identifier: GPL-3.0-or-later
// "Détail du calcul": how the reading shown (etat.js) comes about, laid out from the core's
// explanation, its words included (the binding's velmarin_mots, which says what velmarin-cli
// --explain says). Built only when it is opened, and again at each reading shown while it is open;
// a reading shown while it is closed only forgets the old detail.
import {suivre} from "./etat.js";
import {champ} from "./velmarin.js";

const detail = champ("detail");
const corps = champ("detailCorps");

// How many characters, and letters of each kind, a name lists at most: a name of millions of
// characters gives a few hundred rows, and the counts say how many more there are.
const kLimite = 200;

// The names of the reading shown.
let noms = null;
let construit = false;

const element = (nom, texte, classe) => {
    const e = document.createElement(nom);
    if (texte !== undefined)
        e.textContent = texte;
    if (classe)
        e.className = classe;
    return e;
};
// "« é » U+00E9": the character where it can be seen, its code point where it is not plain ASCII
// or cannot be seen. Whether it can be seen is the browser's Unicode tables' to say, as it is Qt's
// in the companion: letters, marks, digits, punctuation and symbols show; spaces, controls,
// format characters and private or unassigned code points do not.
function etiquette(caractere) {
    const visible = /^[\p{L}\p{M}\p{N}\p{P}\p{S}]$/u.test(caractere.caractere);
    const parties = [];
    if (visible)
        parties.push(`« ${caractere.caractere} »`);
    if (!visible || caractere.caractere.codePointAt(0) >= 0x80)
        parties.push(caractere.unicode);
    return parties.join(" ");
}

// A list of the core's lines.
function lignes(textes) {
    const liste = element("ul", undefined, "lignes");
    for (const texte of textes)
        liste.append(element("li", texte));
    return liste;
}

// A name: its title, a table of its characters (a dash where one counts as no letter), then its
// letter lines.
function blocNom(nom, id, legende) {
    const section = element("section");
    section.setAttribute("aria-labelledby", id);
    const h = element("h2", nom.titre);
    h.id = id;
    section.append(h);
    if (nom.caracteres.length > 0) {
        const table = element("table");
        table.append(element("caption", legende, "lecteur-seul"));
        const tete = element("tr");
        for (const colonne of ["Caractère", "Devenu", "Lettre", "Valeur"]) {
            const th = element("th", colonne);
            th.scope = "col";
            tete.append(th);
        }
        table.append(element("thead"));
        table.tHead.append(tete);
        const tbody = element("tbody");
        for (const c of nom.caracteres) {
            const ligne = element("tr");
            const th = element("th", etiquette(c));
            th.scope = "row";
            ligne.append(th, element("td", c.devenu), element("td", c.lettre ?? "—"),
                         element("td", c.valeur === undefined ? "—" : String(c.valeur)));
            tbody.append(ligne);
        }
        table.append(tbody);
        section.append(table);
    }
    if (nom.aucun !== undefined)
        section.append(element("p", nom.aucun));
    if (nom.reste !== undefined)
        section.append(element("p", nom.reste, "reste"));
    section.append(lignes(nom.lignes));
    return section;
}

// A number: its title and its lines.
function blocNombre(nombre, id) {
    const section = element("section", undefined, "nombre");
    section.setAttribute("aria-labelledby", id);
    const h = element("h2", nombre.titre);
    h.id = id;
    section.append(h, lignes(nombre.lignes));
    return section;
}

function construire() {
    construit = true;
    corps.removeAttribute("aria-busy");
    const m = VelmarinCore.lecture(noms.prenom, noms.nom, {mots : true, limite : kLimite}).mots;
    const ids = [ "detailDieu", "detailGuide", "detailVoix", "detailEssence" ];
    corps.replaceChildren(blocNom(m.prenom, "detailPrenom", "Les caractères du prénom"),
                          blocNom(m.nom, "detailNom", "Les caractères du nom"),
                          ...m.nombres.map((nombre, i) => blocNombre(nombre, ids[i])));
}

detail.addEventListener("toggle", () => {
    if (detail.open && !construit && noms !== null)
        construire();
});

// The detail follows the reading shown, a press's or a link's. An open one is built again after
// the reading's fields are painted, so that the press never waits for it.
suivre((lecture) => {
    noms = {prenom : lecture.prenom, nom : lecture.nom};
    detail.hidden = false;
    construit = false;
    if (!detail.open) {
        corps.replaceChildren();
        return;
    }
    // The old detail stays until the new one replaces it; assistive technologies wait for it.
    corps.setAttribute("aria-busy", "true");
    const attendu = noms;
    setTimeout(() => {
        if (noms === attendu && detail.open && !construit)
            construire();
    });
});
