// SPDX-License-Identifier: GPL-3.0-or-later
// The page's behaviour: the press of "Calculer" shows the core's reading of the names (etat.js),
// which fills the five result fields, in the order the window fills them, and the live region.
// The core is VelmarinCore, the script web/tools/assemble.mjs puts before the page's modules.
import {montrer, suivre} from "./etat.js";

export const champ = (id) => document.getElementById(id);
export const edtPrenom = champ("edtPrenom");
export const edtNom = champ("edtNom");
const btChercher = champ("btChercher");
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
        const p = document.createElement("div");
        // An empty paragraph is an empty line of the size the fragment had there (velmarin.css
        // gives it its height, without a character). Sizes in rem, as every text of the page, so
        // that they follow the reader's font size: 12 points (24 half-points) are the default 16
        // pixels.
        p.style.fontSize = paragraphe.demiPoints / 24 + "rem";
        p.style.fontWeight = paragraphe.gras ? "bold" : "normal";
        for (const segment of paragraphe.segments) {
            const span = document.createElement("span");
            span.style.fontWeight = segment.gras ? "bold" : "normal";
            span.style.fontSize = segment.demiPoints / 24 + "rem";
            span.textContent = segment.texte;
            p.append(span);
        }
        volet.append(p);
    }
}

// "9 999 800", the groups of digits apart by a no-break space, as French writes large counts.
export const nombre = (n) => String(n).replace(/\B(?=(\d{3})+$)/g, "\u00A0");

const annonce = champ("annonce");
const telephone = matchMedia("(pointer: coarse)");
const mouvementReduit = matchMedia("(prefers-reduced-motion: reduce)");

// One line in the live region: screen readers say it once, politely. A reading is only spoken
// (the panes already show it); other news is shown too.
export function annoncer(texte, {lueSeulement = false} = {}) {
    if (!lueSeulement) {
        annonce.textContent = texte;
        return;
    }
    const span = document.createElement("span");
    span.className = "lecteur-seul";
    span.textContent = texte;
    annonce.replaceChildren(span);
}

// A pane's paragraphs as text: the angel's, or the apology as its one paragraph.
export const paragraphesDuVolet = (contenu) =>
    contenu.genre !== "riche"
        ? [ contenu.texte ]
        : contenu.paragraphes.map((p) => p.segments.map((segment) => segment.texte).join(""));

// What a pane says in one line: the angel's name (its first paragraph) or the apology.
const premiereLigneDuVolet = (contenu) => (paragraphesDuVolet(contenu)[0] ?? "").trim();

// The reading in one sentence for screen readers: each field's caption and what it shows.
function phraseDeLecture(feuille) {
    const partie = (legende, valeur) =>
        `${champ(legende).textContent} : ${valeur}${/[.!?…]$/.test(valeur) ? "" : "."}`;
    return [
        partie("Label3", premiereLigneDuVolet(feuille.volets.dieu)),
        partie("Label4", premiereLigneDuVolet(feuille.volets.guide)),
        partie("Label6", premiereLigneDuVolet(feuille.volets.voix)),
        partie("Label5", String(feuille.velmarin)), partie("Label7", feuille.textes.essence)
    ].join(" ");
}

// The essence whole, over its box, where the box is too narrow for a long phrase (velmarin.css):
// a copy in the window area's own shadow tree, so that the area's children stay the window's 15
// controls. Kept equal to the box's value, which the user may also type into.
const fenetre = champ("Form1");
const essenceEntiere = document.createElement("div");
essenceEntiere.setAttribute("part", "entier");
essenceEntiere.setAttribute("aria-hidden", "true");
// The essence on one line as the box would draw it, unseen: its width says whether it fits.
const sonde = document.createElement("span");
sonde.setAttribute("part", "sonde");
sonde.setAttribute("aria-hidden", "true");
fenetre.attachShadow({mode : "open"}).append(document.createElement("slot"), essenceEntiere, sonde);
const recopierEssence = () => { essenceEntiere.textContent = edtEssence.value; };
edtEssence.addEventListener("input", recopierEssence);
// While the box is edited, its own line shows (with the caret), and the copy gives way.
edtEssence.addEventListener("focus", () => essenceEntiere.part.add("edition"));
edtEssence.addEventListener("blur", () => essenceEntiere.part.remove("edition"));

// The copy shows wherever the text is larger than the window's 11 pixels: the phone layout, a
// larger default font size, a zoom of the text alone. At the window's own size every phrase fits.
// A minimum font size enlarges the text as it is drawn while the computed size stays 11 pixels
// (Firefox): there, the phrase drawn on one line is measured against the box, just before the
// next frame, when the browser lays the page out anyway.
let mesurePrevue = false;
function replier() {
    if (parseFloat(getComputedStyle(edtEssence).fontSize) > 11) {
        fenetre.classList.add("replie");
        return;
    }
    if (edtEssence.value === "") {
        fenetre.classList.remove("replie");
        return;
    }
    if (mesurePrevue)
        return;
    mesurePrevue = true;
    requestAnimationFrame(() => {
        mesurePrevue = false;
        sonde.textContent = edtEssence.value;
        const style = getComputedStyle(edtEssence);
        const place =
            edtEssence.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
        fenetre.classList.toggle("replie", sonde.getBoundingClientRect().width > place);
    });
}
addEventListener("resize", replier);
edtEssence.addEventListener("input", replier);

