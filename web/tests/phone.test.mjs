// SPDX-License-Identifier: GPL-3.0-or-later
// The page as people meet it beyond a desktop at ordinary settings: on phones, zoomed to 400 %,
// with a minimum font size of 22 pixels, audited by axe-core under both colour preferences, and
// heard through its live region. Every engine lays the page out at a phone's width and under both
// colour preferences; touch, the minimum font size and the automatic dark mode come from Chromium's
// DevTools protocol and settings, so those cases run in Chromium only and say so elsewhere.
import assert from "node:assert/strict";
import {existsSync} from "node:fs";
import {join} from "node:path";
import {after, before, describe, test} from "node:test";
import {pathToFileURL} from "node:url";

import {audit} from "./audit.mjs";
import {kNoAngel, kNoEssence} from "./cases.mjs";
import {Browser, Keys, waitFor} from "./webdriver.mjs";

const pageDir = process.env.VELMARIN_PAGE;
const pageUrl = pathToFileURL(join(pageDir || "", "index.html")).href;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The window's controls from top to bottom on screen, on every layout.
const onScreen = [
    "Label2", "edtPrenom", "Label1", "edtNom", "btChercher", "Label3", "redtDieu", "Label4",
    "redtGuide", "Label6", "redtVoix", "Label5", "edtVelmarin", "Label7", "edtEssence"
];

const phones = [
    {tag : "phone 360 × 740", width : 360, height : 740, touch : true},
    {tag : "phone 393 × 851", width : 393, height : 851, touch : true},
    {tag : "phone in landscape 740 × 360", width : 740, height : 360, touch : true},
    // A desktop browser of 1280 × 1024 zoomed to 400 %: 320 × 256 CSS pixels, a mouse.
    {tag : "desktop at 400 % zoom, 320 CSS px", width : 320, height : 256, touch : false},
];

// The size of the desktop window the tests start with.
const desktop = {
    width : 500,
    height : 720
};

let browser;
const chromium = () => browser.engine === "chromium";
const chromiumOnly = (t, what) => {
    if (chromium())
        return false;
    t.skip(`${browser.engine}: ${what} needs Chromium's DevTools protocol`);
    return true;
};

async function open() {
    await browser.navigate(pageUrl);
    assert.ok(await browser.execute('return document.documentElement.dataset.pret === "oui"'));
}

// The viewport of a device, touch or not; null goes back to the browser's own window.
async function emulate(device) {
    if (!device) {
        await browser.cdp("Emulation.clearDeviceMetricsOverride");
        await browser.cdp("Emulation.setTouchEmulationEnabled", {enabled : false});
        return;
    }
    await browser.cdp("Emulation.setDeviceMetricsOverride", {
        width : device.width,
        height : device.height,
        deviceScaleFactor : device.touch ? 3 : 4,
        mobile : device.touch,
    });
    await browser.cdp("Emulation.setTouchEmulationEnabled",
                      {enabled : device.touch, maxTouchPoints : device.touch ? 5 : 1});
}

// Opens the page as on device (null: the desktop window). A touch screen is Chromium's device
// emulation, which alone gives the page a coarse pointer; anything else is a viewport of the
// device's size, or a frame of that size where the engine's window cannot be so narrow.
async function openAs(device) {
    if (device?.touch)
        await emulate(device);
    if (device && !device.touch)
        await browser.openAtSize(pageUrl, device.width, device.height);
    else
        await browser.navigate(pageUrl);
    assert.ok(await browser.execute('return document.documentElement.dataset.pret === "oui"'));
}

// Back to the desktop window after openAs(device).
async function leave(device) {
    if (device?.touch)
        await emulate(null);
    else if (device)
        await browser.viewport(desktop.width, desktop.height);
}

// A phone as the engine can show it: with touch in Chromium, without elsewhere (null where the
// page's phone layout needs the coarse pointer, the phone being wider than the window).
function asEngineCan(device) {
    if (!device?.touch || chromium())
        return device;
    return device.width > 408 ? null : {...device, touch : false};
}

const colourScheme = (value) => browser.cdp(
    "Emulation.setEmulatedMedia", {features : [ {name : "prefers-color-scheme", value} ]});

