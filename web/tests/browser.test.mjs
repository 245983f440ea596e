// SPDX-License-Identifier: GPL-3.0-or-later
// The page in a real browser (the engine webdriver.mjs starts: Chromium, Firefox or WebKit),
// driven by keyboard and mouse, as tables of cases.
import assert from "node:assert/strict";
import {existsSync} from "node:fs";
import {join} from "node:path";
import {after, before, describe, test} from "node:test";
import {pathToFileURL} from "node:url";

import {hardNames, kNoAngel, kNoEssence, readings} from "./cases.mjs";
import {cliAvailable, cliReadings} from "./cli.mjs";
import {expectedFields, noFields, readFields} from "./fields.mjs";
import {serve} from "./serve.mjs";
import {Browser, Keys} from "./webdriver.mjs";

const pageDir = process.env.VELMARIN_PAGE;
const pageUrl = pathToFileURL(join(pageDir || "", "index.html")).href;
const face =
    '"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", Arial, Helvetica, "DejaVu Sans", sans-serif';
let browser;

const setNames = `
  document.getElementById("edtPrenom").value = arguments[0];
  document.getElementById("edtNom").value = arguments[1];`;

async function open(url = pageUrl) {
    await browser.navigate(url);
    const ready = await browser.execute('return document.documentElement.dataset.pret === "oui"');
    assert.ok(ready, "the page is ready for a reading");
}

// Opens the page and types Jean and Dupont through the keyboard.
async function openAndType() {
    await open();
    await browser.type("#edtPrenom", "Jean");
    await browser.type("#edtNom", "Dupont");
}

before(async () => {
    assert.ok(pageDir && existsSync(join(pageDir, "index.html")),
              `VELMARIN_PAGE (${pageDir}) holds no page`);
    browser = await Browser.start();
});

after(async () => {
    if (browser)
        await browser.quit();
});

describe("readings typed through the keyboard", () => {
    for (const row of readings) {
        test(row.tag, async (t) => {
            let expected;
            if (row.same) {
                if (!cliAvailable())
                    return t.skip("no velmarin-cli");
                expected = expectedFields(cliReadings([ row.same ])[0]);
            } else {
                const line = (text) => text + "\n";
                expected = {
                    dieu : line(row.dieu),
                    guide : line(row.guide),
                    voix : line(row.voix),
                    velmarin : row.velmarin,
                    essence : row.essence
                };
            }
            await open();
            // Panes full of another reading first, so that a pane not cleared shows.
            await browser.execute(setNames + 'document.getElementById("btChercher").click();',
                                  "Zoé", "Bcd");
            await browser.execute(setNames, "", "");
            if (row.prenom)
                await browser.type("#edtPrenom", row.prenom);
            if (row.nom)
                await browser.type("#edtNom", row.nom);
            // The boxes hold the names exactly as typed, decomposed or not.
            assert.deepEqual(
                await browser.execute(
                    'return [document.getElementById("edtPrenom").value, document.getElementById("edtNom").value]'),
                [ row.prenom, row.nom ],
            );
            await browser.click("#btChercher");
            assert.deepEqual(await browser.execute(readFields), expected);
        });
    }

    test("an angel shows its name in bold, an empty line and the phrase, at the fragment's size",
         async () => {
             await openAndType();
             await browser.click("#btChercher");
             // 10 pt, which engines write with 4 to 6 decimals.
             const styles = await browser.execute(`
      return [...document.getElementById("redtDieu").children].map((p) => {
        const s = getComputedStyle(p.firstElementChild || p);
        return [p.textContent, s.fontWeight, parseFloat(s.fontSize).toFixed(3), p.getBoundingClientRect().height > 0];
      });`);
             assert.deepEqual(styles, [
                 [ "NITH-HAIAH", "700", "13.333", true ],
                 [ "", "400", "13.333", true ],
                 [ "Dieu qui donne la sagesse.", "400", "13.333", true ],
             ]);
         });
});

