// SPDX-License-Identifier: GPL-3.0-or-later
// The page at its limits: every essence phrase on the narrowest phones and with enlarged text, a
// phone held sideways and a page zoomed to 400 % after a press, the reading order for the keyboard
// and screen readers, and a browser without WebAssembly or without JavaScript.
import assert from "node:assert/strict";
import {cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {after, before, describe, test} from "node:test";
import {pathToFileURL} from "node:url";

import {Browser, Keys, waitFor} from "./webdriver.mjs";

const pageDir = process.env.VELMARIN_PAGE;
const pageUrl = pathToFileURL(join(pageDir || "", "index.html")).href;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const desktop = {
    width : 500,
    height : 720
};
let browser;
let work;
const chromium = () => browser.engine === "chromium";

before(async () => {
    assert.ok(pageDir && existsSync(join(pageDir, "index.html")),
              `VELMARIN_PAGE (${pageDir}) holds no page`);
    work = mkdtempSync(join(tmpdir(), "velmarin-limites-"));
    browser = await Browser.start(desktop);
});

after(async () => {
    if (browser)
        await browser.quit();
    rmSync(work, {recursive : true, force : true});
});

const ready = async (b = browser) =>
    assert.ok(await b.execute('return document.documentElement.dataset.pret === "oui"'));

// A touch screen of this size in Chromium (its device emulation); elsewhere a viewport, or a
// frame where the engine's window cannot be that narrow.
async function openAs(b, {width, height, touch}, url = pageUrl) {
    if (touch) {
        await b.cdp("Emulation.setDeviceMetricsOverride",
                    {width, height, deviceScaleFactor : 3, mobile : true});
        await b.cdp("Emulation.setTouchEmulationEnabled", {enabled : true, maxTouchPoints : 5});
        await b.navigate(url);
    } else {
        await b.openAtSize(url, width, height);
    }
    await ready(b);
}

async function leave(b, {touch}) {
    if (touch) {
        await b.cdp("Emulation.clearDeviceMetricsOverride");
        await b.cdp("Emulation.setTouchEmulationEnabled", {enabled : false});
    } else {
        await b.viewport(desktop.width, desktop.height);
    }
}

describe("every essence shows whole", () => {
    // The 72 phrases and the apology, from the page's own core: pairs of words of 1 to 12 letters
    // drawn by a fixed sequence until every row has come (within a thousand pairs).
    let phrases;
    before(async () => {
        await browser.navigate(pageUrl);
        await ready();
        phrases = await browser.execute(`
          let seed = 1;
          const draw = () => (seed = (seed * 1103515245 + 12345) % 2147483648);
          const word = () => Array.from({ length: 1 + draw() % 12 }, () => String.fromCharCode(97 + draw() % 26)).join("");
          const rows = new Map();
          for (let i = 0; rows.size < 73 && i < 100000; ++i) {
            const f = VelmarinCore.lecture(word(), word());
            rows.set(f.essence, f.textes.essence);
          }
          return [...rows.entries()].sort((a, b) => a[0] - b[0]).map(([, phrase]) => phrase);`);
        assert.equal(phrases.length, 73, "every row and the apology");
    });

    // Each phrase in the box as the user would see it, once the page has laid it out (the
    // next frame): the box's wrapped copy on top of it, the same size, holding the whole phrase
    // within the screen; or, where there is no copy, the phrase drawn within the box's own line
    // (measured as drawn, which a minimum font size enlarges).
    const measure = `
      const done = arguments[arguments.length - 1];
      const box = document.getElementById("edtEssence");
      const copy = document.getElementById("Form1").shadowRoot.querySelector("[part~=entier]");
      const line = document.createElement("span");
      line.style.cssText = "position: absolute; visibility: hidden; white-space: pre";
      document.getElementById("Form1").append(line);
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      const cut = [];
      let tallest = 0;
      let copied = 0;
      (async () => {
      for (const phrase of arguments[0]) {
        box.value = phrase;
        box.dispatchEvent(new Event("input"));
        await frame();
        line.textContent = phrase;
        const b = box.getBoundingClientRect();
        const c = copy.getBoundingClientRect();
        const s = getComputedStyle(copy);
        const shown = s.display !== "none" && s.visibility === "visible";
        const whole = shown
          ? copy.textContent === phrase && copy.scrollWidth <= copy.clientWidth &&
            copy.scrollHeight <= copy.clientHeight && c.right <= document.documentElement.clientWidth &&
            ["top", "bottom", "left", "right"].every((side) => Math.abs(b[side] - c[side]) < 0.5)
          : box.scrollWidth <= box.clientWidth && line.getBoundingClientRect().width <= box.clientWidth - 4;
        if (!whole) cut.push(phrase);
        if (shown) ++copied;
        tallest = Math.max(tallest, b.height);
      }
      line.remove();
      done({ cut, copied, copy: getComputedStyle(copy).display !== "none", tallest,
             single: parseFloat(getComputedStyle(box).fontSize) * 1.3 + 2 * 4 + 2 });
      })();`;
    const measured = (b) => b.executeAsync(measure, phrases);

    const sizes = [
        {tag : "320 × 568", width : 320, height : 568},
        {tag : "360 × 740", width : 360, height : 740},
        {tag : "393 × 851", width : 393, height : 851},
        {tag : "412 × 915 with touch", width : 412, height : 915, touch : true},
    ];
    for (const size of sizes) {
        test(`a phone of ${size.tag}: wrapped over as many lines as it needs`, async (t) => {
            if (size.touch && !chromium())
                return t.skip(
                    `${browser.engine}: 412 px is the desktop layout without Chromium's ` +
                    "touch emulation");
            await openAs(browser, size);
            try {
                const m = await measured(browser);
                assert.deepEqual(m.cut, []);
                assert.ok(m.copy, "the wrapped copy is what shows");
                assert.ok(m.tallest > m.single,
                          `the longest phrases take more lines (${m.tallest} px)`);
                // Being edited, the box shows its own line, and the copy gives way.
                await browser.click("#edtEssence");
                assert.equal(
                    await browser.execute(
                        'return getComputedStyle(document.getElementById("Form1").shadowRoot.querySelector("[part~=entier]")).visibility'),
                    "hidden");
            } finally {
                await leave(browser, size);
            }
        });
    }

    test("a press shows its essence through the copy, and typing follows", async () => {
        await openAs(browser, sizes[0], pageUrl + "#prenom=Jean&nom=Blanc");
        try {
            const copyText =
                'return document.getElementById("Form1").shadowRoot.querySelector("[part~=entier]").textContent';
            assert.equal(await browser.execute(copyText),
                         "Propagation de la lumière, de la civilisation et de la liberté");
            await browser.type("#edtEssence", " !");
            assert.equal(await browser.execute(copyText),
                         "Propagation de la lumière, de la civilisation et de la liberté !");
        } finally {
            await leave(browser, sizes[0]);
        }
    });

    test("on the desktop at its own size: the window's box, every phrase on its line", async () => {
        await browser.navigate(pageUrl);
        await ready();
        const m = await measured(browser);
        assert.deepEqual(m.cut, []);
        assert.equal(m.copy, false, "no copy: the window's own box");
        assert.equal(m.tallest, 21);
    });

    test("on the desktop with a minimum font size of 22 px: wrapped too", async (t) => {
        if (!chromium())
            return t.skip(`${browser.engine}: a minimum font size is set here through ` +
                          "Chromium's own settings");
        const large =
            await Browser.start({prefs : {webkit : {webprefs : {minimum_font_size : 22}}}});
        try {
            await large.navigate(pageUrl);
            await ready(large);
            const m = await measured(large);
            assert.deepEqual(m.cut, []);
            assert.ok(m.copy && m.tallest > m.single);
        } finally {
            await large.quit();
        }
    });

    // The sizes of every text on the desktop, each beside its size at the browser's defaults.
    const textSizes = `
      const sizes = {};
      for (const e of document.querySelectorAll("h1, #Form1 > *, #partage button, #detail > summary, #annonce"))
        sizes[e.id || e.localName] = parseFloat(getComputedStyle(e).fontSize);
      return sizes;`;

    test("on the desktop with a default font size of 32 px: every text twice as large, wrapped",
         async (t) => {
             if (!chromium())
                 return t.skip(`${browser.engine}: the default font size is set here through ` +
                               "Chromium's own settings");
             await browser.navigate(pageUrl);
             await ready();
             const usual = await browser.execute(textSizes);
             const large =
                 await Browser.start({prefs : {webkit : {webprefs : {default_font_size : 32}}}});
             try {
                 await large.navigate(pageUrl + "#prenom=Fran%C3%A7ois&nom=%C5%92uvray");
                 await ready(large);
                 const sizes = await large.execute(textSizes);
                 for (const [id, size] of Object.entries(usual))
                     assert.equal(sizes[id], 2 * size, `${id}: ${sizes[id]} px`);
                 const m = await measured(large);
                 assert.deepEqual(m.cut, []);
                 assert.ok(m.copy && m.tallest > m.single);
             } finally {
                 await large.quit();
             }
         });

    test("on the desktop with a minimum font size of 24 px in Firefox: wrapped too", async (t) => {
        if (browser.engine !== "firefox")
            return t.skip(`${browser.engine}: this is Firefox's own setting, whose computed ` +
                          "sizes stay those of the page");
        const large = await Browser.start({firefoxPrefs : {"font.minimum-size.x-western" : 24}});
        try {
            await large.navigate(pageUrl);
            await ready(large);
            const m = await measured(large);
            assert.deepEqual(m.cut, []);
            assert.ok(m.copied > 0, "the long phrases show through the wrapped copy");
        } finally {
            await large.quit();
        }
    });
});

describe("after a press the results can be reached", () => {
    // How the page stands once the press's scrolling is over: the button and the first result,
    // and, unless the script's argument is false, whether scrolling on brings the last result
    // whole into view (a scroll that would cut a smooth scrolling short).
    const standing = `
      const rect = (id) => { const r = document.getElementById(id).getBoundingClientRect();
                             return { top: r.top, bottom: r.bottom }; };
      const result = { focus: document.activeElement.id, height: innerHeight, button: rect("btChercher"),
                       first: rect("Label3"), y: scrollY };
      if (arguments[0] === false)
        return result;
      scrollTo(0, document.documentElement.scrollHeight);
      result.last = rect("edtEssence").bottom <= innerHeight;
      scrollTo(0, result.y);
      return result;`;

    // Waits until a press's smooth scrolling has brought the page where `wanted` says and stopped
    // there (the same scrollY twice in a row), and gives where everything stands. The scrolling
    // starts at the next frame, which a loaded machine delays: a page that has not moved yet has
    // not stopped.
    async function scrolled(what, wanted) {
        let last = null;
        let s;
        await waitFor(() => `${what}; seen: ${JSON.stringify(s)}`, async () => {
            s = await browser.execute(standing, false);
            const still = s.y === last;
            last = s.y;
            return still && wanted(s);
        });
        return browser.execute(standing);
    }

    test("a phone held sideways, 852 × 393: the results come up under the button", async () => {
        const size = {width : 852, height : 393, touch : chromium()};
        await openAs(browser, size);
        try {
            await browser.type("#edtPrenom", "Jean");
            await browser.type("#edtNom", "Blanc");
            await browser.click("#btChercher");
            const s = await scrolled("the page scrolled", (s) => s.y > 0);
            assert.ok(s.y > 0, "the page scrolled");
            assert.equal(s.focus, "btChercher");
            assert.ok(s.button.top >= 0 && s.button.bottom <= s.height,
                      `the focused button on screen (${s.button.top} to ${s.button.bottom})`);
            assert.ok(s.first.top - s.button.bottom < 40,
                      `the first result right under it (${s.first.top})`);
            assert.ok(s.last, "scrolling on shows the essence");
        } finally {
            await leave(browser, size);
        }
    });

    test("zoomed to 400 % (320 × 256), Calculer pressed from the keyboard stays on screen",
         async () => {
             const size = {width : 320, height : 256};
             await openAs(browser, size);
             try {
                 await browser.type("#edtPrenom", "Marie-Thérèse");
                 await browser.type("#edtNom", "de La Fontaine-Dupont");
                 await browser.press(Keys.TAB);
                 assert.equal(await browser.execute("return document.activeElement.id"),
                              "btChercher");
                 await browser.press(Keys.ENTER);
                 const s = await scrolled("the first result's caption in view below the button",
                                          (s) => s.first.top >= s.button.bottom &&
                                                 s.first.bottom <= s.height);
                 assert.equal(s.focus, "btChercher");
                 assert.ok(s.button.top >= 0 && s.button.bottom <= s.height,
                           `the focused button on screen (${s.button.top} to ${s.button.bottom})`);
                 assert.ok(s.first.top >= s.button.bottom && s.first.bottom <= s.height,
                           "the first result's caption below it");
                 assert.ok(s.last);
             } finally {
                 await leave(browser, size);
             }
         });
});

describe("screen readers", () => {
    test("an angel pane reads as its name and its phrase, with no blank line", async (t) => {
        await browser.navigate(pageUrl + "#prenom=Jean&nom=Dupont");
        await ready();
        assert.deepEqual(await browser.execute(`return ["redtDieu", "redtGuide", "redtVoix"]
                           .map((id) => document.getElementById(id).innerText.trim())`),
                         [
                             "NITH-HAIAH\nDieu qui donne la sagesse.", "LELAEL\nDieu louable.",
                             "LEUVIAH\nDieu qui exauce les pécheurs."
                         ]);
        if (!chromium())
            return t.diagnostic(`${browser.engine}: the accessibility tree itself is read ` +
                                "through Chromium's DevTools protocol");
        const {nodes} = await browser.cdp("Accessibility.getFullAXTree");
        const panes = nodes
                          .filter((n) => !n.ignored && n.role?.value === "textbox" &&
                                         / Intérieur/.test(n.name?.value))
                          .map((n) => [n.name.value, n.value?.value]);
        assert.deepEqual(panes, [
            [ "Dieu Intérieur", "NITH-HAIAH\nDieu qui donne la sagesse." ],
            [ "Guide Intérieur", "LELAEL\nDieu louable." ],
            [ "Voix Intérieure", "LEUVIAH\nDieu qui exauce les pécheurs." ],
        ]);
    });
});

describe("no WebAssembly, no JavaScript", () => {
    // A copy of the page where a script of its own, run before the page's, takes WebAssembly away,
    // as the modes of some browsers that turn off the JIT do.
    let withoutWasm;
    before(() => {
        const folder = join(work, "sans-wasm");
        cpSync(pageDir, folder, {recursive : true});
        writeFileSync(join(folder, "sans-wasm.js"), "delete window.WebAssembly;\n");
        const html = join(folder, "index.html");
        const text = readFileSync(html, "utf8");
        const patched =
            text.replace(/<script src="velmarin\.js/, '<script src="sans-wasm.js"></script>\n$&');
        assert.notEqual(patched, text);
        writeFileSync(html, patched);
        withoutWasm = pathToFileURL(join(folder, "index.html")).href;
    });

    async function saysWhy(b) {
        await ready(b);
        const page = await b.execute(`
          const warning = document.getElementById("sansWasm");
          return { names: [edtPrenom.value, edtNom.value], shown: !warning.hidden && warning.getClientRects().length > 0,
                   said: warning.textContent, role: warning.getAttribute("role"),
                   above: warning.getBoundingClientRect().bottom <= document.getElementById("Form1").getBoundingClientRect().top,
                   results: edtVelmarin.value + edtEssence.value + redtDieu.textContent };`);
        assert.deepEqual(page.names, [ "Jean", "Dupont" ], "the link's names in the boxes");
        assert.ok(page.shown && page.above, "said on the page, above the window");
        assert.equal(page.role, "alert");
        assert.match(page.said,
                     /^La lecture a besoin de WebAssembly.*Autorisez WebAssembly.*rechargez-la\.$/);
        assert.equal(page.results, "", "no reading");
        await b.click("#btChercher");
        await sleep(100);
        assert.equal(await b.execute("return document.getElementById('sansWasm').hidden"), false);
        assert.equal(await b.execute("return btPartager.disabled"), true, "nothing to share");
        assert.deepEqual(
            await b.execute('return [btListe.disabled, btListe.getAttribute("aria-describedby")]'),
            [ true, "sansWasm" ], "no list to read, and the button says why");
    }

    test("WebAssembly taken away: the link fills the boxes and the page says why and what to do",
         async () => {
             await browser.navigate(withoutWasm + "#prenom=Jean&nom=Dupont");
             await saysWhy(browser);
         });

    test("a real browser without its JIT (--js-flags=--jitless)", async (t) => {
        if (!chromium())
            return t.skip(`${browser.engine}: V8's flags are Chromium's`);
        const jitless = await Browser.start({args : [ "--js-flags=--jitless" ]});
        try {
            await jitless.navigate(pageUrl + "#prenom=Jean&nom=Dupont");
            assert.equal(await jitless.execute("return typeof WebAssembly"), "undefined");
            await saysWhy(jitless);
        } finally {
            await jitless.quit();
        }
    });

    test("JavaScript off: the page says in French that it needs it", async (t) => {
        if (!chromium())
            return t.skip(
                `${browser.engine}: turning scripts off needs Chromium's DevTools protocol`);
        await browser.cdp("Emulation.setScriptExecutionDisabled", {value : true});
        try {
            await browser.navigate(pageUrl);
            const {nodes} = await browser.cdp("Accessibility.getFullAXTree");
            const text = nodes.filter((n) => !n.ignored && n.role?.value === "StaticText")
                             .map((n) => n.name.value)
                             .join(" ");
            assert.match(
                text, /La lecture a besoin de JavaScript.*Autorisez JavaScript.*rechargez-la\./s);
        } finally {
            await browser.cdp("Emulation.setScriptExecutionDisabled", {value : false});
        }
    });
});
