// SPDX-License-Identifier: GPL-3.0-or-later
// "Lire une liste…": a spreadsheet's export read on the device, in a worker. Its result must be
// byte for byte velmarin-cli --batch --format csv for the real exports of tests/cli/lists/; bad
// files get one sentence; "Annuler" stops a long list while the form stays usable; the controls
// fit a phone, pass axe-core in every state and both colour preferences, and work offline.
import assert from "node:assert/strict";
import {spawnSync} from "node:child_process";
import {existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {after, before, describe, test} from "node:test";
import {fileURLToPath, pathToFileURL} from "node:url";

import {audit, colourSchemes} from "./audit.mjs";
import {cliAvailable, cliPath} from "./cli.mjs";
import {serve} from "./serve.mjs";
import {Browser, Keys, waitFor} from "./webdriver.mjs";

const pageDir = process.env.VELMARIN_PAGE;
const lists = fileURLToPath(new URL("../../tests/cli/lists/", import.meta.url));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let browser;
let schemes;
let server;
let work;

before(async () => {
    assert.ok(pageDir && existsSync(join(pageDir, "index.html")),
              `VELMARIN_PAGE (${pageDir}) holds no page`);
    work = mkdtempSync(join(tmpdir(), "velmarin-liste-"));
    server = await serve(pageDir);
    browser = await Browser.start({width : 500, height : 720});
    schemes = colourSchemes(browser);
});

after(async () => {
    await schemes?.quit();
    if (browser)
        await browser.quit();
    if (server)
        await server.close();
    if (work)
        rmSync(work, {recursive : true, force : true});
});

// Opens the page; the object URL of each result is kept where the test can read its bytes (the
// page's own policy forbids fetching it).
async function open(b = browser) {
    await b.navigate(`${server.origin}/index.html`);
    assert.ok(await b.execute('return document.documentElement.dataset.pret === "oui"'));
    await b.execute(`
      const creer = URL.createObjectURL;
      URL.createObjectURL = (blob) => { window.sortieListe = blob; return creer(blob); };`);
}

// The list's part of the page as the user sees it.
const state = (b = browser) => b.execute(`
  const f = (id) => document.getElementById(id);
  return { travail: !f("listeTravail").hidden, resultat: !f("listeResultat").hidden,
           phrase: f("listePhrase").textContent, lien: f("listeTelecharger").hidden ? null :
             [f("listeTelecharger").textContent, f("listeTelecharger").download],
           annonce: f("annonce").textContent, focus: document.activeElement.id,
           // The live region's line as it shows on screen: what it only says is not there.
           vu: [...f("annonce").childNodes].filter((n) => !n.classList?.contains("lecteur-seul"))
             .map((n) => n.textContent).join(""),
           liste: f("btListe").disabled };`);

// Waits until the list shows as being read.
const working = (b = browser) => waitFor("the list to show as being read", async () => {
    const now = await state(b);
    return now.travail && now;
});

// Waits until the list is read (or fails).
const settled = (b = browser) => waitFor("the list to be read", async () => {
    const now = await state(b);
    return !now.travail && now;
});

// The bytes of the last result.
const resultBytes = async (b = browser) => Buffer.from(await b.executeAsync(`
  const done = arguments[arguments.length - 1];
  window.sortieListe.arrayBuffer().then((x) => done(Array.from(new Uint8Array(x))));`));

// What the companion writes for the same file, with the options given.
function companion(file, ...options) {
    const run = spawnSync(cliPath, [ "--batch", file, "--format", "csv", ...options ],
                          {maxBuffer : 1 << 30});
    return run.stdout;
}

// A file of n plain rows, with a header, for the long lists.
function longList(n) {
    const file = join(work, `longue-${n}.csv`);
    if (!existsSync(file))
        writeFileSync(file, "Prénom;Nom\n" +
                                "Élodie;Dupont\nJean;Martin\n".repeat(n / 2));
    return file;
}

describe("a list read on the device", () => {
    test("every real export gives the companion's CSV, byte for byte, and its summary",
         {skip : !cliAvailable() && "no velmarin-cli to compare with"}, async () => {
             await open();
             // The real exports and the sheets LibreOffice saved as CSV (the page refuses
             // workbooks itself).
             const names = [
                 ...readdirSync(lists).filter((name) => name.includes(".")),
                 ...readdirSync(join(lists, "tableur"))
                     .filter((name) => name.endsWith(".csv"))
                     .map((name) => `tableur/${name}`)
             ].sort();
             for (const name of names) {
                 await browser.upload("#fichierListe", join(lists, name));
                 const done = await settled();
                 assert.ok(done.resultat && done.lien, `${name}: a result`);
                 const expected = companion(join(lists, name));
                 assert.ok((await resultBytes()).equals(expected),
                           `${name}: the companion's bytes`);
                 const base = name.replace(/^.*\//, "").replace(/\.[a-z]+$/, "");
                 assert.deepEqual(done.lien,
                                  [ `Télécharger ${base}-lectures.csv`, `${base}-lectures.csv` ]);
                 assert.equal(done.annonce, done.phrase, "the sentence is announced");
                 // An encoding found from the bytes is named, so that a wrong guess shows.
                 if (name.includes("macintosh"))
                     assert.match(done.phrase, / Fichier lu en MacRoman\.$/, name);
                 assert.equal(done.focus, "listeTelecharger", `${name}: the focus on the link`);
             }
         });

    test("a list read in an encoding found from its bytes is read again in the one chosen",
         {skip : !cliAvailable() && "no velmarin-cli to compare with"}, async () => {
             await open();
             const file = join(lists, "tableur", "accents-iso-8859-15.csv");
             await browser.upload("#fichierListe", file);
             const first = await settled();
             assert.match(first.phrase, / Fichier lu en ISO-8859-15\.$/);
             const control = () => browser.execute(`
               const codage = document.getElementById("listeCodage");
               return { shown: !document.getElementById("listeRelire").hidden,
                        label: codage.labels[0].textContent, value: codage.value,
                        names: [...codage.options].map((option) => option.value) };`);
             assert.deepEqual(await control(), {
                 shown : true,
                 label : "Lire en\u00A0:",
                 value : "ISO-8859-15",
                 names :
                     [ "UTF-8", "UTF-16LE", "UTF-16BE", "Windows-1252", "ISO-8859-15", "MacRoman" ]
             });
             await browser.execute(`
               window.dits = [];
               const annonce = document.getElementById("annonce");
               new MutationObserver(() => dits.push(annonce.textContent))
                 .observe(annonce, {childList: true, characterData: true, subtree: true});
               document.getElementById("listeCodage").value = "Windows-1252";`);
             await browser.click("#btRelire");
             const again = await settled();
             assert.match(again.phrase, / Fichier lu en Windows-1252\.$/);
             assert.ok((await resultBytes()).equals(companion(file, "--encoding", "windows-1252")),
                       "the companion's bytes in Windows-1252");
             assert.ok(!(await resultBytes()).equals(companion(file)), "not the first result");
             assert.equal(again.focus, "listeTelecharger");
             const said = (await browser.execute("return dits")).filter(Boolean);
             assert.equal(said.filter((texte) => texte === again.phrase).length, 1,
                          "the new sentence is said once");
             assert.equal((await control()).value, "Windows-1252");
             // A list whose bytes are UTF-8 offers nothing.
             await browser.upload("#fichierListe", join(lists, "virgules.csv"));
             await settled();
             assert.equal((await control()).shown, false);
         });

    test("the summary counts the readings and names the first bad line", async () => {
        await open();
        await browser.upload("#fichierListe", join(lists, "retours.csv"));
        const done = await settled();
        assert.match(
            done.phrase,
            /^2 lectures, 1 ligne mal formée \(ligne 3 : guillemet jamais fermé .*\)\.$/);
        const rows = join(work, "mal.csv");
        writeFileSync(rows, "Prénom;Nom\nJean;Dupont\nJean Dupont\nAnne\nLuc;Martin\n");
        await browser.upload("#fichierListe", rows);
        assert.match((await settled()).phrase,
                     /^2 lectures, 2 lignes mal formées \(la première, ligne 3 : .+\)\.$/);
    });

    const bad = [
        [ "an empty file", "vide.csv", "", /^Le fichier «\u00A0vide\.csv\u00A0» est vide/],
        [
            "a binary file", "image.csv", readFileSync(join(pageDir, "velmarin-48.png")),
            /^Le fichier «\u00A0image\.csv\u00A0» n’est pas une liste de noms/
        ],
    ];
    for (const [what, name, bytes, sentence] of bad) {
        test(`${what} gets one sentence and no file`, async () => {
            await open();
            writeFileSync(join(work, name), bytes);
            await browser.upload("#fichierListe", join(work, name));
            const done = await settled();
            assert.match(done.phrase, sentence);
            assert.equal(done.lien, null);
            assert.equal(done.annonce, done.phrase, "said");
            assert.equal(done.vu, "", "and shown once, in the list's place");
        });
    }

    // Chromium and Firefox start a worker from the script's text (a blob: address) there; WebKit
    // starts one that may not read the file, and the page takes the work back.
    test("opened from a file, the page reads the list in a worker of its script where it may",
         async () => {
             await browser.navigate(pathToFileURL(join(pageDir, "index.html")).href);
             await browser.execute(`
               window.adresses = [];
               const Demarre = Worker;
               window.Worker = function (adresse) { adresses.push(String(adresse)); return new Demarre(adresse); };`);
             await browser.upload("#fichierListe", join(lists, "virgules.csv"));
             assert.equal((await settled()).phrase, "2 lectures.");
             const adresses = await browser.execute("return window.adresses");
             if (browser.engine !== "webkit")
                 assert.match(adresses.join(" "), /^blob:/);
         });

    test("two files dropped get one sentence; one dropped file is read", async () => {
        await open();
        const drop = (names) => browser.execute(`
          const transfert = new DataTransfer();
          for (const name of arguments[0])
            transfert.items.add(new File(["Prénom;Nom\\nJean;Dupont\\n"], name, {type: "text/csv"}));
          for (const type of ["dragover", "drop"])
            document.body.dispatchEvent(new DragEvent(type, {dataTransfer: transfert, bubbles: true, cancelable: true}));`,
                                                names);
        await drop([ "a.csv", "b.csv" ]);
        assert.match((await settled()).phrase, /^Déposez un seul fichier à la fois/);
        await drop([ "clients.csv" ]);
        const done = await settled();
        assert.equal(done.phrase, "1 lecture.");
        assert.deepEqual(done.lien, [ "Télécharger clients-lectures.csv", "clients-lectures.csv" ]);
    });

    test("while a long list is read, the form computes; Annuler stops it at once", async () => {
        await open();
        await browser.upload("#fichierListe", longList(2000000));
        const busy = await working();
        assert.ok(busy.liste, "the button waits");
        assert.equal(busy.focus, "btAnnuler");
        await browser.execute(`
          document.getElementById("edtPrenom").value = "Jean";
          document.getElementById("edtNom").value = "Dupont";
          document.getElementById("btChercher").click();`);
        assert.notEqual(
            await browser.execute('return document.getElementById("edtVelmarin").value'), "",
            "a reading while the list is read");
        // The progress once some rows are read (the first report may still say « 0 ligne lue »).
        let progress;
        await waitFor(() => `rows read, the progress line saying « ${progress?.[1]} »`, async () => {
            progress = await browser.execute(
                'return [document.getElementById("listeProgres").value, document.getElementById("listeEtat").textContent]');
            return progress[0] > 0;
        });
        assert.ok(progress[0] < 1, `the bar shows a part (${progress[0]})`);
        assert.match(progress[1], /^[\d\u00A0]+ lignes lues \(\d+\u00A0%\)$/u);
        await browser.click("#btAnnuler");
        const stopped = await state();
        assert.deepEqual([ stopped.travail, stopped.resultat, stopped.liste, stopped.focus ],
                         [ false, false, false, "btListe" ]);
        assert.equal(stopped.annonce, "Lecture de la liste annulée.");
        await sleep(500);
        assert.equal((await state()).resultat, false, "nothing comes after Annuler");
    });
});

describe("heard through a screen reader", () => {
    test("the bar's value is the line under it; progress is said calmly, each sentence once",
         async () => {
             await open();
             // Everything the live region says, with when, and the bar's value as it changes.
             await browser.execute(`
               window.dits = [];
               const annonce = document.getElementById("annonce");
               new MutationObserver(() => dits.push([performance.now(), annonce.textContent]))
                 .observe(annonce, {childList: true, characterData: true, subtree: true});
               window.valeurs = [];
               const barre = document.getElementById("listeProgres");
               new MutationObserver(() => valeurs.push([barre.getAttribute("aria-valuetext"),
                                                        document.getElementById("listeEtat").textContent]))
                 .observe(barre, {attributes: true, attributeFilter: ["aria-valuetext"]});`);
             await browser.upload("#fichierListe", longList(1000000));
             const done = await settled();
             assert.equal(done.phrase, "1\u00A0000\u00A0000 lectures.");
             assert.equal(done.vu, "", "the summary shows once, in the list's place");
             const [dits, valeurs] = await browser.execute("return [dits, valeurs]");
             assert.ok(valeurs.length > 0);
             for (const [valeur, ligne] of valeurs)
                 assert.equal(valeur, ligne, "the bar's value text is the line shown");
             const said = dits.map(([, texte ]) => texte).filter(Boolean);
             assert.equal(said[0], "Lecture de la liste «\u00A0longue-1000000.csv\u00A0»…");
             assert.equal(said.at(-1), done.phrase);
             const progress = dits.filter(([, texte ]) => /lignes lues/.test(texte));
             for (let i = 1; i < progress.length; ++i) {
                 assert.ok(progress[i][0] - progress[i - 1][0] >= 5000, "5 s apart at least");
                 const part = (texte) => Number(/\((\d+)\u00A0%\)/.exec(texte)[1]);
                 assert.ok(part(progress[i][1]) >= part(progress[i - 1][1]) + 10,
                           "10 points further at least");
             }
             assert.equal(new Set(said).size, said.length, "nothing said twice");
         });
});

describe("readable, accessible, offline", () => {
    test("360 pixels wide: the button, the progress, the result and the encodings fit, as " +
             "touch targets",
         async () => {
             await browser.openAtSize(`${server.origin}/index.html`, 360, 640);
             try {
                 await browser.upload("#fichierListe", longList(2000000));
                 await working();
                 const measure = () => browser.execute(`
              const box = (id) => document.getElementById(id).getBoundingClientRect();
              return { width: innerWidth, scroll: document.documentElement.scrollWidth,
                       boxes: ["btListe", "listeProgres", "btAnnuler", "listeEtat"]
                         .map((id) => [id, box(id).left >= 0 && box(id).right <= innerWidth, box(id).height]) };`);
                 const shown = await measure();
                 assert.ok(shown.scroll <= 360, `no sideways scrolling (${shown.scroll} px)`);
                 for (const [id, inside, height] of shown.boxes) {
                     assert.ok(inside, `${id} within the screen`);
                     if (id.startsWith("bt"))
                         assert.ok(height >= 44, `${id} is a touch target (${height} px)`);
                 }
                 await browser.click("#btAnnuler");
                 // The control that reads the list again in another encoding, at the same width.
                 await browser.upload("#fichierListe",
                                      join(lists, "tableur", "accents-iso-8859-15.csv"));
                 await settled();
                 const relire = await browser.execute(`
              const box = (id) => document.getElementById(id).getBoundingClientRect();
              return { scroll: document.documentElement.scrollWidth,
                       boxes: ["listeCodage", "btRelire"]
                         .map((id) => [id, box(id).left >= 0 && box(id).right <= innerWidth, box(id).height]) };`);
                 assert.ok(relire.scroll <= 360, `no sideways scrolling (${relire.scroll} px)`);
                 for (const [id, inside, height] of relire.boxes)
                     assert.ok(inside && height >= 44, `${id} within the screen, a touch target`);
             } finally {
                 await browser.viewport(500, 720);
             }
         });

    test("keyboard only: Tab reaches the button after the form, Enter on Annuler stops the list",
         async () => {
             await open();
             await browser.execute('document.getElementById("edtEssence").focus();');
             await browser.press(Keys.TAB);
             assert.equal((await state()).focus, "btListe");
             await browser.upload("#fichierListe", longList(2000000));
             await working();
             assert.equal((await state()).focus, "btAnnuler");
             await browser.press(Keys.ENTER);
             const stopped = await state();
             assert.deepEqual([ stopped.travail, stopped.focus ], [ false, "btListe" ]);
         });

    for (const scheme of ["light", "dark"]) {
        test(`axe-core: no violation, ${scheme} preference, idle, working, done, error, ` +
                 "another encoding offered",
             () => schemes.run(scheme, async (b) => {
                 await open(b);
                 assert.deepEqual(await audit(b), [], "idle");
                 await b.upload("#fichierListe", longList(2000000));
                 await working(b);
                 assert.deepEqual(await audit(b), [], "working");
                 await b.click("#btAnnuler");
                 await b.upload("#fichierListe", join(lists, "retours.csv"));
                 await settled(b);
                 assert.deepEqual(await audit(b), [], "done");
                 await b.upload("#fichierListe", join(lists, "tableur", "accents-iso-8859-15.csv"));
                 await settled(b);
                 assert.deepEqual(await audit(b), [], "done, another encoding offered");
                 writeFileSync(join(work, "vide.csv"), "");
                 await b.upload("#fichierListe", join(work, "vide.csv"));
                 await settled(b);
                 assert.deepEqual(await audit(b), [], "error");
             }));
    }

    test("offline, the installed page still reads a list", async (t) => {
        const site = await serve(pageDir);
        let stopped = false;
        try {
            await browser.navigate(`${site.origin}/index.html`);
            const ready = await browser.executeAsync(`
          const done = arguments[arguments.length - 1];
          if (!navigator.serviceWorker) { done(false); }
          else {
            navigator.serviceWorker.ready.then(() => done(true));
            setTimeout(() => done(false), 60000);
          }`);
            if (!ready) {
                t.skip("no service worker installed for this page in this engine's automation");
                return;
            }
            await site.close();
            stopped = true;
            await browser.navigate(`${site.origin}/index.html`);
            await browser.execute(`
          const creer = URL.createObjectURL;
          URL.createObjectURL = (blob) => { window.sortieListe = blob; return creer(blob); };`);
            await browser.upload("#fichierListe", join(lists, "virgules.csv"));
            const done = await settled();
            assert.equal(done.phrase, "2 lectures.");
        } finally {
            if (!stopped)
                await site.close();
        }
    });
});
