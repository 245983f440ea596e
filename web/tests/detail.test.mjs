// SPDX-License-Identifier: GPL-3.0-or-later
// "Détail du calcul": the page's explanation of the reading shown. Read back line by line as the
// companion writes it, it must be velmarin-cli --explain's own text; it follows the presses, stays
// bounded for a name of 10 MB, fits 320 pixels, passes axe-core open and closed in both colour
// preferences, and prints only when open.
import assert from "node:assert/strict";
import {execFileSync, spawnSync} from "node:child_process";
import {existsSync, mkdtempSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {after, before, describe, test} from "node:test";
import {pathToFileURL} from "node:url";

import {audit, colourSchemes} from "./audit.mjs";
import {hardNames, readings} from "./cases.mjs";
import {cliAvailable, cliPath} from "./cli.mjs";
import {Browser, Keys, waitFor} from "./webdriver.mjs";

const pageDir = process.env.VELMARIN_PAGE;
const pageUrl = pathToFileURL(join(pageDir || "", "index.html")).href;

let browser;
let schemes;

before(async () => {
    assert.ok(pageDir && existsSync(join(pageDir, "index.html")),
              `VELMARIN_PAGE (${pageDir}) holds no page`);
    browser = await Browser.start({width : 500, height : 720});
    schemes = colourSchemes(browser);
});

after(async () => {
    await schemes?.quit();
    if (browser)
        await browser.quit();
});

async function open(b = browser) {
    await b.navigate(pageUrl);
    assert.ok(await b.execute('return document.documentElement.dataset.pret === "oui"'));
}

// A press of "Calculer" on these names.
function read(prenom, nom, b = browser) {
    return b.execute(`
    document.getElementById("edtPrenom").value = arguments[0];
    document.getElementById("edtNom").value = arguments[1];
    document.getElementById("btChercher").click();`,
                     prenom, nom);
}

const setOpen = (open, b = browser) =>
    b.execute("document.getElementById('detail').open = arguments[0];", open);

// The disclosure as the page shows it, once it has been built for the names in the boxes (an
// open one is rebuilt just after a press): its state, and its text as the companion's lines.
const shownScript = `
const detail = document.getElementById("detail");
const corps = document.getElementById("detailCorps");
const text = (e) => e.textContent;
const lines = [];
for (const section of corps.querySelectorAll("section")) {
  const title = text(section.querySelector("h2"));
  const items = [...section.querySelectorAll(".lignes > li")].map(text);
  const rows = [...section.querySelectorAll("tbody > tr")].map((tr) => {
    const [th, devenu, , valeur] = tr.cells;
    return text(th) + " : " + text(devenu) + (valeur.textContent === "—" ? "" : ", " + text(valeur));
  });
  if (section.classList.contains("nombre")) {
    lines.push(title + " : " + items[0], ...items.slice(1).map((l) => "  " + l), "");
  } else {
    lines.push(title, ...rows.map((l) => "  " + l), ...items.map((l) => "  " + l), "");
  }
}
return {
  hidden: detail.hidden, open: detail.open, sections: corps.querySelectorAll("section").length,
  tables: [...corps.querySelectorAll("table")].map((t) => ({
    headers: [...t.tHead.rows[0].cells].map((c) => c.tagName + " " + c.scope + " " + c.textContent),
    rows: t.tBodies[0].rows.length, caption: t.caption ? t.caption.textContent : null })),
  rest: [...corps.querySelectorAll(".reste")].map(text),
  lines: lines.join("\\n").trimEnd() };`;

async function shown(b = browser) {
    // The rebuild of an open disclosure comes a task after the press; until then its body is busy.
    await waitFor("the calculation's detail to be built",
                  () => b.execute(`const corps = document.getElementById("detailCorps");
          return !corps.hasAttribute("aria-busy") &&
                 (!document.getElementById("detail").open || corps.childElementCount > 0);`));
    return b.execute(shownScript);
}

// velmarin-cli --explain's text from "Détail du calcul" on, without that title.
function cliExplanation(prenom, nom) {
    const run =
        spawnSync(cliPath, [ "--explain", "--", prenom, nom ],
                  {encoding : "utf8", maxBuffer : 1 << 28, env : {...process.env, TERM : "dumb"}});
    assert.equal(run.status, 0, run.stderr);
    const at = run.stdout.indexOf("Détail du calcul\n\n");
    assert.ok(at >= 0, "the companion's explanation");
    return run.stdout.slice(at + "Détail du calcul\n\n".length).trimEnd();
}

describe("the disclosure", () => {
    test("hidden before a reading, closed after one, and built only when opened", async () => {
        await open();
        assert.equal((await shown()).hidden, true);
        await read("Jean", "Dupont");
        let state = await shown();
        assert.deepEqual([ state.hidden, state.open, state.sections ], [ false, false, 0 ]);
        assert.equal(
            await browser.execute("return document.querySelector('#detail > summary').textContent"),
            "Détail du calcul");
        await browser.click("#detail > summary");
        state = await shown();
        assert.equal(state.open, true);
        assert.equal(state.sections, 6, "two names, three numbers, the essence");
        assert.deepEqual(state.tables.map((t) => t.rows), [ 4, 6 ]);
        for (const table of state.tables) {
            assert.deepEqual(
                table.headers,
                [ "TH col Caractère", "TH col Devenu", "TH col Lettre", "TH col Valeur" ]);
            assert.ok(table.caption, "each table has a caption");
        }
    });

    test("follows the reading shown: a press refreshes an open one and keeps it open", async () => {
        await open();
        await read("Jean", "Dupont");
        await setOpen(true);
        await read("Anne-Marie", "D'Estaing");
        let state = await shown();
        assert.equal(state.open, true);
        assert.match(state.lines, /^Prénom « Anne-Marie »\n/);
        // A press while it is closed forgets the old detail; opening it builds the new one.
        await setOpen(false);
        await read("Gaël", "Le Goff");
        state = await shown();
        assert.deepEqual([ state.open, state.sections ], [ false, 0 ]);
        await setOpen(true);
        assert.match((await shown()).lines, /^Prénom « Gaël »\n/);
        // Names typed since the press are not its reading.
        await browser.execute("document.getElementById('edtPrenom').value = 'Zoé';");
        await setOpen(false);
        await setOpen(true);
        assert.match((await shown()).lines, /^Prénom « Gaël »\n/);
    });

    // A link is a reading shown like a press's: the disclosure offers its detail whether the link
    // opened the page or came while it was open with the detail open.
    test("a link shows it as a press does, when it opens the page and in the same tab",
         async () => {
             const links = [ [ "Anne-Marie", "D'Estaing" ], [ "Gaël", "Le Goff" ] ];
             const pressed = [];
             await open();
             await setOpen(true);
             for (const [prenom, nom] of links) {
                 await read(prenom, nom);
                 pressed.push((await shown()).lines);
             }
             const link = ([ prenom, nom ]) => "#" + new URLSearchParams({prenom, nom});
             await browser.navigate("about:blank");
             await browser.navigate(pageUrl + link(links[0]));
             assert.ok(
                 await browser.execute('return document.documentElement.dataset.pret === "oui"'));
             let state = await shown();
             assert.deepEqual([ state.hidden, state.open, state.sections ], [ false, false, 0 ]);
             await browser.click("#detail > summary");
             assert.equal((await shown()).lines, pressed[0]);

             await browser.execute("location.hash = arguments[0];", link(links[1]));
             await waitFor("the second link's names in the boxes",
                           () => browser.execute('return edtPrenom.value === "Gaël";'));
             state = await shown();
             assert.equal(state.open, true);
             assert.equal(state.lines, pressed[1]);
         });
});

// The page's words and numbers are the companion's: every reading of the table, and names with
// combining marks, characters outside Windows-1252 and digits.
describe("the same text as velmarin-cli --explain", () => {
    const pairs = [
        ...readings.map((row) => [row.tag, row.prenom, row.nom]),
        ...hardNames.filter(([ tag ]) => !tag.startsWith("a 100,000")),
        [
            "every kind of character at once", "E\u0301lo\u0308i\u0308se-2 Œ×ß\u00A0",
            "Ž𝄞한ÿ0µ\u200B"
        ],
        [ "a whole hypotenuse and a reduction", "zzzzzzzzzz", "zzzzzzzzzz" ],
    ];
    before(async () => {
        await open();
        await read("", "");
        await setOpen(true);
    });
    for (const [tag, prenom, nom] of pairs) {
        test(tag, async (t) => {
            if (!cliAvailable())
                return t.skip("no velmarin-cli");
            await read(prenom, nom);
            assert.equal((await shown()).lines, cliExplanation(prenom, nom));
        });
    }
});

describe("a name of 10 MB", () => {
    test("the first characters, the count of the others, and the whole name's numbers",
         async () => {
             await open();
             const started = Date.now();
             // WebKit keeps no more than 524,288 characters in a text box: the reading is of what
             // the box holds.
             const held = await browser.execute(`
      document.getElementById("edtPrenom").value = "Jean-".repeat(2000000);
      document.getElementById("edtNom").value = "Dupont";
      document.getElementById("btChercher").click();
      document.getElementById("detail").open = true;
      return document.getElementById("edtPrenom").value.length;`);
             const state = await shown();
             console.log(`# ${browser.engine}: press and opening with a name of ${held} ` +
                         `characters, ${Date.now() - started} ms`);
             assert.equal(held, browser.engine === "webkit" ? 524_288 : 10_000_000);
             const name = "Jean-".repeat(2000000).slice(0, held);
             const letters = name.replaceAll("-", "").toLowerCase();
             const value =
                 [...letters ].reduce((sum, c) => sum + {j : 10, e : 5, a : 1, n : 14}[c], 0);
             const french = (n) => String(n).replace(/\B(?=(\d{3})+$)/g, "\u00A0");

             assert.deepEqual(state.tables.map((t) => t.rows), [ 200, 6 ]);
             assert.deepEqual(
                 state.rest,
                 [ `… et ${french(held - 200)} caractères de plus, lus et comptés comme les ` +
                   `précédents mais non listés ici (${french(held)} caractères en tout).` ]);
             const lines = state.lines.split("\n");
             assert.ok(lines[0].startsWith("Prénom « Jean-Jean-") && lines[0].endsWith("… »"));
             assert.ok(lines[0].length < 250, "the name shown is cut");
             assert.ok(lines.includes(`  forme normalisée : ${"jean".repeat(50)}… (${
                 french(letters.length)} caractères en tout), valeur ${
                                       "10 + 5 + 1 + 14 + ".repeat(50)}… = ${value}`));
             assert.ok(lines.includes(`Dieu Intérieur, des noms entiers : x = ${value}, y = 90`));
             const rounded = Math.round(Math.hypot(value, 90));
             assert.ok(lines.includes(`  ${value} + 90 − ${rounded} = ${value + 90 - rounded}`));
         });
});

describe("readable and accessible", () => {
    // A name of long words and every kind of character, which must wrap within the screen.
    const long = [
        "Marie-Bernadette-Geneviève".repeat(4) + "𝄞한" +
            "\u200B",
        "Ωμέγα-0123456789"
    ];

    // The ring drawn around the focused summary (its outline, outside its border box) must clear
    // the triangle and the caption's last letter: the caption drawn within the box, apart from its
    // edges, and the ring apart from the box.
    test("reached from the keyboard, its focus ring goes around the triangle and the whole caption",
         async (t) => {
             await open();
             await read("Jean", "Dupont");
             await browser.execute('document.getElementById("btListe").focus();');
             await browser.press(Keys.TAB);
             // WebKit's Tab passes over it (as over buttons, a setting of its own): the focus
             // given just after a key is the keyboard's there too.
             await browser.execute(
                 'document.querySelector("#detail > summary").focus({focusVisible: true});');
             const m = await browser.execute(`
               const summary = document.querySelector("#detail > summary");
               const s = getComputedStyle(summary);
               const box = summary.getBoundingClientRect();
               const caption = document.createRange();
               caption.selectNodeContents(summary);
               const text = caption.getBoundingClientRect();
               return { focus: document.activeElement === summary && summary.matches(":focus-visible"),
                        ring: s.outlineStyle !== "none" && parseFloat(s.outlineWidth) >= 2,
                        offset: parseFloat(s.outlineOffset),
                        before: text.left - box.left, after: box.right - text.right };`);
             assert.ok(m.before >= 2 && m.after >= 2,
                       `the caption within the box (${m.before} and ${m.after} px)`);
             // WebKit's window under the tests' own X server is never the active one, and an
             // inactive window shows no focus.
             if (browser.engine === "webkit" && !m.focus)
                 return t.diagnostic(
                     "webkit: no focus shown in an inactive window; the ring unchecked");
             assert.ok(m.focus, "the summary has the keyboard's focus");
             assert.ok(m.ring, "a ring of 2 pixels at least");
             assert.ok(m.offset >= 1, `the ring apart from the box (${m.offset} px)`);
         });

    test("320 pixels wide: no sideways scrolling, the tables wrap", async () => {
        await browser.openAtSize(pageUrl, 320, 640);
        try {
            await read(...long);
            await setOpen(true);
            await shown();
            const m = await browser.execute(`
        const spill = [...document.querySelectorAll("#detail, #detail :not(.lecteur-seul)")]
          .filter((e) => e.scrollWidth > e.clientWidth + 1 && getComputedStyle(e).overflowX !== "visible" ||
                         e.getBoundingClientRect().right > innerWidth + 0.5)
          .map((e) => e.tagName + "." + e.className + " " + e.textContent.slice(0, 20));
        return { width: innerWidth, scrollWidth: document.documentElement.scrollWidth, spill,
                 summary: document.querySelector("#detail > summary").getBoundingClientRect().height };`);
            assert.equal(m.width, 320);
            assert.ok(m.scrollWidth <= 320, `no sideways scrolling (${m.scrollWidth} px)`);
            assert.deepEqual(m.spill, []);
            assert.ok(m.summary >= 44, `the summary is a touch target (${m.summary} px)`);
        } finally {
            await browser.viewport(500, 720);
        }
    });

    for (const scheme of ["light", "dark"]) {
        for (const state of ["closed", "open"]) {
            test(`axe-core: no violation, ${scheme} preference, ${state}`,
                 () => schemes.run(scheme, async (b) => {
                     await open(b);
                     await read(...long, b);
                     await setOpen(state === "open", b);
                     await shown(b);
                     assert.deepEqual(await audit(b), []);
                 }));
        }
    }

    // The printed sheet's text, read back from the PDF.
    async function printedText() {
        const folder = mkdtempSync(join(tmpdir(), "velmarin-print-"));
        try {
            const pdf = join(folder, "lecture.pdf");
            writeFileSync(pdf, await browser.print({width : 8.27, height : 11.69}));
            return execFileSync("pdftotext", [ pdf, "-" ], {encoding : "utf8"});
        } finally {
            rmSync(folder, {recursive : true, force : true});
        }
    }

    test("printed when open, left out of the printout when closed", async (t) => {
        if (!browser.print)
            return t.skip(`${browser.engine}: its driver cannot print to PDF`);
        await open();
        await read("Jean", "Dupont");
        const closed = await printedText();
        assert.ok(closed.includes("Alchimie"));
        assert.ok(!closed.includes("Détail du calcul"), "closed: not printed");
        await setOpen(true);
        await shown();
        const opened = await printedText();
        for (const line
                 of ["Détail du calcul", "forme normalisée : jean, valeur 10 + 5 + 1 + 14 = 30",
                     "30 + 90 − 95 = 25", "résultat : 70, Alchimie"])
            assert.ok(opened.includes(line), `open: prints ${line}`);
    });
});