describe("agreement with velmarin-cli --json on hard names", () => {
    test("every hard name, one press after the other", async (t) => {
        if (!cliAvailable())
            return t.skip("no velmarin-cli");
        const records = cliReadings(hardNames.map(([, prenom, nom ]) => [prenom, nom]));
        await open();
        for (const [index, [ tag, prenom, nom ]] of hardNames.entries()) {
            await browser.execute(setNames + 'document.getElementById("btChercher").click();',
                                  prenom, nom);
            assert.deepEqual(await browser.execute(readFields), expectedFields(records[index]),
                             tag);
        }
    });
});

describe("keyboard", () => {
    test("Tab goes down the page as it shows and selects the text of edit boxes", async () => {
        await open();
        assert.equal(await browser.execute("return document.activeElement.id"), "edtPrenom");
        await browser.execute(`
      for (const [id, text] of [["edtNom", "Dupont"], ["edtVelmarin", "50"], ["edtEssence", "Alchimie"]])
        document.getElementById(id).value = text;`);
        const visited = [];
        for (let i = 0; i < 7; ++i) {
            await browser.press(Keys.TAB);
            visited.push(await browser.execute(`
        const e = document.activeElement;
        return e.tagName === "INPUT" ? [e.id, e.selectionStart === 0 && e.selectionEnd === e.value.length] : [e.id];`));
        }
        assert.deepEqual(visited, [
            [ "edtNom", true ],
            [ "btChercher" ],
            [ "redtDieu" ],
            [ "redtGuide" ],
            [ "redtVoix" ],
            [ "edtVelmarin", true ],
            [ "edtEssence", true ],
        ]);
        // Each stop lies below the one before it: the order of the screen, not the window's.
        const tops = await browser.execute(
            "return arguments[0].map((id) => document.getElementById(id).getBoundingClientRect().top)",
            [ "edtPrenom", ...visited.map(([ id ]) => id) ]);
        assert.ok(tops.every((top, i) => i === 0 || top > tops[i - 1]), String(tops));
        // Shift+Tab goes back along the same order, to the sum.
        await browser.chord(Keys.SHIFT, Keys.TAB);
        assert.equal(await browser.execute("return document.activeElement.id"), "edtVelmarin");
    });

    test("a click in an edit box puts the caret there without selecting its text", async () => {
        await open();
        await browser.execute('document.getElementById("edtNom").value = "Dupont";');
        await browser.click("#edtNom");
        assert.deepEqual(
            await browser.execute(
                'const e = document.activeElement; return [e.id, e.selectionStart === e.selectionEnd];'),
            [ "edtNom", true ],
        );
    });

    for (const box of ["edtPrenom", "edtNom"]) {
        test(`Enter in ${box} starts nothing`, async () => {
            await openAndType();
            await browser.execute(`document.getElementById("${box}").focus();`);
            await browser.press(Keys.ENTER);
            assert.deepEqual(await browser.execute(readFields), noFields);
            assert.equal(await browser.url(), pageUrl);
        });
    }

    test("the panes are read-only; the two result boxes take typing until the next press",
         async () => {
             await openAndType();
             await browser.click("#btChercher");
             await browser.execute('document.getElementById("redtDieu").focus();');
             await browser.press("x");
             await browser.type("#edtVelmarin", "7");
             await browser.type("#edtEssence", " !");
             let fields = await browser.execute(readFields);
             assert.equal(fields.dieu, "NITH-HAIAH\n\nDieu qui donne la sagesse.\n");
             assert.equal(fields.velmarin, "507");
             assert.equal(fields.essence, "Alchimie !");
             await browser.click("#btChercher");
             fields = await browser.execute(readFields);
             assert.deepEqual([ fields.velmarin, fields.essence ], [ "50", "Alchimie" ]);
         });
});

describe("pressing twice shows the same reading", () => {
    for (const [prenom, nom] of [[ "Jean", "Dupont" ], [ "", "" ], [ "a", "a" ],
                                 [ "Bcd", "Fgh" ]]) {
        test(`${prenom || "(empty)"} ${nom || "(empty)"}`, async () => {
            await open();
            await browser.execute(setNames, prenom, nom);
            await browser.click("#btChercher");
            const first = await browser.execute(readFields);
            await browser.click("#btChercher");
            const second = await browser.execute(readFields);
            assert.deepEqual(second, first);
            for (const pane of [second.dieu, second.guide, second.voix])
                assert.ok(pane === kNoAngel + "\n" || !pane.includes(kNoAngel),
                          "one apology line at most");
        });
    }
});