// Runs body with pages seeing a colour preference. Chromium emulates it in the same browser; the
// other engines take it as a setting at start, so their dark cases run in a second browser,
// started at the first of them.
let darkBrowser;
async function inScheme(scheme, body) {
    if (chromium()) {
        await colourScheme(scheme);
        try {
            return await body();
        } finally {
            await colourScheme("");
        }
    }
    if (scheme === "light")
        return body();
    darkBrowser ??= await Browser.start({...desktop, dark : true});
    const own = browser;
    browser = darkBrowser;
    try {
        return await body();
    } finally {
        browser = own;
    }
}

async function read(prenom, nom) {
    await browser.execute(`
    document.getElementById("edtPrenom").value = arguments[0];
    document.getElementById("edtNom").value = arguments[1];
    document.getElementById("btChercher").click();`,
                          prenom, nom);
}

// Where everything stands, in CSS pixels of the viewport, and what could spill, overlap or be too
// small to read. Text sizes are those of every visible text on screen (the live region's spoken
// sentence is not on screen), each marked when it is a run of an angel's text in a pane, whose
// size comes with the angel.
const measure = `
  const form = document.getElementById("Form1");
  const box = (e) => { const r = e.getBoundingClientRect(); return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height }; };
  const controls = [...form.children].map((e) => ({ id: e.id, tag: e.tagName, ...box(e),
    px: parseFloat(getComputedStyle(e).fontSize),
    spillsX: e.tagName !== "INPUT" && e.scrollWidth > e.clientWidth + 1,
    spillsY: e.tagName !== "INPUT" && e.scrollHeight > e.clientHeight + 1 }))
    .sort((a, b) => a.top - b.top);
  const texts = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode())
    if (n.data.trim() && n.parentElement.getClientRects().length &&
        !n.parentElement.closest(".lecteur-seul"))
      texts.push([n.data.trim().slice(0, 20), parseFloat(getComputedStyle(n.parentElement).fontSize),
                  n.parentElement.matches(".volet > div > span")]);
  for (const input of document.querySelectorAll("input"))
    if (input.getClientRects().length) // the list's file input is never shown
      texts.push([input.id, parseFloat(getComputedStyle(input).fontSize), false]);
  return { viewport: [innerWidth, innerHeight], scrollWidth: document.documentElement.scrollWidth,
           form: box(form), title: box(document.querySelector("h1")), news: box(document.getElementById("annonce")),
           share: box(document.getElementById("btPartager")), controls, texts };`;

// Pairs of controls, in their order on screen, of which the lower one starts above the end of
// the upper one (half a pixel of rounding allowed).
const overlaps = (controls) => controls.slice(1)
                                   .map((c, i) => [controls[i], c])
                                   .filter(([ a, b ]) => b.top < a.bottom - 0.5)
                                   .map(([ a, b ]) => `${a.id} / ${b.id}`);

before(async () => {
    assert.ok(pageDir && existsSync(join(pageDir, "index.html")),
              `VELMARIN_PAGE (${pageDir}) holds no page`);
    browser = await Browser.start(desktop);
});

after(async () => {
    await browser?.quit();
    await darkBrowser?.quit();
});

