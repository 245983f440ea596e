// SPDX-License-Identifier: GPL-3.0-or-later
// The page's behaviour (web/tools/assemble.mjs puts the core before it in one script): the press of
// "Calculer" fills the five result fields from the core's sheet, in the order the window fills
// them.
"use strict";
(function() {
const champ = (id) => document.getElementById(id);
const edtPrenom = champ("edtPrenom");
const edtNom = champ("edtNom");
const redtDieu = champ("redtDieu");
const redtGuide = champ("redtGuide");
const redtVoix = champ("redtVoix");
const edtVelmarin = champ("edtVelmarin");
const edtEssence = champ("edtEssence");

// A pane's content: the angel's paragraphs of runs (weight and size from the fragment, face from
// the pane), or the apology as a plain line followed by a line break. Text, never markup.
function remplirVolet(volet, contenu) {
    if (contenu.genre !== "riche") {
        volet.append(contenu.texte + "\n");
        return;
    }
    for (const paragraphe of contenu.paragraphes) {
        const p = document.createElement("p");
        // An empty paragraph is an empty line of the size the fragment had there.
        p.style.fontSize = paragraphe.demiPoints / 2 + "pt";
        p.style.fontWeight = paragraphe.gras ? "bold" : "normal";
        if (paragraphe.segments.length === 0)
            p.append(document.createElement("br"));
        for (const segment of paragraphe.segments) {
            const span = document.createElement("span");
            span.style.fontWeight = segment.gras ? "bold" : "normal";
            span.style.fontSize = segment.demiPoints / 2 + "pt";
            span.textContent = segment.texte;
            p.append(span);
        }
        volet.append(p);
    }
}

const annonce = champ("annonce");
const telephone = matchMedia("(pointer: coarse)");
const mouvementReduit = matchMedia("(prefers-reduced-motion: reduce)");

// One line in the live region: screen readers say it once, politely. A reading is only spoken
// (the panes already show it); other news is shown too.
function annoncer(texte, {lueSeulement = false} = {}) {
    if (!lueSeulement) {
        annonce.textContent = texte;
        return;
    }
    const span = document.createElement("span");
    span.className = "lecteur-seul";
    span.textContent = texte;
    annonce.replaceChildren(span);
}

// What a pane says in one line: the angel's name (its first paragraph) or the apology.
const premiereLigne = (volet) =>
    volet.textContent === "" ? "" : (volet.firstElementChild || volet).textContent.trim();

// The reading in one sentence for screen readers: each field's caption and what it shows.
function phraseDeLecture() {
    const partie = (legende, valeur) =>
        `${champ(legende).textContent} : ${valeur}${/[.!?…]$/.test(valeur) ? "" : "."}`;
    return [
        partie("Label3", premiereLigne(redtDieu)), partie("Label4", premiereLigne(redtGuide)),
        partie("Label6", premiereLigne(redtVoix)), partie("Label5", edtVelmarin.value),
        partie("Label7", edtEssence.value)
    ].join(" ");
}

// A phone in landscape has the results below the fold: bring the first one into view. Measured
// just before the next frame, when the browser lays the page out anyway, so that a press never
// waits for a layout of its own.
let montrerPrevu = false;
function montrerResultats() {
    if (montrerPrevu)
        return;
    montrerPrevu = true;
    requestAnimationFrame(() => {
        montrerPrevu = false;
        const haut = champ("Label3").getBoundingClientRect().top;
        const bas = redtDieu.getBoundingClientRect().bottom;
        const hauteur = window.visualViewport ? visualViewport.height : innerHeight;
        if (haut < 0 || bas > hauteur)
            champ("Label3").scrollIntoView(
                {block : "start", behavior : mouvementReduit.matches ? "auto" : "smooth"});
    });
}

// btChercherClick: every press computes everything afresh from the names as the boxes hold them.
function btChercherClick() {
    afficherLecture(edtPrenom.value, edtNom.value);
    montrerResultats();
}

// The reading of two names into the five fields, in the order the window fills them, each pane
// cleared before it is written so that none ever keeps a previous result; then announced.
function afficherLecture(prenom, nom) {
    redtDieu.replaceChildren();
    const feuille = VelmarinCore.lecture(prenom, nom);
    remplirVolet(redtDieu, feuille.volets.dieu);
    redtGuide.replaceChildren();
    remplirVolet(redtGuide, feuille.volets.guide);
    redtVoix.replaceChildren();
    remplirVolet(redtVoix, feuille.volets.voix);
    edtVelmarin.value = String(feuille.velmarin);
    edtEssence.value = feuille.textes.essence;
    annoncer(phraseDeLecture(), {lueSeulement : true});
}

champ("btChercher").addEventListener("click", btChercherClick);

// Enter in a name box starts nothing. On a touch keyboard it moves on as its key says ("next"
// in Prénom, "done" in Nom, which puts the keyboard away so that the button shows).
for (const [boite, suite] of [[ edtPrenom, () => edtNom.focus() ],
                              [ edtNom, () => edtNom.blur() ]]) {
    boite.addEventListener("keydown", (event) => {
        if (event.key === "Enter" && !event.isComposing && telephone.matches) {
            event.preventDefault();
            suite();
        }
    });
}

// The window opens with the focus in the first name, its text selected.
edtPrenom.focus();
edtPrenom.select();

// Served over HTTPS (or from this machine), a service worker keeps the files for use offline;
// it registers once the page has loaded, so that it never delays the page's start. A new
// version takes over as soon as it is whole (sw.js), and the page then says so: it shows from
// the next visit on.
if ("serviceWorker" in navigator && window.isSecureContext && location.protocol !== "file:") {
    const avant = navigator.serviceWorker.controller;
    navigator.serviceWorker.addEventListener("controllerchange", () => {
        if (avant)
            annoncer("Nouvelle version installée");
    });
    addEventListener("load", () => navigator.serviceWorker.register("sw.js").catch(() => {}));
}

document.documentElement.dataset.pret = "oui";
performance.mark("velmarin-pret");
})();
