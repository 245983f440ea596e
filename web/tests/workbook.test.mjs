// SPDX-License-Identifier: GPL-3.0-or-later
// Workbooks given to "Lire une liste…": the sheets LibreOffice saved (tests/cli/lists/tableur/)
// give the readings of their own CSV export, row for row, and come back as a workbook that
// LibreOffice opens with the user's cells typed as they were and the reading's columns; hostile
// workbooks get one sentence each; the new states pass axe-core; the library works offline.
import assert from "node:assert/strict";
import {spawnSync} from "node:child_process";
import {
    cpSync,
    existsSync,
    mkdirSync,
    mkdtempSync,
    readFileSync,
    rmSync,
    writeFileSync
} from "node:fs";
import {createRequire} from "node:module";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {after, before, describe, test} from "node:test";
import {fileURLToPath, pathToFileURL} from "node:url";

import {audit, colourSchemes} from "./audit.mjs";
import {cliAvailable, cliPath} from "./cli.mjs";
import {serve} from "./serve.mjs";
import {Browser, waitFor} from "./webdriver.mjs";

const XLSX = createRequire(import.meta.url)("@e965/xlsx");
const pageDir = process.env.VELMARIN_PAGE;
const sheets = fileURLToPath(new URL("../../tests/cli/lists/tableur/", import.meta.url));
const soffice = [ "/usr/bin/soffice", "/usr/local/bin/soffice" ].find((path) => existsSync(path));

let browser;
let schemes;
let server;
let work;

