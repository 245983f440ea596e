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

// btChercherClick: every press computes everything afresh from the names as the boxes hold
// them, clearing each pane before it is written, so no pane ever keeps a previous result.
function btChercherClick() {
    redtDieu.replaceChildren();
    const feuille = VelmarinCore.lecture(edtPrenom.value, edtNom.value);
    remplirVolet(redtDieu, feuille.volets.dieu);
    redtGuide.replaceChildren();
    remplirVolet(redtGuide, feuille.volets.guide);
    redtVoix.replaceChildren();
    remplirVolet(redtVoix, feuille.volets.voix);
    edtVelmarin.value = String(feuille.velmarin);
    edtEssence.value = feuille.textes.essence;
}

champ("btChercher").addEventListener("click", btChercherClick);

// The window opens with the focus in the first name, its text selected.
edtPrenom.focus();
edtPrenom.select();

// Served over HTTPS (or from this machine), a service worker keeps the files for use offline;
// it registers once the page has loaded, so that it never delays the page's start.
if ("serviceWorker" in navigator && window.isSecureContext && location.protocol !== "file:") {
    addEventListener("load", () => navigator.serviceWorker.register("sw.js").catch(() => {}));
}

document.documentElement.dataset.pret = "oui";
performance.mark("velmarin-pret");
})();