describe("phones and narrow screens: one column", () => {
    for (const device of phones) {
        test(device.tag, async (t) => {
            const shown = asEngineCan(device);
            if (!shown)
                return t.skip(`${browser.engine}: ${device.width} px is wide enough for the ` +
                              "desktop layout, and the phone's coarse pointer needs Chromium's " +
                              "touch emulation");
            if (device.touch && !shown.touch)
                t.diagnostic(`${browser.engine}: at the phone's size, with a mouse`);
            await openAs(shown);
            try {
                await browser.type("#edtPrenom", "Marie-Thérèse");
                await browser.type("#edtNom", "de La Fontaine-Dupont");
                await browser.click("#btChercher");
                // The results come into view, smoothly, from the next frame on (which a loaded
                // machine delays): wait until the Dieu pane is in view and the scrolling stopped.
                let last = null;
                let seen;
                await waitFor(
                    () => `the Dieu pane in view and the page at rest (${seen})`, async () => {
                        const [y, top, bottom, height] = await browser.execute(`
                                    const box = (id) => document.getElementById(id).getBoundingClientRect();
                                    return [scrollY, box("Label3").top, box("redtDieu").bottom, innerHeight];`);
                        const still = y === last;
                        last = y;
                        seen = `scrollY ${y}, the pane from ${top} to ${bottom} of ${height}`;
                        return still && top >= 0 && bottom <= height;
                    });
                const m = await browser.execute(measure);
                const [width, height] = m.viewport;
                assert.deepEqual([ width, height ], [ device.width, device.height ]);
                assert.ok(m.scrollWidth <= width, `no sideways scrolling (${m.scrollWidth} px)`);
                assert.deepEqual(m.controls.map((c) => c.id), onScreen);
                assert.deepEqual(overlaps(m.controls), []);
                const byId = Object.fromEntries(m.controls.map((c) => [c.id, c]));
                // One column: every box, the button and every pane share one left edge and one
                // width, the width of the screen less its margins (or of a comfortable line on a
                // wide one).
                const fields = m.controls.filter((c) => !/^Label/.test(c.id));
                for (const c of fields)
                    assert.deepEqual([ c.left, c.width ],
                                     [ byId.edtPrenom.left, byId.edtPrenom.width ], c.id);
                assert.ok(byId.edtPrenom.width >= Math.min(width, 640) - 48,
                          `fills the width (${byId.edtPrenom.width} of ${width})`);
                for (const c of m.controls)
                    assert.ok(c.left >= 0 && c.right <= width && !c.spillsX && !c.spillsY,
                              `${c.id} within the screen, its text within it`);
                // Every box and button is a finger's height, "Partager" below the form included.
                const targets = {...byId, btPartager : m.share};
                for (const id of ["edtPrenom", "edtNom", "btChercher", "edtVelmarin", "edtEssence",
                                  "btPartager"])
                    assert.ok(targets[id].height >= 44, `${id} is ${targets[id].height} px high`);
                for (const id of ["edtPrenom", "edtNom"])
                    assert.ok(byId[id].px >= 16, `${id}: ${byId[id].px} px text`);
                // Nothing under 14 px but the angels' own 10-point runs (13.33 px).
                assert.deepEqual(m.texts.filter(([, px, angel ]) => px < 14 && !angel), [],
                                 "no text under 14 px");
                const angels = m.texts.filter(([, , angel ]) => angel);
                assert.ok(angels.length > 0, "the reading's angels are measured");
                for (const [text, px] of angels)
                    assert.ok(Math.abs(px - 40 / 3) < 0.01, `${text}: ${px} px, not 10 pt`);
                // The reading is on screen: the first result and its caption, whole.
                assert.ok(byId.Label3.top >= 0 && byId.redtDieu.bottom <= height,
                          `the Dieu pane in view (${byId.Label3.top} to ${byId.redtDieu.bottom})`);
                assert.match(
                    await browser.execute('return document.getElementById("redtDieu").textContent'),
                    /\S/);
            } finally {
                await leave(shown);
            }
        });
    }

    test("on a desktop a press leaves the page where it is", async () => {
        await open();
        await read("Jean", "Dupont");
        await sleep(300);
        assert.equal(await browser.execute("return scrollY"), 0);
    });

    test("on a touch keyboard Enter moves from Prénom to Nom, and in Nom starts nothing",
         async (t) => {
             if (chromiumOnly(t, "touch emulation (a coarse pointer)"))
                 return;
             await emulate(phones[0]);
             try {
                 await open();
                 await browser.type("#edtPrenom", "Jean");
                 await browser.press(Keys.ENTER);
                 assert.equal(await browser.execute("return document.activeElement.id"), "edtNom");
                 await browser.type("#edtNom", "Dupont");
                 await browser.press(Keys.ENTER);
                 assert.deepEqual(await browser.execute(`
          return [document.activeElement.id, document.getElementById("redtDieu").textContent,
                  document.getElementById("edtVelmarin").value];`),
                                  [ "", "", "" ]);
             } finally {
                 await emulate(null);
             }
         });
});

