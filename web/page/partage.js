// SPDX-License-Identifier: GPL-3.0-or-later
// Sharing a reading (web/tools/assemble.mjs puts this after the page's behaviour, velmarin.js, in
// the same function: it uses its fields and its live region's annoncer). A link
// "index.html#prenom=…&nom=…" shows its reading when the page opens or the fragment changes, and
// "Partager" sends the reading of the last press through the system's share sheet or the
// clipboard, or shows it to be copied by hand.
const btPartager = champ("btPartager");
const partageManuel = champ("partageManuel");
const partageTexte = champ("partageTexte");

// What "Partager" sends: the names and the five fields as the last press left them, read when it
// happened, since the user may type into the boxes afterwards.
let derniere = null;

// The three panes under their headings, in the order the page shows them.
const kVolets = [ [ "Label3", "redtDieu" ], [ "Label4", "redtGuide" ], [ "Label6", "redtVoix" ] ];

// A pane's lines as the user reads them, without the empty line between an angel's name and its
// phrase.
function lignesDuVolet(volet) {
    return [...volet.childNodes ]
        .map((noeud) => noeud.textContent)
        .join("\n")
        .split("\n")
        .filter((ligne) => ligne !== "");
}

// The address after a press: a link whose names are no longer those of the reading shown would
// bring the old reading back on a reload, and clicking that same link again would change nothing
// (the address would not change). Its names go; the page never writes names into the address.
function oublierUnAutreLien(prenom, nom) {
    const noms = VelmarinCore.lireLien(location.hash);
    if (noms === null || (noms.prenom === prenom && noms.nom === nom))
        return;
    try {
        history.replaceState(history.state, "", location.href.replace(/#.*$/s, ""));
    } catch {
        // An address that cannot be rewritten (some file:// pages) keeps its link.
    }
}

// Runs after the press's own handler, which was registered first, so the fields are filled.
btChercher.addEventListener("click", () => {
    if (VelmarinCore.lecture === null)
        return;
    oublierUnAutreLien(edtPrenom.value, edtNom.value);
    // The printed names are those of the reading shown, whatever the boxes hold afterwards.
    champ("impPrenom").textContent = edtPrenom.value;
    champ("impNom").textContent = edtNom.value;
    derniere = {
        prenom : edtPrenom.value,
        nom : edtNom.value,
        volets : kVolets.map(
            ([ legende, volet ]) =>
                ({titre : champ(legende).textContent, lignes : lignesDuVolet(champ(volet))})),
        velmarin : champ("edtVelmarin").value,
        essence : champ("edtEssence").value,
    };
    btPartager.disabled = false;
    if (annonce.textContent === dernierMessage)
        annonce.textContent = "";
    partageManuel.hidden = true;
});

// The link's names in the boxes, then its reading, exactly as a press of "Calculer" gives it. The
// names are only ever values of the boxes, never markup. Anything that is not a link changes
// nothing.
function ouvrirLien() {
    const noms = VelmarinCore.lireLien(location.hash);
    if (noms === null)
        return false;
    edtPrenom.value = noms.prenom;
    edtNom.value = noms.nom;
    btChercher.click();
    return true;
}

// The live region's line about the last share. The region may carry other messages of the page:
// only this one is cleared by the next reading, which it no longer describes.
let dernierMessage = null;

function annoncerPartage(message) {
    annoncer(message);
    dernierMessage = message;
}

// The plain text of a reading, for the clipboard: the names, the three panes under their
// headings, the sum, the essence, then the link.
function texteDeLecture(lecture, adresse) {
    const lignes = [ document.title, "", "Prénom : " + lecture.prenom, "Nom : " + lecture.nom ];
    for (const volet of lecture.volets)
        lignes.push("", volet.titre, ...volet.lignes);
    lignes.push("", champ("Label5").textContent + " : " + lecture.velmarin,
                champ("Label7").textContent + " : " + lecture.essence, "", adresse);
    return lignes.join("\n") + "\n";
}

// Where neither the share sheet nor the clipboard can take the reading: the text and its link in
// a field, selected and focused, so that one copy command (or a long press on a phone) takes it,
// with the reason and what to do above it.
function montrerACopier(texte, raison) {
    champ("partageConsigne").textContent =
        raison + " Copiez la lecture et son lien dans le champ ci-dessous (Ctrl+C ou ⌘+C, ou " +
        "appui long puis « Copier » sur un téléphone), puis collez-les où vous voulez les partager.";
    partageTexte.value = texte;
    partageManuel.hidden = false;
    partageTexte.focus();
    partageTexte.select();
    partageTexte.setSelectionRange(0, texte.length);
}

// Why the clipboard took nothing, in the user's words.
function raisonDuRefus(erreur) {
    if (!window.isSecureContext)
        return "Le navigateur ne permet de copier dans le presse-papiers que depuis une page " +
               "sécurisée (une adresse en https://), et celle-ci ne l’est pas.";
    if (erreur && erreur.name === "NotAllowedError")
        return "Le navigateur a refusé l’accès au presse-papiers à cette page.";
    if (erreur === null)
        return "Ce navigateur ne donne pas accès au presse-papiers.";
    return "La copie dans le presse-papiers a échoué (" + String(erreur) + ").";
}

let enCours = false;

async function partager() {
    if (derniere === null || enCours)
        return;
    enCours = true;
    try {
        const adresse = VelmarinCore.lien(derniere.prenom, derniere.nom, location.href);
        const noms = [ derniere.prenom, derniere.nom ].join(" ").trim();
        const donnees = {
            title : document.title,
            text : noms === "" ? "Ma lecture du Velmarin des Lettres."
                               : "Ma lecture du Velmarin des Lettres pour " + noms + ".",
            url : adresse,
        };
        // The system's share sheet where there is one and it takes this address (not a file://
        // one, for instance); a share the user cancels ends there.
        if (typeof navigator.share === "function" &&
            (typeof navigator.canShare !== "function" || navigator.canShare(donnees))) {
            try {
                await navigator.share(donnees);
                return;
            } catch (erreur) {
                if (erreur && erreur.name === "AbortError")
                    return;
            }
        }
        const texte = texteDeLecture(derniere, adresse);
        // Without a secure context (a plain http:// address other than localhost) there is no
        // clipboard at all.
        if (!navigator.clipboard || typeof navigator.clipboard.writeText !== "function") {
            montrerACopier(texte, raisonDuRefus(null));
            return;
        }
        try {
            await navigator.clipboard.writeText(texte);
            partageManuel.hidden = true;
            annoncerPartage("Lecture copiée dans le presse-papiers.");
        } catch (erreur) {
            montrerACopier(texte, raisonDuRefus(erreur));
        }
    } finally {
        enCours = false;
    }
}

btPartager.addEventListener("click", partager);
addEventListener("hashchange", ouvrirLien);

// At start, after the page's own focus in the first name: that name selected again, as it is when
// the page opens without a link.
if (ouvrirLien() && document.activeElement === edtPrenom)
    edtPrenom.select();