// Results below the fold (a phone held sideways, a page zoomed to 400 %) come up after a press:
// the first one to the top of the screen, unless that would push the focused button off it, in
// which case the button goes to the top. Measured just before the next frame, when the browser
// lays the page out anyway, so that a press never waits for a layout of its own.
let montrerPrevu = false;
function montrerResultats() {
    if (montrerPrevu)
        return;
    montrerPrevu = true;
    requestAnimationFrame(() => {
        montrerPrevu = false;
        const haut = champ("Label3").getBoundingClientRect().top;
        const bas = edtEssence.getBoundingClientRect().bottom;
        const hauteur = window.visualViewport ? visualViewport.height : innerHeight;
        if (haut >= 0 && bas <= hauteur)
            return;
        const marge = 8;
        let decalage = haut - marge;
        if (document.activeElement === btChercher)
            decalage = Math.min(decalage, btChercher.getBoundingClientRect().top - marge);
        if (decalage !== 0)
            scrollBy({top : decalage, behavior : mouvementReduit.matches ? "auto" : "smooth"});
    });
}

// Where the core cannot run (a browser without WebAssembly, as some hardened modes are), the page
// says so instead of a reading; the boxes still take a link's names.
export const sansWasm = champ("sansWasm");
export function direSansWasm() {
    const absent = typeof WebAssembly !== "object";
    sansWasm.textContent =
        (absent ? "La lecture a besoin de WebAssembly, que ce navigateur ne permet pas ici "
                : "La lecture a besoin de WebAssembly, que ce navigateur n’a pas pu lancer (" +
                      String(VelmarinCore.panne) + ") ") +
        "(un mode de sécurité renforcée, un réglage ou une extension le désactive souvent). " +
        "Autorisez WebAssembly pour cette page ou ouvrez-la dans un autre navigateur, puis " +
        "rechargez-la.";
    sansWasm.hidden = false;
}

// Every press computes everything afresh from the names as the boxes hold them, and shows that
// reading. A link opens the same way (partage.js).
export function calculer() {
    if (VelmarinCore.lecture === null) {
        // Said again at each press, for screen readers that heard it when the page opened.
        sansWasm.textContent = "";
        requestAnimationFrame(direSansWasm);
        return;
    }
    montrer(VelmarinCore.lecture(edtPrenom.value, edtNom.value));
    montrerResultats();
}

// The reading shown into the five fields, in the order the window fills them, each pane cleared
// before it is written so that none ever keeps a previous result; then announced.
suivre((feuille) => {
    redtDieu.replaceChildren();
    remplirVolet(redtDieu, feuille.volets.dieu);
    redtGuide.replaceChildren();
    remplirVolet(redtGuide, feuille.volets.guide);
    redtVoix.replaceChildren();
    remplirVolet(redtVoix, feuille.volets.voix);
    edtVelmarin.value = String(feuille.velmarin);
    edtEssence.value = feuille.textes.essence;
    recopierEssence();
    replier();
    annoncer(phraseDeLecture(feuille), {lueSeulement : true});
});

btChercher.addEventListener("click", calculer);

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
// The essence's box is measured just before the first frame, when the browser lays the page out
// anyway, so that the page's start never waits for a layout of its own.
requestAnimationFrame(replier);
if (VelmarinCore.lecture === null)
    direSansWasm();

// Served over HTTPS (or from this machine), a service worker keeps the files for use offline;
// it registers once the page has loaded, so that it never delays the page's start. A new
// version takes over as soon as it is whole (sw.js), and the page then says so: what is on screen
// is still the old one, which a reload replaces ("Recharger", partage.js, keeps the names typed).
//
// The browser looks for a new version by asking the host for the worker's script again, with the
// date of the copy it has: a host that dates files by their modification answers "not modified"
// to a build put back from a backup (older dates) or copied with its old dates, and the new
// version would never arrive. So the page reads sw.js itself, past every cache, and registers it
// under an address named after its contents: a different script is a different address, which
// the browser must fetch afresh. Offline, the read fails and the installed version stays.
if ("serviceWorker" in navigator && window.isSecureContext && location.protocol !== "file:") {
    const avant = navigator.serviceWorker.controller;
    navigator.serviceWorker.addEventListener("controllerchange", () => {
        if (!avant)
            return;
        champ("miseAJour").hidden = false;
        annoncer(champ("miseAJourTexte").textContent, {lueSeulement : true});
    });
    addEventListener("load", async () => {
        try {
            const reponse = await fetch("sw.js", {cache : "no-store"});
            if (!reponse.ok)
                return;
            const empreinte =
                new Uint8Array(await crypto.subtle.digest("SHA-256", await reponse.arrayBuffer()));
            const version = [...empreinte.slice(0, 6) ]
                                .map((octet) => octet.toString(16).padStart(2, "0"))
                                .join("");
            await navigator.serviceWorker.register("sw.js?v=" + version);
        } catch {
            // No network, or no service worker allowed (a private window): the page works without.
        }
    });
}
