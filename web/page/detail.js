// SPDX-License-Identifier: GPL-3.0-or-later
// "Détail du calcul": how the reading shown (etat.js) comes about, in the words of velmarin-cli
// --explain, from the core's own steps (the binding's velmarin_detail). Built only when it is
// opened, and again at each reading shown while it is open; a reading shown while it is closed only
// forgets the old detail.
import {suivre} from "./etat.js";
import {champ, nombre} from "./velmarin.js";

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
const pluriel = (n, mot) => `${nombre(n)} ${mot}${n > 1 ? "s" : ""}`;

// The characters that would hide or act rather than show (controls, format characters, line
// separators), written as their code points, as the companion writes them.
const kCache = /[\p{Cc}\p{Cf}\u2028\u2029]/gu;
const codePoint = (c) => "U+" + c.codePointAt(0).toString(16).toUpperCase().padStart(4, "0");
const nomMontre = (texte) => texte.replace(kCache, (c) => `<${codePoint(c)}>`);

// The first characters of a name (whole characters, never half a surrogate pair), and whether
// there are more.
function debut(texte, combien) {
    let fin = 0;
    for (let n = 0; n < combien && fin < texte.length; ++n)
        fin += texte.codePointAt(fin) > 0xFFFF ? 2 : 1;
    return {texte : texte.slice(0, fin), coupe : fin < texte.length};
}

// "« é » U+00E9": the character where it can be seen, its code point where it is not plain ASCII
// or cannot be seen.
function etiquette(caractere) {
    // Letters, marks, digits, punctuation and symbols show; spaces, controls, format characters
    // and private or unassigned code points do not.
    const visible = /^[\p{L}\p{M}\p{N}\p{P}\p{S}]$/u.test(caractere.caractere);
    const parties = [];
    if (visible)
        parties.push(`« ${caractere.caractere} »`);
    if (!visible || caractere.caractere.codePointAt(0) >= 0x80)
        parties.push(caractere.unicode);
    return parties.join(" ");
}

function devenu(caractere) {
    if (caractere.statut === "replié")
        return `replié en ${caractere.lettre}`;
    if (caractere.statut === "compté")
        return "compté";
    return `ignoré (${caractere.raison})`;
}

// "voyelles : ea, valeur 5 + 1 = 6", with the count of the letters not listed.
function ligneLettres(quoi, lettres, termes, total, valeur, aucun) {
    const coupe = total > lettres.length;
    let texte = lettres === "" ? aucun : lettres;
    if (coupe)
        texte += `… (${pluriel(total, "caractère")} en tout)`;
    const somme = total > 1 ? `${termes.join(" + ")}${coupe ? " + …" : ""} = ` : "";
    return `${quoi} : ${texte}, valeur ${somme}${valeur}`;
}

function blocNom(titre, donne, d, id) {
    const section = element("section");
    section.setAttribute("aria-labelledby", id);
    const {texte, coupe} = debut(donne, kLimite);
    const h = element("h2", `${titre} « ${nomMontre(texte)}${coupe ? "…" : ""} »`);
    h.id = id;
    section.append(h);

    const table = element("table");
    table.append(element("caption", `Les caractères du ${titre.toLowerCase()}`, "lecteur-seul"));
    const tete = element("tr");
    for (const colonne of ["Caractère", "Devenu", "Lettre", "Valeur"]) {
        const th = element("th", colonne);
        th.scope = "col";
        tete.append(th);
    }
    table.append(element("thead"));
    table.tHead.append(tete);
    const tbody = element("tbody");
    for (const c of d.caracteres) {
        const ligne = element("tr");
        const th = element("th", etiquette(c));
        th.scope = "row";
        ligne.append(th, element("td", devenu(c)), element("td", c.lettre ?? "—"),
                     element("td", c.valeur === undefined ? "—" : String(c.valeur)));
        tbody.append(ligne);
    }
    table.append(tbody);
    if (d.caracteres.length > 0)
        section.append(table);
    else
        section.append(element("p", "aucun caractère"));
    const reste = d.nombreCaracteres - d.caracteres.length;
    if (reste > 0)
        section.append(element("p",
                               `… et ${pluriel(reste, "caractère")} de plus, lus et comptés ` +
                                   `comme les précédents mais non listés ici (${
                                       pluriel(d.nombreCaracteres, "caractère")} en tout).`,
                               "reste"));

    const lignes = element("ul", undefined, "lignes");
    lignes.append(
        element("li", ligneLettres("forme normalisée", d.normalise, d.termes, d.nombreLettres,
                                   d.valeur, "(vide)")),
        element("li", ligneLettres("voyelles", d.voyelles, d.termesVoyelles, d.nombreVoyelles,
                                   d.valeurVoyelles, "aucune")),
        element("li", ligneLettres("consonnes et chiffres", d.consonnes, d.termesConsonnes,
                                   d.nombreConsonnes, d.valeurConsonnes, "aucun")));
    section.append(lignes);
    return section;
}

// "réduction : 152 − 2 × 72 = 8", or the value itself when there is nothing to take off.
const reduction = (avant, apres) =>
    avant > 72 ? `réduction : ${avant} − ${(avant - apres) / 72} × 72 = ${apres}`
               : `réduction : ${apres} (72 au plus, inchangé)`;

function bloc(titre, id, lignes) {
    const section = element("section", undefined, "nombre");
    section.setAttribute("aria-labelledby", id);
    const h = element("h2", titre);
    h.id = id;
    const liste = element("ul", undefined, "lignes");
    for (const ligne of lignes)
        liste.append(element("li", ligne));
    section.append(h, liste);
    return section;
}

// The angel's name (the first line of its text) or the apology.
const premiereLigne = (texte) => texte.split("\n")[0];

function blocPaire(titre, id, p, texte) {
    const racine = p.exacte
                       ? `= ${p.arrondi}`
                       : `≈ ${p.hypotenuse.toFixed(3).replace(".", ",")}, arrondi à ${p.arrondi}`;
    return bloc(titre, id, [
        `x = ${p.x}, y = ${p.y}`, `√(${p.x}² + ${p.y}²) ${racine}`,
        `${p.x} + ${p.y} − ${p.arrondi} = ${p.difference}`, reduction(p.difference, p.reduit),
        `résultat : ${p.reduit}, ${premiereLigne(texte)}`
    ]);
}

function construire() {
    construit = true;
    corps.removeAttribute("aria-busy");
    const f = VelmarinCore.lecture(noms.prenom, noms.nom, {detail : true, limite : kLimite});
    const d = f.detail;
    const e = d.essence;
    corps.replaceChildren(
        blocNom("Prénom", noms.prenom, d.prenom, "detailPrenom"),
        blocNom("Nom", noms.nom, d.nom, "detailNom"),
        blocPaire("Dieu Intérieur, des noms entiers", "detailDieu", d.dieu, f.textes.dieu),
        blocPaire("Guide Intérieur, des voyelles", "detailGuide", d.guide, f.textes.guide),
        blocPaire("Voix Intérieure, des consonnes et chiffres", "detailVoix", d.voix,
                  f.textes.voix),
        bloc("Essence du Velmarin", "detailEssence", [
            `${e.valeurPrenom} + ${e.valeurNom} − ${e.dieu} − ${e.guide} − ${e.voix} = ${e.somme}`,
            reduction(e.somme, e.reduit), `résultat : ${e.reduit}, ${f.textes.essence}`
        ]));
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