describe("layout of the 15 controls", () => {
    // name, tag, left, top, width (null: the caption's), height, caption, font px, bold, tab stop
    // (the tab order itself comes from the document's order: see the keyboard tests)
    const table = [
        [ "Label2", "LABEL", 16, 24, null, 13, "Prénom", 11, true, -1 ],
        [ "edtPrenom", "INPUT", 16, 40, 217, 21, "", 11, true, 0 ],
        [ "Label1", "LABEL", 16, 80, null, 13, "Nom", 11, true, -1 ],
        [ "edtNom", "INPUT", 16, 96, 217, 21, "", 11, true, 0 ],
        [ "btChercher", "BUTTON", 16, 136, 105, 33, "Calculer", 11, true, 0 ],
        [ "Label3", "SPAN", 16, 184, null, 13, "Dieu Intérieur", 11, true, -1 ],
        [ "redtDieu", "DIV", 16, 200, 353, 73, "", 16, false, 0 ],
        [ "Label4", "SPAN", 16, 288, null, 13, "Guide Intérieur", 11, true, -1 ],
        [ "redtGuide", "DIV", 16, 304, 353, 73, "", 16, false, 0 ],
        [ "Label6", "SPAN", 16, 392, null, 13, "Voix Intérieure", 11, true, -1 ],
        [ "redtVoix", "DIV", 16, 408, 353, 73, "", 16, false, 0 ],
        [ "Label5", "LABEL", 16, 496, null, 13, "Velmarin", 11, true, -1 ],
        [ "edtVelmarin", "INPUT", 16, 512, 353, 21, "", 11, true, 0 ],
        [ "Label7", "LABEL", 16, 544, null, 13, "Essence du Velmarin", 11, true, -1 ],
        [ "edtEssence", "INPUT", 16, 560, 353, 21, "", 11, true, 0 ],
    ];
    let measured;
    before(async () => {
        await open();
        measured = await browser.execute(`
      const form = document.getElementById("Form1").getBoundingClientRect();
      return [...document.getElementById("Form1").children].map((e) => {
        const r = e.getBoundingClientRect();
        const s = getComputedStyle(e);
        return { id: e.id, tag: e.tagName, left: r.left - form.left, top: r.top - form.top, width: r.width,
                 height: r.height, caption: e.tagName === "INPUT" ? e.value : e.textContent,
                 px: parseFloat(s.fontSize), bold: s.fontWeight === "700", family: s.fontFamily,
                 tab: e.tabIndex, fits: e.scrollWidth <= Math.ceil(r.width) };
      }).sort((a, b) => a.top - b.top);`);
    });

    test("the window area: 393 × 603, sky blue", async () => {
        assert.deepEqual(
            await browser.execute(`
        const f = document.getElementById("Form1"); const r = f.getBoundingClientRect();
        return [r.width, r.height, getComputedStyle(f).backgroundColor, document.title, document.documentElement.lang];`),
            [ 393, 603, "rgb(166, 202, 240)", "Le Velmarin des Lettres", "fr" ],
        );
        assert.deepEqual(measured.map((m) => m.id), table.map((row) => row[0]));
    });

    for (const [id, tag, left, top, width, height, caption, px, bold, tab] of table) {
        test(id, () => {
            const m = measured.find((entry) => entry.id === id);
            assert.deepEqual(
                [ m.tag, m.left, m.top, m.height, m.caption, m.px, m.bold, m.family, m.tab ],
                [ tag, left, top, height, caption, px, bold, face, tab ],
            );
            if (width === null) {
                assert.ok(m.width > 0 && m.width < 353 && m.fits,
                          `${id}: as wide as its caption (${m.width})`);
            } else {
                assert.equal(m.width, width);
            }
        });
    }

    // Where the text itself sits, which engines may place differently within the same boxes: a
    // zero-height inline block at the end of the caption rests on its baseline.
    test(
        "captions on their baselines: 10 px below a label's top, 20.5 below the button's (±1.5 px)",
        async () => {
            const baselines = await browser.execute(`
      return [...document.querySelectorAll("#Form1 > label, #Form1 > .legende, #btChercher")].map((e) => {
        const mark = document.createElement("span");
        mark.style.cssText = "display: inline-block; width: 0; height: 0";
        e.append(mark);
        const y = mark.getBoundingClientRect().top - e.getBoundingClientRect().top;
        mark.remove();
        return [e.id, y];
      });`);
            assert.equal(baselines.length, 8);
            for (const [id, y] of baselines) {
                const expected = id === "btChercher" ? 20.5 : 10;
                assert.ok(Math.abs(y - expected) <= 1.5, `${id}: baseline ${y} px below its top`);
            }
        });

    test("labels name their fields", async (t) => {
        if (!browser.label)
            return t.skip(`${browser.engine}: its driver gives no computed accessible name`);
        const names = {};
        for (const id of ["edtPrenom", "edtNom", "redtDieu", "redtGuide", "redtVoix", "edtVelmarin",
                          "edtEssence"])
            names[id] = await browser.label(`#${id}`);
        assert.deepEqual(names, {
            edtPrenom : "Prénom",
            edtNom : "Nom",
            redtDieu : "Dieu Intérieur",
            redtGuide : "Guide Intérieur",
            redtVoix : "Voix Intérieure",
            edtVelmarin : "Velmarin",
            edtEssence : "Essence du Velmarin",
        });
    });

    test("the button has its hint; panes are read-only", async () => {
        assert.deepEqual(
            await browser.execute(`
        const b = document.getElementById("btChercher");
        return [b.title, b.type, [...document.querySelectorAll(".volet")].map((p) =>
          [p.getAttribute("aria-readonly"), p.isContentEditable]),
          [...document.querySelectorAll("#Form1 input")].map((i) => i.readOnly || i.maxLength !== -1), document.forms.length];`),
            [
                "Détermine le Dieu Intérieur", "button",
                [ [ "true", false ], [ "true", false ], [ "true", false ] ],
                [ false, false, false, false ], 0
            ],
        );
    });

    test("at start the five fields are empty and the focus is in Prénom", async () => {
        await open();
        assert.deepEqual(await browser.execute(readFields), noFields);
        assert.equal(await browser.execute("return document.activeElement.id"), "edtPrenom");
    });
});

