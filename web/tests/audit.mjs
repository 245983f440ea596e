// SPDX-License-Identifier: GPL-3.0-or-later
// axe-core (from web/node_modules) run in the page, and the colour preferences it is run under,
// for the page tests that audit their states.
import {readFileSync} from "node:fs";
import {createRequire} from "node:module";

import {Browser} from "./webdriver.mjs";

const axeSource =
    readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

// The violations axe-core finds in the page as it stands, one line each ("id (impact): nodes").
export async function audit(b) {
    await b.execute(axeSource + "\nreturn true;");
    return b.executeAsync(`
      const done = arguments[arguments.length - 1];
      axe.run(document, { resultTypes: ["violations"] }).then(
        (r) => done(r.violations.map((v) => v.id + " (" + v.impact + "): " + v.nodes.map((n) => n.target.join(" ")).join(", "))),
        (e) => done(["axe: " + e]));`);
}

// Runs body(b) with a browser under each colour preference: Chromium emulates it in browser
// itself, the other engines take it at start, in a second browser kept for the next calls.
// quit() ends that second browser.
export function colourSchemes(browser) {
    let dark = null;
    return {
        async run(scheme, body) {
            if (browser.engine === "chromium") {
                await browser.cdp("Emulation.setEmulatedMedia",
                                  {features : [ {name : "prefers-color-scheme", value : scheme} ]});
                try {
                    return await body(browser);
                } finally {
                    await browser.cdp("Emulation.setEmulatedMedia",
                                      {features : [ {name : "prefers-color-scheme", value : ""} ]});
                }
            }
            if (scheme === "light")
                return body(browser);
            dark ??= await Browser.start({width : 500, height : 720, dark : true});
            return body(dark);
        },
        async quit() {
            if (dark)
                await dark.quit();
        }
    };
}
