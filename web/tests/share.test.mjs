// SPDX-License-Identifier: GPL-3.0-or-later
// Sharing and printing a reading, in a real browser over a local http:// server: the links that
// open the page on a reading, "Partager" through the clipboard or the share sheet, and the printed
// page.
import assert from "node:assert/strict";
import {execFileSync} from "node:child_process";
import {existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {after, before, describe, test} from "node:test";

import {cliAvailable, cliReadings} from "./cli.mjs";
import {expectedFields, noFields, readFields} from "./fields.mjs";
import {serve} from "./serve.mjs";
import {Browser, Keys, waitFor} from "./webdriver.mjs";

const pageDir = process.env.VELMARIN_PAGE;
let browser;
let server;
let opened = 0;

// What only Chromium's DevTools protocol offers (the clipboard permission, the print media) is
// checked in Chromium alone.
const devtools = () => (browser.engine ?? "chromium") === "chromium";
const kNoDevtools = "needs Chromium's DevTools protocol";

// Records the page's errors: uncaught errors and failed loads, rejected promises nobody handles,
// and Content-Security-Policy violations. Where the engine's driver can (see onNewDocument in
// webdriver.mjs), the browser runs it in each document before the page's own script; elsewhere
// open() runs it once the page is ready, so that what the case does after that is still checked.
const recorder = `window.erreursRelevees = [];
  addEventListener("error", (e) => erreursRelevees.push("error " + (e.message || e.target.outerHTML)), true);
  addEventListener("unhandledrejection", (e) => erreursRelevees.push("rejection " + e.reason));
  addEventListener("securitypolicyviolation", (e) => erreursRelevees.push("csp " + e.violatedDirective));`;

const readNames =
    'return [document.getElementById("edtPrenom").value, document.getElementById("edtNom").value];';
const press = `
  document.getElementById("edtPrenom").value = arguments[0];
  document.getElementById("edtNom").value = arguments[1];
  document.getElementById("btChercher").click();`;

// The link as URLSearchParams writes it, independently of the page's own code.
const fragment = (prenom, nom) => "#" + new URLSearchParams({prenom, nom});

// Opens the page as a new document (each with its own query), with a fragment, and waits until it
// is ready.
async function open(hash = "") {
    const url = `${server.origin}/index.html?ouverture=${++opened}${hash}`;
    await browser.navigate(url);
    assert.ok(await browser.execute('return document.documentElement.dataset.pret === "oui"'),
              "the page is ready");
    if (!browser.onNewDocument)
        await browser.execute(recorder);
    return url;
}

// The case's last check, as a subtest of its own: the page recorded no error. Where the recorder
// could only start once the page was ready, the errors of its loading are a subtest reported as
// skipped, with the reason.
async function noErrors(t) {
    const fromStart = Boolean(browser.onNewDocument);
    await t.test(
        fromStart ? "no error on the page" : "no error once the page is ready", async () => {
            assert.deepEqual(await browser.execute("return window.erreursRelevees ?? null"), []);
        });
    if (!fromStart) {
        await t.test("no error while the page loads",
                     (check) => check.skip(
                         `${browser.engine}: its driver runs no script before the page's own`));
    }
}

// The live region's line as it shows on screen: the announcement of a reading is only spoken.
const shownMessage = `
  return [...document.getElementById("annonce").childNodes]
    .filter((n) => !n.classList?.contains("lecteur-seul")).map((n) => n.textContent).join("");`;

// The live region's message, once there is one.
const message = () => waitFor("a message in the live region", () => browser.execute(shownMessage));

before(async () => {
    assert.ok(pageDir && existsSync(join(pageDir, "index.html")),
              `VELMARIN_PAGE (${pageDir}) holds no page`);
    server = await serve(pageDir);
    browser = await Browser.start();
    if (browser.onNewDocument)
        await browser.onNewDocument(recorder);
});

after(async () => {
    await browser?.quit();
    await server?.close();
});

describe("a link opens the page on its reading", () => {
    const names = [
        [ "Jean Dupont", "Jean", "Dupont" ],
        [ "accents, precomposed", "Hélène", "Françoise" ],
        [ "accents, decomposed", "He\u0301le\u0300ne", "Franc\u0327oise" ],
        [ "apostrophes and hyphens", "Anne-Marie", "D'Estaing" ],
        [ "a typographic apostrophe and spaces", "Jean Pierre", "O’Neil Le Goff" ],
        [ "both names empty", "", "" ],
        [ "an empty first name", "", "Dupont" ],
        [ "non-Latin scripts", "한국", "Ωμέγα" ],
        [ "characters outside the BMP", "J😀ean", "𝔇upont" ],
        [ "the link's own syntax in the names", "Jean+Luc & Co", "#100 % = oui ?" ],
    ];
    let records;
    before(() => {
        if (cliAvailable())
            records = cliReadings(names.map(([, prenom, nom ]) => [prenom, nom]));
    });

    for (const [index, [ tag, prenom, nom ]] of names.entries()) {
        test(tag, async (t) => {
            if (!records)
                return t.skip("no velmarin-cli");
            const url = await open(fragment(prenom, nom));
            assert.deepEqual(await browser.execute(readNames), [ prenom, nom ]);
            assert.deepEqual(await browser.execute(readFields), expectedFields(records[index]));
            assert.equal(await browser.url(), url, "the address is left as it was");
            await noErrors(t);
        });
    }

    test("the focus is in Prénom with the name selected, as at any start", async () => {
        await open(fragment("Gaël", "Dupont"));
        assert.deepEqual(await browser.execute(`const e = document.activeElement;
          return [e.id, e.selectionStart, e.selectionEnd];`),
                         [ "edtPrenom", 0, 4 ]);
    });

    test("another link in the same tab shows its own reading, and going back the first one",
         async (t) => {
             const first = await open(fragment("Jean", "Dupont"));
             const jean = await browser.execute(readFields);
             assert.equal(jean.essence, "Alchimie");
             await browser.execute("location.hash = arguments[0];", fragment("Gaël", "Dupont"));
             assert.deepEqual(await browser.execute(readNames), [ "Gaël", "Dupont" ]);
             assert.equal((await browser.execute(readFields)).essence, "Armes pour le combat");
             // A press of other names in between: the link goes from the address, which never
             // takes the typed names.
             await browser.execute(press, "Bcd", "Fgh");
             assert.equal(await browser.url(), first.replace(/#.*/, ""));
             await browser.execute("history.back();");
             await browser.executeAsync(`const done = arguments[0];
               const check = () => document.getElementById("edtPrenom").value === "Jean" ? done() : setTimeout(check, 20);
               check();`);
             assert.deepEqual(await browser.execute(readNames), [ "Jean", "Dupont" ]);
             assert.deepEqual(await browser.execute(readFields), jean);
             // A fragment that is no link leaves the reading as it is.
             await browser.execute('location.hash = "#haut";');
             assert.deepEqual(await browser.execute(readFields), jean);
             await noErrors(t);
         });
});

describe("after a press the address matches the names shown or holds none", () => {
    // tag, the link opened, the names pressed, the fragment left
    const rows = [
        [ "other names: the link goes", fragment("Jean", "Dupont"), [ "Paul", "Dupont" ], "" ],
        [
            "the link's own names: it stays", fragment("Jean", "Dupont"), [ "Jean", "Dupont" ],
            fragment("Jean", "Dupont")
        ],
        [ "a fragment that is no link stays", "#haut", [ "Paul", "Dupont" ], "#haut" ],
    ];
    for (const [tag, hash, [ prenom, nom ], left] of rows) {
        test(tag, async (t) => {
            const url = await open(hash);
            await browser.execute(press, prenom, nom);
            assert.equal(await browser.url(), url.replace(/#.*/, "") + left);
            // A reload shows what the address holds: the link's reading, or empty boxes.
            await browser.execute("window.avantRechargement = true; location.reload();");
            await waitFor("the page to reload",
                          () => browser
                                    .execute(`return !window.avantRechargement &&
                                         document.documentElement.dataset.pret === "oui"`)
                                    .catch(() => false));
            assert.deepEqual(await browser.execute(readNames),
                             left.startsWith("#prenom") ? [ "Jean", "Dupont" ] : [ "", "" ]);
            if (!browser.onNewDocument) // the reloaded document has no recorder yet
                await browser.execute(recorder);
            await noErrors(t);
        });
    }

    test("the same link opened again after a press of other names shows its reading", async () => {
        const url = await open(fragment("Jean", "Dupont"));
        await browser.execute(press, "Paul", "Dupont");
        // As a click on the link does: the address of the page, with the link's fragment.
        await browser.execute("location.href = arguments[0];", url);
        assert.deepEqual(await browser.execute(readNames), [ "Jean", "Dupont" ]);
        assert.equal((await browser.execute(readFields)).essence, "Alchimie");
        assert.equal(await browser.url(), url);
    });
});

describe("a link longer than 65,536 characters after the # is not read, and the page says so", () => {
    // tag, fragment: names beyond the bound, and a megabyte of them, which once took tens
    // of seconds to read and gave another reading where a box keeps fewer characters.
    const long = [
        [
            "one character too many",
            `#prenom=${"J".repeat(65537 - "prenom=&nom=Dupont".length)}&nom=Dupont`
        ],
        [ "1 MB of names", `#prenom=${"Jean".repeat(250000)}&nom=Dupont` ],
        [
            "200,000 characters of no link", "#" +
                                                 "%&=".repeat(66667)
        ],
    ];
    for (const [tag, hash] of long) {
        test(tag, async (t) => {
            await open(hash);
            assert.deepEqual(await browser.execute(readNames), [ "", "" ]);
            assert.deepEqual(await browser.execute(readFields), noFields);
            assert.equal(
                await browser.execute(shownMessage),
                `Ce lien n’a pas été ouvert : il compte ${
                    (hash.length - 1)
                        .toLocaleString("fr-FR")
                        .replace(
                            /\s/g,
                            "\u00A0")} caractères après «\u00A0#\u00A0», plus que les 65\u00A0536 qu’un lien de lecture peut avoir. Il a sans doute été abîmé en route : demandez-le de nouveau, ou saisissez les noms.`);
            // A press goes on as usual, and takes the link out of the address.
            await browser.execute(press, "Jean", "Dupont");
            assert.equal((await browser.execute(readFields)).essence, "Alchimie");
            assert.equal(await browser.execute(shownMessage), "");
            assert.ok(!(await browser.url()).includes("#"));
            await noErrors(t);
        });
    }
});

describe("a hostile fragment leaves the page working, with no error and nothing injected", () => {
    const markup = '<img src="x" onerror="document.title=1">';
    const script = "<script>document.title=2</script>";
    // tag, fragment, the boxes' names (null: the page opens as usual)
    const fragments = [
        [
            "malformed percent escapes", "#prenom=Ga%C3%ABl%&nom=Du%zzpont%E9",
            [ "Gaël%", "Du%zzpont\uFFFD" ]
        ],
        [ "unknown keys only", "#couleur=bleu&x=%", null ],
        [ "one name only", "#nom=Dupont&autre=1", [ "", "Dupont" ] ],
        [ "a name given twice", "#prenom=Jean&prenom=Paul&nom=Dupont", [ "Jean", "Dupont" ] ],
        [
            "markup, encoded and raw", `#prenom=${encodeURIComponent(markup)}&nom=${script}`,
            [ markup, script ]
        ],
        [
            "65,536 characters after the #, the most a link may have",
            `#prenom=${"J".repeat(65536 - "prenom=&nom=Dupont".length)}&nom=Dupont`,
            [ "J".repeat(65536 - "prenom=&nom=Dupont".length), "Dupont" ]
        ],
        [
            "20,000 characters of no link",
            "#" +
                "%&=".repeat(6667),
            null
        ],
        [ "an empty fragment", "#", null ],
    ];
    for (const [tag, hash, names] of fragments) {
        test(tag, async (t) => {
            await open(hash);
            const page = await browser.execute(`return [document.title,
              document.querySelectorAll("img, script, iframe, object, embed").length,
              document.getElementById("Form1").children.length]`);
            // The title names the reading shown, as text.
            const title = (names ?? [ "", "" ]).join(" ").replace(/\s+/g, " ").trim();
            assert.deepEqual(page, [
                title === "" ? "Le Velmarin des Lettres" : `${title} — Le Velmarin des Lettres`, 1,
                15
            ]);
            assert.deepEqual(await browser.execute(readNames), names ?? [ "", "" ]);
            const fields = await browser.execute(readFields);
            if (names === null) {
                assert.deepEqual(fields, noFields);
            } else if (cliAvailable()) {
                assert.deepEqual(fields, expectedFields(cliReadings([ names ])[0]));
            } else {
                t.diagnostic("no velmarin-cli: the reading is only checked to be there");
                assert.match(fields.velmarin, /^\d+$/);
            }
            await browser.execute(press, "Jean", "Dupont");
            assert.equal((await browser.execute(readFields)).essence, "Alchimie");
            await noErrors(t);
        });
    }
});

describe("Partager", () => {
    // Gaël Dupont as the clipboard holds it, before the link.
    const gael = [
        "Le Velmarin des Lettres",
        "",
        "Prénom : Gaël",
        "Nom : Dupont",
        "",
        "Dieu Intérieur",
        "YEIAYEL",
        "La droite de Dieu.",
        "",
        "Guide Intérieur",
        "LELAEL",
        "Dieu louable.",
        "",
        "Voix Intérieure",
        "HAKAMIAH",
        "Dieu qui érige l’univers.",
        "",
        "Velmarin : 44",
        "Essence du Velmarin : Armes pour le combat",
        "",
    ].join("\n");
    // No share sheet, and a clipboard that records what it is given and may refuse it.
    const stubs = `
      const refuse = arguments[0];
      delete Navigator.prototype.share;
      delete Navigator.prototype.canShare;
      window.copies = [];
      Object.defineProperty(navigator, "clipboard", { configurable: true, value: { writeText: (text) => {
        copies.push(text);
        return refuse ? Promise.reject(new DOMException("refusé", "NotAllowedError")) : Promise.resolve();
      } } });`;

    test("is off until the first reading, then comes after the fields in the tab order",
         async () => {
             await open();
             assert.equal(await browser.execute("return btPartager.disabled"), true);
             await browser.type("#edtPrenom", "Jean");
             await browser.type("#edtNom", "Dupont");
             await browser.click("#btChercher");
             assert.equal(await browser.execute("return btPartager.disabled"), false);
             await browser.execute('document.getElementById("edtEssence").focus();');
             await browser.press(Keys.TAB);
             assert.equal(await browser.execute("return document.activeElement.id"), "btPartager");
         });

    test(
        "with no share sheet it copies the reading of the last press and says so; its link gives the reading back",
        async (t) => {
            if (!devtools())
                return t.skip(`the clipboard permission ${kNoDevtools}`);
            const url = await open();
            await browser.cdp("Browser.grantPermissions", {
                origin : server.origin,
                permissions : [ "clipboardReadWrite", "clipboardSanitizedWrite" ]
            });
            await browser.execute(
                "delete Navigator.prototype.share; delete Navigator.prototype.canShare;");
            await browser.type("#edtPrenom", "Gaël");
            await browser.type("#edtNom", "Dupont");
            await browser.click("#btChercher");
            const reading = await browser.execute(readFields);
            // Typed after the press: not shared.
            await browser.type("#edtNom", "-Martin");
            await browser.click("#btPartager");
            assert.equal(await message(), "Lecture copiée dans le presse-papiers.");
            const copied = await browser.executeAsync(
                "const done = arguments[0]; navigator.clipboard.readText().then(done, (e) => done(String(e)));");
            const link = url + "#prenom=Ga%C3%ABl&nom=Dupont";
            assert.equal(copied, gael + "\n" + link + "\n");
            assert.equal(await browser.url(), url, "sharing leaves the address as it was");
            await browser.navigate("about:blank");
            await browser.navigate(link);
            assert.deepEqual(await browser.execute(readNames), [ "Gaël", "Dupont" ]);
            assert.deepEqual(await browser.execute(readFields), reading);
            await noErrors(t);
        });

    // Where neither the share sheet nor the clipboard takes the reading, it waits in a field,
    // selected and focused, under the reason and what to do; the next reading puts it away.
    const manual = `
      const field = document.getElementById("partageTexte");
      return { shown: !document.getElementById("partageManuel").hidden && field.getClientRects().length > 0,
               focus: document.activeElement.id, text: field.value,
               selected: field.selectionStart === 0 && field.selectionEnd === field.value.length,
               said: document.getElementById("partageConsigne").textContent,
               description: field.getAttribute("aria-describedby") };`;
    const whatToDo = / Copiez la lecture et son lien dans le champ ci-dessous \(Ctrl\+C/;

    async function sharedByHand(b, url, cause) {
        const m = await b.execute(manual);
        assert.ok(m.shown, "the field shows");
        assert.deepEqual([ m.focus, m.selected, m.description ],
                         [ "partageTexte", true, "partageConsigne" ]);
        assert.equal(m.text,
                     gael + "\n" + url.replace(/#.*/, "") + "#prenom=Ga%C3%ABl&nom=Dupont\n");
        assert.match(m.said, cause);
        assert.match(m.said, whatToDo);
        assert.match(m.said, / «\u00A0Copier\u00A0» /, "the quotes held to their word");
        await b.execute(press, "Jean", "Dupont");
        assert.equal((await b.execute(manual)).shown, false, "gone at the next reading");
    }

    // tag, what the clipboard does (null: there is none), the reason given
    const failures = [
        [ "no clipboard at all", null, /^Ce navigateur ne donne pas accès au presse-papiers\./],
        [
            "the clipboard refused", "NotAllowedError",
            /^Le navigateur a refusé l’accès au presse-papiers à cette page\./
        ],
        [
            "the clipboard failing otherwise", "DataError",
            /^La copie dans le presse-papiers a échoué \(DataError: .*\)\./
        ],
    ];
    for (const [tag, refusal, cause] of failures) {
        test(`${tag}: the reading and its link to copy by hand, and why`, async () => {
            const url = await open();
            await browser.execute(stubs, refusal !== null);
            if (refusal === null)
                await browser.execute(
                    "Object.defineProperty(navigator, 'clipboard', { configurable: true, value: undefined });");
            else if (refusal !== "NotAllowedError")
                await browser.execute(
                    `navigator.clipboard.writeText = () => Promise.reject(new DOMException("trop", "${
                        refusal}"));`);
            await browser.execute(press, "Gaël", "Dupont");
            await browser.click("#btPartager");
            await waitFor("the text to copy by hand",
                          async () => (await browser.execute(manual)).shown);
            await sharedByHand(browser, url, cause);
            assert.equal(await browser.execute(shownMessage), "");
        });
    }

    test("a page that is not a secure context has no clipboard, and says so", async (t) => {
        if (!devtools())
            return t.skip(`${browser.engine}: a host name other than localhost is mapped to this ` +
                          "machine through Chromium's own switch");
        const insecure =
            await Browser.start({args : [ "--host-resolver-rules=MAP partage.test 127.0.0.1" ]});
        try {
            const url = `http://partage.test:${new URL(server.origin).port}/index.html`;
            await insecure.navigate(url);
            assert.deepEqual(await insecure.execute(
                                 "return [window.isSecureContext, typeof navigator.clipboard]"),
                             [ false, "undefined" ]);
            await insecure.type("#edtPrenom", "Gaël");
            await insecure.type("#edtNom", "Dupont");
            await insecure.click("#btChercher");
            await insecure.click("#btPartager");
            await sharedByHand(
                insecure, url,
                /^Le navigateur ne permet de copier dans le presse-papiers que depuis une page sécurisée \(une adresse en https:\/\/\), et celle-ci ne l’est pas\./);
        } finally {
            await insecure.quit();
        }
    });

    test(
        "the share sheet gets the names in its title, the reading and the link; cancelled, nothing is copied",
        async () => {
            const url = await open();
            await browser.execute(stubs + `
               window.partages = [];
               window.reponse = () => Promise.resolve();
               Object.defineProperty(navigator, "share", { configurable: true, value: (data) => {
                 partages.push(data);
                 return reponse();
               } });
               Object.defineProperty(navigator, "canShare", { configurable: true, value: () => true });`,
                                  false);
            await browser.execute(press, "Gaël", "Dupont");
            await browser.click("#btPartager");
            await waitFor("the share sheet", () => browser.execute("return partages.length === 1"));
            // The reading's whole text, as the clipboard gets it, the link apart.
            const shared = {
                title : "Gaël Dupont — Le Velmarin des Lettres",
                text : gael,
                url : url + "#prenom=Ga%C3%ABl&nom=Dupont"
            };
            assert.deepEqual(await browser.execute("return [partages, copies]"),
                             [ [ shared ], [] ]);
            assert.equal(await browser.execute(shownMessage), "");
            // The user closes the sheet: nothing more.
            await browser.execute(
                'reponse = () => Promise.reject(new DOMException("", "AbortError"));');
            await browser.click("#btPartager");
            await waitFor("the share sheet again",
                          () => browser.execute("return partages.length === 2"));
            assert.deepEqual(await browser.execute("return [partages.length, copies]"), [ 2, [] ]);
            assert.equal(await browser.execute(shownMessage), "");
            // The sheet fails: the clipboard instead.
            await browser.execute(
                'reponse = () => Promise.reject(new DOMException("", "NotAllowedError"));');
            await browser.click("#btPartager");
            assert.equal(await message(), "Lecture copiée dans le presse-papiers.");
            assert.equal((await browser.execute("return copies")).length, 1);
        });
});

describe("a shared link's preview", () => {
    test("Open Graph and a card: the title, a description and the icon, the same for every reading",
         async () => {
             await open("#prenom=Jean&nom=Dupont");
             const meta = await browser.execute(`
               const m = {};
               for (const e of document.querySelectorAll('meta[property^="og:"], meta[name^="twitter:"]'))
                 m[e.getAttribute("property") || e.getAttribute("name")] = e.content;
               return m;`);
             assert.equal(meta["og:title"], "Le Velmarin des Lettres");
             assert.match(meta["og:description"],
                          /^La lecture des lettres d’un prénom et d’un nom/);
             assert.equal(meta["og:type"], "website");
             assert.equal(meta["twitter:card"], "summary");
             const image = await fetch(new URL(meta["og:image"], server.origin + "/"));
             assert.equal(image.headers.get("content-type"), "image/png");
             assert.ok(!JSON.stringify(meta).includes("Dupont"), "no names");
         });
});

describe("printing", () => {
    // Long names and the longest texts of the tables, so that a cut would show.
    const prenom = "Marie-Bernadette Geneviève";
    const nom = "de La Rochefoucauld-Montmorency";

    test(
        "in the print media the controls and the boxes' chrome are gone, the angels in bold, nothing clipped",
        async (t) => {
            if (!devtools())
                return t.skip(`emulating the print media ${kNoDevtools}`);
            await open(fragment(prenom, nom));
            await browser.cdp("Emulation.setEmulatedMedia", {media : "print"});
            try {
                const printed = await browser.execute(`
                   const shown = (id) => document.getElementById(id).getClientRects().length > 0;
                   const fields = ["impPrenom", "impNom", "redtDieu", "redtGuide", "redtVoix", "edtVelmarin", "edtEssence"]
                     .map((id) => document.getElementById(id));
                   return {
                     controls: ["btChercher", "btPartager", "annonce", "edtPrenom", "edtNom"].filter(shown),
                     names: [document.getElementById("impPrenom").textContent,
                             document.getElementById("impNom").textContent],
                     chrome: fields.filter((e) => { const s = getComputedStyle(e);
                       return s.borderTopWidth !== "0px" || s.backgroundColor !== "rgba(0, 0, 0, 0)" ||
                         s.outlineStyle !== "none"; }).map((e) => e.id),
                     clipped: fields.filter((e) => e.scrollWidth > e.clientWidth || e.scrollHeight > e.clientHeight)
                       .map((e) => e.id),
                     angels: ["redtDieu", "redtGuide", "redtVoix"].map((id) =>
                       getComputedStyle(document.querySelector("#" + id + " span")).fontWeight),
                     order: fields.map((e) => Math.round(e.getBoundingClientRect().top))
                       .every((top, i, tops) => i === 0 || top > tops[i - 1]),
                   };`);
                assert.deepEqual(printed, {
                    controls : [],
                    names : [ prenom, nom ],
                    chrome : [],
                    clipped : [],
                    angels : [ "700", "700", "700" ],
                    order : true
                });
            } finally {
                await browser.cdp("Emulation.setEmulatedMedia", {media : ""});
            }
        });

    // Where the screen shows the essence's wrapped copy (a phone, enlarged text), the sheet
    // still prints the essence once, in its place.
    test("from a phone of 360 × 800, the essence prints once, in its place", async (t) => {
        if (!browser.print)
            return t.skip(`${browser.engine}: its driver cannot print to PDF`);
        const url = `${server.origin}/index.html?ouverture=${++opened}` +
                    "#prenom=Fran%C3%A7ois&nom=%C5%92uvray";
        if (await browser.openAtSize(url, 360, 800) !== "viewport")
            return t.skip(`${browser.engine}: its window cannot be 360 pixels wide`);
        try {
            const essence = await browser.execute(`
              return document.getElementById("Form1").classList.contains("replie") &&
                document.getElementById("edtEssence").value`);
            assert.ok(essence, "the screen shows the wrapped copy");
            const lines = await printedLines(browser, 8.27, 11.69);
            const flat = lines.join(" ");
            assert.equal(flat.split(essence).length - 1, 1, `once: ${flat}`);
            assert.deepEqual(lines.slice(-2), [ "Essence du Velmarin", essence ]);
        } finally {
            await browser.viewport(500, 720);
        }
    });

    test("a name wider than the page prints whole, wrapped, on one page", async (t) => {
        if (!browser.print)
            return t.skip(`${browser.engine}: its driver cannot print to PDF`);
        // Words and spaces: pdftotext joins a word cut at a line's end hyphen by dropping the
        // hyphen, so a hyphenated name would not read back as typed.
        const long = "Marie Bernadette Geneviève ".repeat(12) + "Fin";
        await open(fragment(long, nom));
        const folder = mkdtempSync(join(tmpdir(), "velmarin-print-"));
        try {
            const pdf = join(folder, "lecture.pdf");
            writeFileSync(pdf, await browser.print({width : 8.27, height : 11.69}));
            assert.match(execFileSync("pdfinfo", [ pdf ], {encoding : "utf8"}), /^Pages:\s+1$/m);
            const text = execFileSync("pdftotext", [ pdf, "-" ], {encoding : "utf8"});
            assert.ok(text.replace(/\s+/g, "").includes(long.replace(/\s+/g, "")),
                      "the whole first name is printed");
        } finally {
            rmSync(folder, {recursive : true, force : true});
        }
    });

    for (const [paper, width, height] of [[ "A4", 8.27, 11.69 ], [ "Letter", 8.5, 11 ]]) {
        test(`printed to PDF on ${paper}: one page with the names and the five fields, no control`,
             async (t) => {
                 if (!browser.print)
                     return t.skip(`${browser.engine}: its driver cannot print to PDF`);
                 if (!cliAvailable())
                     return t.skip("no velmarin-cli");
                 const [record] = cliReadings([ [ prenom, nom ] ]);
                 await open(fragment(prenom, nom));
                 const printed = await browser.print({width, height});
                 const folder = mkdtempSync(join(tmpdir(), "velmarin-print-"));
                 try {
                     const pdf = join(folder, "lecture.pdf");
                     writeFileSync(pdf, printed);
                     assert.match(execFileSync("pdfinfo", [ pdf ], {encoding : "utf8"}),
                                  /^Pages:\s+1$/m);
                     const text = execFileSync("pdftotext", [ pdf, "-" ], {encoding : "utf8"});
                     const lines = text.split("\n").map((line) => line.trim()).filter(Boolean);
                     const expected = [
                         "Le Velmarin des Lettres", "Prénom", prenom, "Nom", nom, "Dieu Intérieur",
                         ...record.textes.dieu.split("\n").filter(Boolean), "Guide Intérieur",
                         ...record.textes.guide.split("\n").filter(Boolean), "Voix Intérieure",
                         ...record.textes.voix.split("\n").filter(Boolean), "Velmarin",
                         String(record.velmarin), "Essence du Velmarin", record.textes.essence
                     ];
                     assert.deepEqual(lines, expected);
                 } finally {
                     rmSync(folder, {recursive : true, force : true});
                 }
             });
    }

    // The sheet's text, read back from the PDF, line by line.
    async function printedLines(b, width, height) {
        const folder = mkdtempSync(join(tmpdir(), "velmarin-print-"));
        try {
            const pdf = join(folder, "lecture.pdf");
            writeFileSync(pdf, await b.print({width, height}));
            return execFileSync("pdftotext", [ pdf, "-" ], {encoding : "utf8"})
                .split("\n")
                .map((line) => line.trim())
                .filter(Boolean);
        } finally {
            rmSync(folder, {recursive : true, force : true});
        }
    }

    test("the names printed are those of the reading shown, not what the boxes hold since",
         async (t) => {
             if (!browser.print)
                 return t.skip(`${browser.engine}: its driver cannot print to PDF`);
             await open();
             await browser.type("#edtPrenom", "Jean");
             await browser.type("#edtNom", "Dupont");
             await browser.click("#btChercher");
             await browser.execute('document.getElementById("edtNom").value = "";');
             await browser.type("#edtNom", "Martin");
             const lines = await printedLines(browser, 8.27, 11.69);
             assert.deepEqual(lines.slice(0, 5),
                              [ "Le Velmarin des Lettres", "Prénom", "Jean", "Nom", "Dupont" ]);
             assert.ok(!lines.includes("Martin"));
             assert.equal(lines.at(-1), "Alchimie");
         });

    // Dark text on white: the PDF drawn in grey at 20 dots per inch, where the sheet's edges are
    // white and nearly all of it is light (the text takes little room).
    test("under a dark colour preference, backgrounds printed: dark text on white", async (t) => {
        if (!browser.print)
            return t.skip(`${browser.engine}: its driver cannot print to PDF`);
        const dark = await Browser.start({dark : true});
        const folder = mkdtempSync(join(tmpdir(), "velmarin-print-"));
        try {
            await dark.navigate(`${server.origin}/index.html${fragment("Jean", "Dupont")}`);
            assert.equal(
                await dark.execute('return matchMedia("(prefers-color-scheme: dark)").matches'),
                true);
            for (const [paper, width, height] of [[ "A4", 8.27, 11.69 ], [ "Letter", 8.5, 11 ]]) {
                const pdf = join(folder, `${paper}.pdf`);
                writeFileSync(pdf, await dark.print({width, height}));
                execFileSync("pdftoppm",
                             [ "-gray", "-r", "20", "-singlefile", pdf, join(folder, paper) ]);
                const pgm = readFileSync(join(folder, `${paper}.pgm`));
                const [, w, h] =
                    pgm.toString("latin1", 0, 20).match(/^P5\s+(\d+)\s+(\d+)\s+255\s/).map(Number);
                const pixels = pgm.subarray(pgm.length - w * h);
                const edges = [];
                for (let x = 0; x < w; ++x)
                    edges.push(pixels[x], pixels[(h - 1) * w + x]);
                for (let y = 0; y < h; ++y)
                    edges.push(pixels[y * w], pixels[y * w + w - 1]);
                assert.ok(Math.min(...edges) >= 250, `${paper}: the sheet's edges are white`);
                const darkShare = pixels.filter((v) => v < 128).length / pixels.length;
                assert.ok(darkShare < 0.03, `${paper}: ${(100 * darkShare).toFixed(1)} % dark`);
            }
        } finally {
            rmSync(folder, {recursive : true, force : true});
            await dark.quit();
        }
    });
});