describe("a minimum font size of 22 px", () => {
    let large;
    before(async () => {
        if (chromium())
            large = await Browser.start({prefs : {webkit : {webprefs : {minimum_font_size : 22}}}});
    });
    after(async () => {
        if (large)
            await large.quit();
    });

    const layouts =
        [ {tag : "the desktop layout", device : null}, {tag : phones[0].tag, device : phones[0]} ];
    for (const {tag, device} of layouts) {
        for (const [prenom, nom] of [[ "Jean", "Dupont" ], [ "", "" ]]) {
            test(`${tag}, ${
                     prenom ? "a reading"
                            : "the apologies"}: every control holds its text, none overlaps`,
                 async (t) => {
                     if (!large)
                         return t.skip(
                             `${browser.engine}: a minimum font size is set here through ` +
                             "Chromium's own settings");
                     if (device)
                         await large.cdp("Emulation.setDeviceMetricsOverride", {
                             width : device.width,
                             height : device.height,
                             deviceScaleFactor : 3,
                             mobile : true
                         });
                     try {
                         await large.navigate(pageUrl);
                         await large.execute(`
            document.getElementById("edtPrenom").value = arguments[0];
            document.getElementById("edtNom").value = arguments[1];
            document.getElementById("btChercher").click();`,
                                             prenom, nom);
                         const m = await large.execute(measure);
                         const byId = Object.fromEntries(m.controls.map((c) => [c.id, c]));
                         assert.equal(byId.Label2.px, 22, "the setting is in force");
                         assert.deepEqual(m.controls.map((c) => c.id), onScreen);
                         assert.deepEqual(overlaps(m.controls), []);
                         for (const c of m.controls) {
                             assert.ok(!c.spillsX && !c.spillsY, `${c.id}: its text spills out`);
                             // An edit box scrolls its line sideways, but is as high as its text.
                             if (c.tag === "INPUT")
                                 assert.ok(c.height >= 1.1 * c.px + 2,
                                           `${c.id}: ${c.height} px high`);
                             assert.ok(c.top >= m.form.top && c.bottom <= m.form.bottom &&
                                           c.right <= m.form.right,
                                       `${c.id} inside the window area`);
                         }
                         assert.ok(m.title.bottom <= m.form.top && m.form.bottom <= m.news.top,
                                   "title, window area and news line one below the other");
                         assert.ok(m.scrollWidth <= m.viewport[0], "no sideways scrolling");
                         if (prenom)
                             assert.ok(byId.redtDieu.height > 73, "the Dieu pane grew");
                     } finally {
                         if (device)
                             await large.cdp("Emulation.clearDeviceMetricsOverride");
                     }
                 });
        }
    }
});

describe("axe-core finds no violation", () => {
    // axe-core from web/node_modules, run in the page through WebDriver (which the page's
    // Content-Security-Policy does not govern).
    const states = [
        [ "the empty page", null ],
        [ "after a reading", [ "Jean", "Dupont" ] ],
        [ "after an apology", [ "", "" ] ],
    ];
    for (const scheme of ["light", "dark"]) {
        for (const device of [null, phones[0]]) {
            for (const [state, names] of states) {
                const tag = `${scheme} preference, ${device ? device.tag : "desktop"}, ${state}`;
                test(tag, () => inScheme(scheme, async () => {
                              const shown = asEngineCan(device);
                              await openAs(shown);
                              try {
                                  if (names)
                                      await read(...names);
                                  assert.deepEqual(await audit(browser), []);
                              } finally {
                                  await leave(shown);
                              }
                          }));
            }
        }
    }
});

