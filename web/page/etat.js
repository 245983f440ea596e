// SPDX-License-Identifier: GPL-3.0-or-later
// The reading shown, the page's one state: the core's sheet of the last press of "Calculer" or of
// the link opened (names as given, numbers, texts and panes). The fields, the live region, the
// printout, "Partager" and "Détail du calcul" each follow it and draw their own part from it,
// never from one another's, so that none depends on the order the others started in.

let montree = null;
const suivants = [];

// The reading shown, or null before the first one.
export const lectureMontree = () => montree;

// Shows a reading: every follower gets it, in no order they may rely on.
export function montrer(lecture) {
    montree = Object.freeze(lecture);
    for (const suivant of suivants)
        suivant(montree);
}

// Calls suivant with each reading shown from now on, and at once with the one shown already, if
// any: a part that starts after a link has opened shows that link's reading as a press's.
export function suivre(suivant) {
    suivants.push(suivant);
    if (montree !== null)
        suivant(montree);
}