describe("no network", () => {
    // A reading from file://, and every file the page names or fetches is one of its own.
    async function readFromFile() {
        await openAndType();
        await browser.click("#btChercher");
        assert.equal((await browser.execute(readFields)).essence, "Alchimie");
        const [named, fetched] = await browser.execute(`
      return [[...document.querySelectorAll("[src], [href]")]
                .map((e) => new URL(e.getAttribute("src") || e.getAttribute("href"), document.baseURI).href),
              performance.getEntriesByType("resource").map((e) => e.name)];`);
        assert.equal(named.length, 6);
        for (const url of [...named, ...fetched])
            assert.ok(url.startsWith(pathToFileURL(pageDir).href + "/"), url);
    }

    test("from file://: a reading, and no request outside its own files", readFromFile);

    test("the same with the network cut", async (t) => {
        if (!browser.offline)
            return t.skip(`${browser.engine}: its driver cannot cut the network`);
        await browser.offline(true);
        try {
            await readFromFile();
        } finally {
            await browser.offline(false);
        }
    });

    describe("served by a static server", () => {
        let server;
        before(async () => { server = await serve(pageDir); });
        after(() => server?.close());

        test(
            "only its own files, no cookie, nothing stored, its service worker keeping them",
            async () => {
                await open(`${server.origin}/index.html`);
                await browser.execute(setNames + 'document.getElementById("btChercher").click();',
                                      "Jean", "Dupont");
                assert.equal((await browser.execute(readFields)).essence, "Alchimie");
                const kept = await browser.executeAsync(`
        const done = arguments[arguments.length - 1];
        navigator.serviceWorker.ready
          .then(() => caches.keys())
          .then((names) => caches.open(names[0]).then((c) => c.keys()))
          .then((keys) => done(keys.map((k) => new URL(k.url).pathname).sort()), (e) => done(String(e)));`);
                assert.deepEqual(kept, [
                    "/", "/impression.css", "/index.html", "/manifest.webmanifest",
                    "/velmarin-192.png", "/velmarin-256.png", "/velmarin-48.png",
                    "/velmarin-512.png", "/velmarin-liste.js", "/velmarin-maskable-512.png",
                    "/velmarin.css", "/velmarin.js"
                ]);
                // The workbook library waits for a workbook.
                assert.ok(!server.requested.some((url) => url.startsWith("/xlsx.")),
                          server.requested.join(" "));
                assert.deepEqual(
                    await browser.execute(
                        "return [document.cookie, localStorage.length, sessionStorage.length]"),
                    [ "", 0, 0 ],
                );
                const csp = await browser.execute(
                    'return document.querySelector("meta[http-equiv=Content-Security-Policy]").content');
                assert.match(csp, /^default-src 'none';/);
                for (const url of server.requested)
                    assert.match(url, /^\/[\w.-]*(\?v=[0-9a-f]{12})?$/, url);
            });

        test("installable as an app: nothing missing (manifest, icon, service worker)", async (
                                                                                            t) => {
            if (!browser.cdp)
                return t.skip(`${
                    browser
                        .engine}: only Chromium's DevTools protocol lists what keeps a page from installing`);
            const {installabilityErrors} = await browser.cdp("Page.getInstallabilityErrors");
            assert.deepEqual(installabilityErrors, []);
        });

        test("the server gone, the page still opens and reads, from its cache", async () => {
            await server.close();
            await open(`${server.origin}/index.html`);
            await browser.execute(setNames + 'document.getElementById("btChercher").click();',
                                  "Gaël", "Dupont");
            assert.equal((await browser.execute(readFields)).essence, "Armes pour le combat");
        });
    });
});

