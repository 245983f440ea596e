// SPDX-License-Identifier: GPL-3.0-or-later
// The page's five result fields as the browser tests read them, and as velmarin-cli's record says
// they should read.

// A script for browser.execute: the five fields as a user reads them. A pane's paragraphs each end
// with a line break, like the apology line (the desktop pane's plain text).
export const readFields = `
  const pane = (id) => [...document.getElementById(id).childNodes]
    .map((n) => (n.nodeType === 3 ? n.data : n.textContent + "\\n")).join("");
  return { dieu: pane("redtDieu"), guide: pane("redtGuide"), voix: pane("redtVoix"),
           velmarin: document.getElementById("edtVelmarin").value,
           essence: document.getElementById("edtEssence").value };`;

// The five fields before any press.
export const noFields =
    Object.freeze({dieu : "", guide : "", voix : "", velmarin : "", essence : ""});

// What readFields gives for a record of velmarin-cli --json (or --batch).
export const expectedFields = (record) => ({
    dieu : record.textes.dieu + "\n",
    guide : record.textes.guide + "\n",
    voix : record.textes.voix + "\n",
    velmarin : String(record.velmarin),
    essence : record.textes.essence,
});