before(async () => {
    assert.ok(pageDir && existsSync(join(pageDir, "index.html")),
              `VELMARIN_PAGE (${pageDir}) holds no page`);
    work = mkdtempSync(join(tmpdir(), "velmarin-classeur-"));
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

// Opens the page; the results are kept where the test can read their bytes (the page's own
// policy forbids fetching an object URL): the CSV as sortieListe, the workbook as classeurListe.
async function open(b = browser, origin = server.origin) {
    await b.navigate(`${origin}/index.html`);
    assert.ok(await b.execute('return document.documentElement.dataset.pret === "oui"'));
    await b.execute(`
      const creer = URL.createObjectURL;
      URL.createObjectURL = (blob) => {
        window[/spreadsheet/.test(blob.type) ? "classeurListe" : "sortieListe"] = blob;
        return creer(blob);
      };`);
}

const state = (b = browser) => b.execute(`
  const f = (id) => document.getElementById(id);
  const lien = (id) => f(id).hidden ? null : [f(id).textContent, f(id).download];
  return { travail: !f("listeTravail").hidden, phrase: f("listePhrase").textContent,
           classeur: lien("listeTelechargerClasseur"), csv: lien("listeTelecharger"),
           annonce: f("annonce").textContent, focus: document.activeElement.id };`);

const settled = (b = browser) => waitFor("the list to be read", async () => {
    const now = await state(b);
    return !now.travail && now.phrase !== "" && now;
});

const bytesOf = async (name, b = browser) => Buffer.from(await b.executeAsync(`
  const done = arguments[arguments.length - 1];
  window[arguments[0]].arrayBuffer().then((x) => done(Array.from(new Uint8Array(x))));`,
                                                                              name));

// The rows of a CSV (RFC 4180, ";"), line ends inside cells as LF.
function csvRows(text) {
    const rows = [];
    let row = [];
    let cell = "";
    let quoted = false;
    text = text.replace(/^\uFEFF/, "").replace(/\r\n/g, "\n");
    for (let i = 0; i < text.length; ++i) {
        const c = text[i];
        if (quoted) {
            if (c === '"' && text[i + 1] === '"')
                cell += text[++i];
            else if (c === '"')
                quoted = false;
            else
                cell += c;
        } else if (c === '"')
            quoted = true;
        else if (c === ";") {
            row.push(cell);
            cell = "";
        } else if (c === "\n") {
            rows.push([...row, cell ]);
            row = [];
            cell = "";
        } else
            cell += c;
    }
    if (cell !== "" || row.length > 0)
        rows.push([...row, cell ]);
    return rows;
}

// The readings of the core's CSV, from its header row on: each row's last eight columns (Ligne,
// Velmarin, the angels, the essence, Erreur, Autres).
function readings(csv) {
    const rows = csvRows(csv.toString("utf8"));
    return rows.slice(rows.findIndex((row) => row.includes("Velmarin")))
        .map((row) => row.slice(-8));
}

// A workbook as LibreOffice shows it: its first sheet as CSV, every text cell quoted and every
// other as shown (a date as its format writes it, a number bare).
// As a flat ODS (to "fods"), its styles.
function asLibreOfficeShowsIt(file,
                              to = "csv:Text - txt - csv (StarCalc):59,34,76,1,,0,true,true,true") {
    const out = join(work, "lo-" + Date.now());
    mkdirSync(out);
    const run = spawnSync(soffice, [ "--headless", "--convert-to", to, "--outdir", out, file ],
                          {env : {...process.env, HOME : out}, timeout : 120000});
    assert.equal(run.status, 0, String(run.stderr));
    const made = file.replace(/^.*\//, "").replace(/\.[a-z]+$/, "." + to.replace(/:.*$/, ""));
    return readFileSync(join(out, made), "utf8").replace(/\r\n/g, "\n");
}

const companion = (file) =>
    spawnSync(cliPath, [ "--batch", file, "--format", "csv" ], {maxBuffer : 1 << 30}).stdout;

describe("a workbook read on the device", () => {
    // The workbook, its CSV export by LibreOffice, the sentence, and lines of the workbook that
    // comes back as LibreOffice shows them: text quoted, dates and numbers bare.
    const cases = [
        [
            "inscrits.xlsx", "inscrits.csv",
            "4 lectures. Feuille «\u00A0Inscrits\u00A0» lue (le classeur en a 2).",
            [
                '"N° adhérent";"Prénom";"Nom";"Née le";"Cotisation";"Ville";"Velmarin";' +
                    '"Dieu Intérieur";"Guide Intérieur";"Voix Intérieure";"Essence du Velmarin";' +
                    '"Erreur"',
                '"00742";"Élodie";"Dupont";15/03/1987;25.5;"Besançon";71;"ANIEL',
                '"00017";"=1+2";"Noël";04/07/2001;12;"Agen";6;'
            ]
        ],
        [ "inscrits.ods", "inscrits.csv", null, null ],
        [ "inscrits.xls", "inscrits.csv", null, null ],
        [
            "adherents.xlsx", "adherents.csv",
            "3 lectures, 1 ligne mal formée (ligne 8 : ni " +
                "prénom ni nom : les deux cellules des noms sont vides).",
            [ '"Dupont";"Jean-Pierre";"+33 6 12 34 56 78";-12.5;"=1+2";' ]
        ],
        [ "adherents.ods", "adherents.csv", null, null ],
        [ "adherents.xls", "adherents.csv", null, null ],
    ];
    test("each gives its CSV export's readings, row for row, and comes back typed as it was, " +
             "with the readings",
         {skip : !cliAvailable() && "no velmarin-cli to compare with"}, async () => {
             await open();
             for (const [name, exported, sentence, lines] of cases) {
                 await browser.upload("#fichierListe", join(sheets, name));
                 const done = await settled();
                 const base = name.replace(/\..*$/, "");
                 const kind = name.endsWith(".ods") ? "ods" : "xlsx";
                 const like = cases.find(([ n ]) => n === `${base}.xlsx`);
                 assert.equal(done.phrase, sentence ?? like[2], name);
                 assert.deepEqual(
                     done.classeur,
                     [ `Télécharger ${base}-lectures.${kind}`, `${base}-lectures.${kind}` ]);
                 assert.deepEqual(done.csv,
                                  [ `Télécharger ${base}-lectures.csv`, `${base}-lectures.csv` ]);
                 assert.equal(done.focus, "listeTelechargerClasseur");
                 assert.equal(done.annonce, done.phrase, "the sentence is said");
                 const expected = readings(companion(join(sheets, exported)));
                 assert.deepEqual(readings(await bytesOf("sortieListe")), expected,
                                  `${name}: the readings of ${exported}`);
                 const workbook = await bytesOf("classeurListe");
                 // An ODS opens with its mimetype, stored, as strict readers require.
                 if (kind === "ods")
                     assert.equal(workbook.subarray(0, 84).toString("latin1"),
                                  "PK\x03\x04\x14\x00\x00\x00\x00\x00" +
                                      workbook.subarray(10, 30).toString("latin1") +
                                      "mimetypeapplication/vnd.oasis.opendocument.spreadsheet",
                                  name);
                 if (!soffice || (lines === null && kind === "xlsx"))
                     continue;
                 const file = join(work, `${base}-lectures.${kind}`);
                 writeFileSync(file, workbook);
                 const shown = asLibreOfficeShowsIt(file);
                 for (const line of lines ?? like[3])
                     assert.ok(shown.includes(line), `${name}: « ${line} » in\n${shown}`);
                 // The reading's columns, as the CSV has them (without Ligne and Autres).
                 const rows = csvRows(shown);
                 const back = rows.slice(rows.findIndex((row) => row.includes("Velmarin")))
                                  .map((row) => row.slice(-6));
                 assert.deepEqual(back, expected.map((row) => row.slice(1, 7)),
                                  `${name}: the readings in the workbook`);
                 if (base !== "inscrits")
                     continue;
                 // The header bold, the angels' texts wrapped (the sheets given have neither).
                 const flat = asLibreOfficeShowsIt(file, "fods");
                 const header =
                     /<table:table-cell table:style-name="([^"]+)"[^>]*>\s*<text:p>N° adhérent</
                         .exec(flat);
                 assert.ok(header, `${name}: the header's cell has a style`);
                 const style =
                     new RegExp(`<style:style style:name="${header[1]}"[^]*?</style:style>`);
                 assert.match(style.exec(flat)[0], /fo:font-weight="bold"/, `${name}: bold`);
                 assert.match(flat, /fo:wrap-option="wrap"/, `${name}: the texts wrapped`);
             }
         });

    // Hostile or misnamed files, made here: each gets its sentence (and no hang).
    const bomb = () => {
        const file = join(work, "bombe.xlsx");
        spawnSync("python3", [
            "-c", `
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", "<Types/>")
    with z.open("xl/worksheets/sheet1.xml", "w") as f:
        for _ in range(300):
            f.write(b" " * (1 << 20))`,
            file
        ]);
        return readFileSync(file);
    };
    const encrypted = () => {
        // An encrypted workbook is a compound file of two streams, whatever its cipher.
        const cfb = XLSX.CFB.utils.cfb_new();
        XLSX.CFB.utils.cfb_add(cfb, "/EncryptionInfo", Buffer.from([ 4, 0, 4, 0, 0x40, 0, 0, 0 ]));
        XLSX.CFB.utils.cfb_add(cfb, "/EncryptedPackage", Buffer.alloc(600, 7));
        return XLSX.CFB.write(cfb, {type : "buffer"});
    };
    const withSheet = (cells, change = (xml) => xml) => {
        const sheet = XLSX.utils.aoa_to_sheet([ [ "Prénom", "Nom" ], [ "Jean", "Dupont" ] ]);
        Object.assign(sheet, cells);
        const book = XLSX.utils.book_new();
        XLSX.utils.book_append_sheet(book, sheet, "Liste");
        const zip = XLSX.CFB.read(XLSX.write(book, {bookType : "xlsx", type : "buffer"}),
                                  {type : "buffer"});
        const part = XLSX.CFB.find(zip, "/xl/worksheets/sheet1.xml");
        part.content = Buffer.from(change(Buffer.from(part.content).toString("utf8")));
        part.size = part.content.length;
        return XLSX.CFB.write(zip, {fileType : "zip", type : "buffer"});
    };
    const q = (text) => `«\u00A0${text}\u00A0»`;
    const hostile = [
        [
            "a zip bomb", "bombe.xlsx", bomb,
            /^Le classeur «\u00A0bombe\.xlsx\u00A0» est refusé : décompressé, il dépasserait 256\u00A0Mio/
        ],
        [
            "an encrypted workbook", "chiffre.xlsx", encrypted,
            `Le classeur ${
                q("chiffre.xlsx")} est protégé par un mot de passe : enregistrez-le sans mot de passe dans votre tableur, puis lisez-le de nouveau.`
        ],
        [
            "a corrupt workbook", "abime.xlsx",
            () => readFileSync(join(sheets, "inscrits.xlsx")).subarray(0, 2000),
            `Le classeur ${
                q("abime.xlsx")} est abîmé ou incomplet : ouvrez-le dans votre tableur et enregistrez-le de nouveau.`
        ],
        [
            "a sheet of a million columns", "colonnes.xlsx",
            () => withSheet(
                {},
                (xml) =>
                    xml.replace(/<dimension ref="[^"]*"\/>/, '<dimension ref="A1:BDWGN2"/>')
                        .replace(
                            "</row></sheetData>",
                            '<c r="BDWGN2" t="inlineStr"><is><t>x</t></is></c></row></sheetData>')),
            `La feuille ${q("Liste")} du classeur ${
                q("colonnes.xlsx")} a trop de colonnes : avec les 6 des lectures, elle dépasserait les 16\u00A0384 d’un tableur ; elle n’est pas lue.`
        ],
        [
            "a row of a million repeated cells", "colonnes.ods",
            () => {
                const file = join(work, "colonnes.ods");
                spawnSync("python3", [
                    "-c", `
import sys, zipfile
ns = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"')
cell = '<table:table-cell office:value-type="string"%s><text:p>%s</text:p></table:table-cell>'
rows = ('<table:table-row>' + cell % ('', 'Prénom') + cell % ('', 'Nom') + '</table:table-row>'
        '<table:table-row>' + cell % (' table:number-columns-repeated="1000000"', 'x') +
        '</table:table-row>')
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("mimetype", "application/vnd.oasis.opendocument.spreadsheet")
    z.writestr("styles.xml", '<office:document-styles %s office:version="1.2"/>' % ns)
    z.writestr("META-INF/manifest.xml", '<manifest:manifest xmlns:manifest='
               '"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"><manifest:file-entry '
               'manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
               '</manifest:manifest>')
    z.writestr("content.xml", '<office:document-content %s office:version="1.2"><office:body>'
               '<office:spreadsheet><table:table table:name="Liste">%s</table:table>'
               '</office:spreadsheet></office:body></office:document-content>' % (ns, rows),
               zipfile.ZIP_DEFLATED)`,
                    file
                ]);
                return readFileSync(file);
            },
            `La feuille ${q("Liste")} du classeur ${
                q("colonnes.ods")} a trop de colonnes : avec les 6 des lectures, elle dépasserait les 16\u00A0384 d’un tableur ; elle n’est pas lue.`
        ],
        [
            "formulas without their values", "formules.xlsx",
            () => withSheet(
                {A3 : {t : "n", f : "1+2"}, B3 : {t : "n", f : "A3*2"}, "!ref" : "A1:B3"}),
            `Le classeur ${q("formules.xlsx")} a des formules sans valeur enregistrée (feuille ${
                q("Liste")}, A3, B3) : ouvrez-le dans votre tableur et enregistrez-le, pour qu’il garde leurs valeurs.`
        ],
        [
            "a workbook named .csv", "inscrits-classeur.csv",
            () => readFileSync(join(sheets, "inscrits.xlsx")),
            `4 lectures. Feuille ${q("Inscrits")} lue (le classeur en a 2). ${
                q("inscrits-classeur.csv")} est un classeur XLSX malgré son nom : il est lu comme tel.`
        ],
        [
            "a CSV named .xlsx", "first-last.xlsx",
            () => readFileSync(join(sheets, "first-last.csv")),
            `1 lecture. ${
                q("first-last.xlsx")} est un fichier texte malgré son nom : il est lu comme une liste CSV.`
        ],
    ];
    test("hostile or misnamed files get one sentence each", async () => {
        await open();
        for (const [what, name, make, sentence] of hostile) {
            writeFileSync(join(work, name), make());
            await browser.upload("#fichierListe", join(work, name));
            const done = await settled();
            if (sentence instanceof RegExp)
                assert.match(done.phrase, sentence, what);
            else
                assert.equal(done.phrase, sentence, what);
            assert.equal(done.annonce, done.phrase, `${what}: said`);
            const read = /lectures?\./.test(done.phrase);
            assert.equal(done.csv !== null, read, `${what}: a CSV only where it was read`);
            assert.equal(done.classeur !== null, read && name.endsWith(".csv"), what);
        }
    });

    test("Annuler stops a workbook being read, at once", async () => {
        // 100,000 rows: seconds of the library's work in the worker.
        const rows = [ [ "Prénom", "Nom" ] ];
        for (let i = 0; i < 100000; ++i)
            rows.push([ "Élodie", "Dupont" ]);
        const book = XLSX.utils.book_new();
        XLSX.utils.book_append_sheet(book, XLSX.utils.aoa_to_sheet(rows), "Liste");
        const file = join(work, "longue.xlsx");
        writeFileSync(file, XLSX.write(book, {bookType : "xlsx", type : "buffer"}));
        await open();
        await browser.upload("#fichierListe", file);
        await waitFor("the workbook to show as being read", async () => (await state()).travail);
        await browser.click("#btAnnuler");
        const stopped = await state();
        assert.deepEqual([ stopped.travail, stopped.focus, stopped.annonce ],
                         [ false, "btListe", "Lecture de la liste annulée." ]);
        await new Promise((resolve) => setTimeout(resolve, 1000));
        assert.equal(
            await browser.execute('return document.getElementById("listeResultat").hidden'), true,
            "nothing comes after Annuler");
    });

    // A page opened from a file reads a list in a worker started from its script's text (a blob:
    // address), which cannot load the library by a relative address: the page then reads the
    // workbook itself, with the same sentence and the same workbook back.
    test("opened from a file, a workbook is read as from a host", async () => {
        const file = join(sheets, "adherents.xlsx");
        await open();
        await browser.upload("#fichierListe", file);
        const served = await settled();
        await browser.navigate(pathToFileURL(join(pageDir, "index.html")).href);
        await browser.upload("#fichierListe", file);
        const local = await settled();
        assert.deepEqual([ local.phrase, local.classeur, local.csv ],
                         [ served.phrase, served.classeur, served.csv ]);
    });

    for (const scheme of ["light", "dark"]) {
        test(`axe-core: no violation, ${scheme} preference, a workbook read and one refused`,
             () => schemes.run(scheme, async (b) => {
                 await open(b);
                 await b.upload("#fichierListe", join(sheets, "inscrits.ods"));
                 await settled(b);
                 assert.deepEqual(await audit(b), [], "done");
                 writeFileSync(join(work, "chiffre.xlsx"), encrypted());
                 await b.upload("#fichierListe", join(work, "chiffre.xlsx"));
                 await settled(b);
                 assert.deepEqual(await audit(b), [], "refused");
             }));
    }

    test("the library waits for a workbook, then is kept offline, through a new version too",
         async (t) => {
             // A copy of the page, whose service worker the test then changes, as a new build
             // would.
             const copy = mkdtempSync(join(tmpdir(), "velmarin-page-"));
             cpSync(pageDir, copy, {recursive : true});
             const site = await serve(copy);
             let stopped = false;
             const cachesNow = () => browser.executeAsync(`
          const done = arguments[arguments.length - 1];
          caches.keys().then(done, (e) => done(String(e)));`);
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
                     t.skip(
                         "no service worker installed for this page in this engine's automation");
                     return;
                 }
                 await waitFor(
                     "the page to be controlled",
                     () => browser.execute("return navigator.serviceWorker.controller !== null"));
                 const library = (url) => url.startsWith("/xlsx.");
                 assert.ok(!site.requested.some(library), "first visit");
                 const [first] = await cachesNow();

                 await open(browser, site.origin);
                 await browser.upload("#fichierListe", join(sheets, "inscrits.xlsx"));
                 assert.match((await settled()).phrase, /^4 lectures\./);
                 assert.equal(site.requested.filter(library).length, 1);

                 // A new version replaces the cache; the library goes with it, not fetched again.
                 const sw = join(copy, "sw.js");
                 writeFileSync(sw, readFileSync(sw, "utf8").replace(first, `${first}-neuf`));
                 await browser.navigate(`${site.origin}/index.html`);
                 await waitFor("the new version to take over", async () => {
                     const names = await cachesNow();
                     return names.length === 1 && names[0] === `${first}-neuf`;
                 });
                 assert.equal(site.requested.filter(library).length, 1);

                 await site.close();
                 stopped = true;
                 await open(browser, site.origin);
                 await browser.upload("#fichierListe", join(sheets, "inscrits.xlsx"));
                 const done = await settled();
                 assert.match(done.phrase, /^4 lectures\./);
                 assert.ok(done.classeur);
             } finally {
                 if (!stopped)
                     await site.close();
                 rmSync(copy, {recursive : true, force : true});
             }
         });
});