describe("colours", () => {
    // WCAG's contrast ratio of two computed colours "rgb(r, g, b)".
    const contrastScript = `
    const luminance = (colour) => {
      const [r, g, b] = colour.match(/[\\d.]+/g).slice(0, 3).map((v) => {
        const c = v / 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const ratio = (a, b) => { const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p); return (x + 0.05) / (y + 0.05); };
    const form = getComputedStyle(document.getElementById("Form1")).backgroundColor;
    const out = { form };
    for (const e of document.querySelectorAll("#Form1 > input, #Form1 > button, #Form1 > .volet")) {
      const s = getComputedStyle(e);
      out[e.id] = { text: ratio(s.color, s.backgroundColor),
                    border: Math.min(ratio(s.borderTopColor, form), ratio(s.borderTopColor, s.backgroundColor)) };
    }
    for (const e of document.querySelectorAll("#Form1 > label, #Form1 > .legende"))
      out[e.id] = { text: ratio(getComputedStyle(e).color, form) };
    return out;`;

    for (const scheme of ["light", "dark"]) {
        test(`${scheme} preference: text at 4.5 : 1 at least, box borders at 3 : 1`,
             () => inScheme(scheme, async () => {
                 await open();
                 await read("Jean", "Dupont");
                 const {form, ...controls} = await browser.execute(contrastScript);
                 if (scheme === "light")
                     assert.equal(form, "rgb(166, 202, 240)", "the window's sky blue");
                 else
                     assert.notEqual(form, "rgb(166, 202, 240)", "a dark sky");
                 assert.equal(Object.keys(controls).length, 15);
                 for (const [id, {text, border}] of Object.entries(controls)) {
                     assert.ok(text >= 4.5, `${id}: text ${text.toFixed(2)} : 1`);
                     if (border !== undefined)
                         assert.ok(border >= 3, `${id}: border ${border.toFixed(2)} : 1`);
                 }
             }));
    }

    test("a browser's automatic dark mode leaves the page as it draws itself", async (t) => {
        if (chromiumOnly(t, "forcing the automatic dark mode"))
            return;
        const picture = async (autoDark) => {
            await browser.cdp("Emulation.setAutoDarkModeOverride", {enabled : autoDark});
            await open();
            await read("Jean", "Dupont");
            await browser.execute("document.activeElement.blur();");
            return browser.screenshot("main");
        };
        try {
            // Automatic dark mode is a dark preference that the browser then imposes: the page's
            // own dark theme must be what shows.
            await colourScheme("dark");
            const own = await picture(false);
            const forced = await picture(true);
            assert.ok(own.equals(forced), "the forced dark mode changed the page's colours");
        } finally {
            await browser.cdp("Emulation.setAutoDarkModeOverride", {});
            await colourScheme("");
        }
    });
});

describe("the live region", () => {
    const rows = [
        [
            "a reading", "Jean", "Dupont",
            "Dieu Intérieur : NITH-HAIAH. Guide Intérieur : LELAEL. Voix Intérieure : LEUVIAH. " +
                "Velmarin : 50. Essence du Velmarin : Alchimie."
        ],
        [
            "three apologies and an essence", "", "Dupont",
            `Dieu Intérieur : ${kNoAngel} Guide Intérieur : ${kNoAngel} Voix Intérieure : ${
                kNoAngel} Velmarin : 0. Essence du Velmarin : Justice.`
        ],
        [
            "every apology", "", "",
            `Dieu Intérieur : ${kNoAngel} Guide Intérieur : ${kNoAngel} Voix Intérieure : ${
                kNoAngel} Velmarin : 0. Essence du Velmarin : ${kNoEssence}`
        ],
    ];
    for (const [tag, prenom, nom, said] of rows) {
        test(`${tag}: said once per press, politely, and not shown twice`, async () => {
            await open();
            const region = `
        const r = document.getElementById("annonce");
        return [r.getAttribute("role"), r.getAttribute("aria-live"), r.textContent, r.children.length,
                r.firstElementChild ? r.firstElementChild.getBoundingClientRect().width : 0];`;
            assert.deepEqual(await browser.execute(region), [ "status", "polite", "", 0, 0 ]);
            await browser.execute(`
        document.getElementById("edtPrenom").value = arguments[0];
        document.getElementById("edtNom").value = arguments[1];`,
                                  prenom, nom);
            await browser.click("#btChercher");
            await browser.click("#btChercher");
            const [role, live, text, children, width] = await browser.execute(region);
            assert.deepEqual([ role, live, text, children ], [ "status", "polite", said, 1 ]);
            assert.ok(width <= 1, "spoken, not shown: the panes show it");
        });
    }
});
