// SPDX-License-Identifier: GPL-3.0-or-later
// Sharing a reading: a link "index.html#prenom=…&nom=…" shows its reading when the page opens or
// the fragment changes, and "Partager" sends the reading shown (etat.js) through the system's
// share sheet or the clipboard, or shows it to be copied by hand. The printout's names are those
// of the reading shown too.
import {lectureMontree, suivre} from "./etat.js";
import {
    annoncer,
    calculer,
    champ,
    edtNom,
    edtPrenom,
    nombre,
    paragraphesDuVolet
} from "./velmarin.js";

const btPartager = champ("btPartager");
const partageManuel = champ("partageManuel");
const partageTexte = champ("partageTexte");

// The three panes under their headings, in the order the page shows them.
const kVolets = [ [ "Label3", "dieu" ], [ "Label4", "guide" ], [ "Label6", "voix" ] ];

// A pane's lines as the user reads them, without the empty line between an angel's name and its
// phrase.
const lignesDuVolet = (contenu) =>
    paragraphesDuVolet(contenu).join("\n").split("\n").filter((ligne) => ligne !== "");

// The address after a press: a link whose names are no longer those of the reading shown would
// bring the old reading back on a reload, and clicking that same link again would change nothing
// (the address would not change). Its names go; the page never writes names into the address.
function oublierUnAutreLien(prenom, nom) {
    const noms = lienTropLong() ? {} : VelmarinCore.lireLien(location.hash);
    if (noms === null || (noms.prenom === prenom && noms.nom === nom))
        return;
    try {
        history.replaceState(history.state, "", location.href.replace(/#.*$/s, ""));
    } catch {
        // An address that cannot be rewritten (some file:// pages) keeps its link.
    }
}

// The page's title, and after a press the names of the reading shown before it, as a tab, a
// bookmark or the browser's history shows it.
const kTitre = document.title;
function titreDeLecture(prenom, nom) {
    const noms = [ prenom, nom ].join(" ").replace(/\s+/g, " ").trim();
    return noms === "" ? kTitre : `${noms} — ${kTitre}`;
}

// Each reading shown: its names in the address, the title and the printout, whatever the boxes
// hold afterwards, and a new share to offer. The live region's line about the last share goes
// with the reading it described: the reading's own announcement takes its place.
suivre((lecture) => {
    oublierUnAutreLien(lecture.prenom, lecture.nom);
    champ("impPrenom").textContent = lecture.prenom;
    champ("impNom").textContent = lecture.nom;
    document.title = titreDeLecture(lecture.prenom, lecture.nom);
    btPartager.disabled = false;
    partageManuel.hidden = true;
});

// The longest fragment a link may have, in characters after "#": 64 Ki, room for two names of
// 5,000 characters in any script, percent-encoded (32,000 in plain Latin letters), far beyond
// any real name. A longer one is not read at all, the same way in every engine: reading it cost
// tens of seconds in some, and a box keeps only 524,288 characters in others, which would have
// given another reading than the link's.
const kLienLePlusLong = 65536;
const lienTropLong = () => location.hash.length - 1 > kLienLePlusLong;

// The link's names in the boxes, then its reading, exactly as a press of "Calculer" gives it. The
// names are only ever values of the boxes, never markup. Anything that is not a link changes
// nothing.
function ouvrirLien() {
    if (lienTropLong()) {
        annoncer(
            `Ce lien n’a pas été ouvert : il compte ${nombre(location.hash.length - 1)} ` +
            `caractères après «\u00A0#\u00A0», plus que les ${nombre(kLienLePlusLong)} ` +
            "qu’un lien de lecture peut avoir. Il a sans doute été abîmé en route : demandez-le " +
            "de nouveau, ou saisissez les noms.");
        return false;
    }
    const noms = VelmarinCore.lireLien(location.hash);
    if (noms === null)
        return false;
    edtPrenom.value = noms.prenom;
    edtNom.value = noms.nom;
    calculer();
    return true;
}

// The plain text of a reading, for the clipboard and the share sheet: the names, the three panes
// under their headings, the sum, the essence, then the link (the share sheet carries the link
// apart: none).
function texteDeLecture(lecture, adresse) {
    const lignes = [ kTitre, "", "Prénom : " + lecture.prenom, "Nom : " + lecture.nom ];
    for (const [legende, volet] of kVolets)
        lignes.push("", champ(legende).textContent, ...lignesDuVolet(lecture.volets[volet]));
    lignes.push("", champ("Label5").textContent + " : " + lecture.velmarin,
                champ("Label7").textContent + " : " + lecture.textes.essence);
    if (adresse)
        lignes.push("", adresse);
    return lignes.join("\n") + "\n";
}

// Where neither the share sheet nor the clipboard can take the reading: the text and its link in
// a field, selected and focused, so that one copy command (or a long press on a phone) takes it,
// with the reason and what to do above it.
function montrerACopier(texte, raison) {
    champ("partageConsigne").textContent =
        raison + " Copiez la lecture et son lien dans le champ ci-dessous (Ctrl+C ou ⌘+C, ou " +
        "appui long puis «\u00A0Copier\u00A0» sur un téléphone), puis collez-les où vous voulez " +
        "les partager.";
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
    const lecture = lectureMontree();
    if (lecture === null || enCours)
        return;
    enCours = true;
    try {
        const adresse = VelmarinCore.lien(lecture.prenom, lecture.nom, location.href);
        // The whole reading, as the clipboard gets it; the link goes as the share's address,
        // which the receiving app shows as a link.
        const donnees = {
            title : titreDeLecture(lecture.prenom, lecture.nom),
            text : texteDeLecture(lecture, null),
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
        const texte = texteDeLecture(lecture, adresse);
        // Without a secure context (a plain http:// address other than localhost) there is no
        // clipboard at all.
        if (!navigator.clipboard || typeof navigator.clipboard.writeText !== "function") {
            montrerACopier(texte, raisonDuRefus(null));
            return;
        }
        try {
            await navigator.clipboard.writeText(texte);
            partageManuel.hidden = true;
            annoncer("Lecture copiée dans le presse-papiers.");
        } catch (erreur) {
            montrerACopier(texte, raisonDuRefus(erreur));
        }
    } finally {
        enCours = false;
    }
}

btPartager.addEventListener("click", partager);
addEventListener("hashchange", ouvrirLien);

// "Recharger", offered once a new version has taken over: the page reloads into it with the names
// typed and the reading shown, which it keeps for the reload in the tab's own session storage
// (never in the address: a reload is not a link).
const kReprise = "velmarin-reprise";
champ("btRecharger").addEventListener("click", () => {
    const lue = lectureMontree();
    try {
        sessionStorage.setItem(kReprise, JSON.stringify({
            prenom : edtPrenom.value,
            nom : edtNom.value,
            lue : lue && { prenom: lue.prenom, nom: lue.nom }
        }));
    } catch {
        // No storage for this page (a browser's setting): the reload still brings the new version.
    }
    location.reload();
});

// After such a reload: the reading that was shown, then the names as they were typed. True when
// there was one.
function reprendre() {
    let reprise = null;
    try {
        reprise = JSON.parse(sessionStorage.getItem(kReprise));
        sessionStorage.removeItem(kReprise);
    } catch {
        return false;
    }
    if (reprise === null || typeof reprise !== "object")
        return false;
    const texte = (valeur) => (typeof valeur === "string" ? valeur : "");
    if (reprise.lue) {
        edtPrenom.value = texte(reprise.lue.prenom);
        edtNom.value = texte(reprise.lue.nom);
        calculer();
    }
    edtPrenom.value = texte(reprise.prenom);
    edtNom.value = texte(reprise.nom);
    return true;
}

// At start, after the page's own focus in the first name: that name selected again, as it is when
// the page opens without a link.
const ouvert = ouvrirLien();
if ((reprendre() || ouvert) && document.activeElement === edtPrenom)
    edtPrenom.select();