describe("bad input", () => {
    test("a 10 MB paste into a name box gives its reading", async (t) => {
        await open();
        const pasted = "Jéan".repeat(2_500_000);
        await browser.execute(`
      const box = document.getElementById("edtPrenom");
      box.focus();
      document.execCommand("insertText", false, "Jéan".repeat(2500000));
      document.getElementById("edtNom").value = "Dupont";`);
        // WebKit keeps no more than 524,288 characters in a text box, whatever the page does; the
        // reading is then that of what the box holds.
        const held =
            await browser.execute('return document.getElementById("edtPrenom").value.length');
        assert.equal(held, browser.engine === "webkit" ? 524_288 : pasted.length);
        await browser.click("#btChercher");
        const fields = await browser.execute(readFields);
        assert.match(fields.velmarin, /^\d+$/);
        if (!cliAvailable())
            return t.skip("no velmarin-cli to compare with");
        assert.deepEqual(fields,
                         expectedFields(cliReadings([ [ pasted.slice(0, held), "Dupont" ] ])[0]));
    });

    const surrogates = [
        [ "a lone high surrogate", "J\uD800ean", "Dupont" ],
        [ "a lone low surrogate", "\uDC00Jean", "Dupo\uDC00nt" ],
        [ "a reversed pair", "Je\uDC00\uD83Dan", "Dupont" ],
        [ "only a surrogate", "\uD800", "\uDFFF" ],
    ];
    const units = (s) => [...Array(s.length).keys()].map((i) => s.charCodeAt(i));
    for (const [tag, prenom, nom] of surrogates) {
        test(`${tag} is dropped, with no error`, async () => {
            await open();
            const clean = (s) => s.replace(/[\uD800-\uDFFF]/g, "");
            await browser.execute(setNames + 'document.getElementById("btChercher").click();',
                                  clean(prenom), clean(nom));
            const expected = await browser.execute(readFields);
            const errors = await browser.execute(`
        const errors = [];
        addEventListener("error", (e) => errors.push(String(e.message)));
        // Sent as code units: WebDriver's JSON cannot carry a lone surrogate.
        const text = (units) => String.fromCharCode(...units);
        document.getElementById("edtPrenom").value = text(arguments[0]);
        document.getElementById("edtNom").value = text(arguments[1]);
        if (document.getElementById("edtPrenom").value !== text(arguments[0])) errors.push("value changed");
        document.getElementById("btChercher").click();
        return errors;`,
                                                 units(prenom), units(nom));
            assert.deepEqual(errors, []);
            assert.deepEqual(await browser.execute(readFields), expected);
        });
    }
});
