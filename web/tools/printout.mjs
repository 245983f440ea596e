// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the README's picture of the printed page: the page opened on the link to Jean Dupont's
// reading, printed to an A4 PDF by headless Chromium, the sheet drawn at 72 dpi by pdftoppm, then
// shown framed on a grey table so that its edges show.
//
// node printout.mjs build-web/page docs/web-print.png
import {execFileSync} from "node:child_process";
import {mkdtempSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {join, resolve} from "node:path";
import {pathToFileURL} from "node:url";

import {Browser} from "../tests/webdriver.mjs";

const [pageDir, output] = process.argv.slice(2);
const folder = mkdtempSync(join(tmpdir(), "velmarin-printout-"));
const browser = await Browser.start({width : 700, height : 1100});
try {
    await browser.navigate(pathToFileURL(join(resolve(pageDir), "index.html")).href +
                           "#prenom=Jean&nom=Dupont");
    const {data} = await browser.cdp("Page.printToPDF", {paperWidth : 8.27, paperHeight : 11.69});
    writeFileSync(join(folder, "lecture.pdf"), Buffer.from(data, "base64"));
    execFileSync("pdftoppm", [
        "-png", "-r", "72", "-singlefile", join(folder, "lecture.pdf"), join(folder, "feuille")
    ]);
    writeFileSync(join(folder, "table.html"),
                  '<!DOCTYPE html><body style="margin:0;background:#d8d8d8">' +
                      '<div id="table" style="display:inline-block;padding:20px">' +
                      '<img src="feuille.png" style="display:block;border:1px solid #aaa;' +
                      'box-shadow:2px 3px 8px rgba(0,0,0,.3)"></div></body>');
    await browser.navigate(pathToFileURL(join(folder, "table.html")).href);
    writeFileSync(output, await browser.screenshot("#table"));
} finally {
    await browser.quit();
    rmSync(folder, {recursive : true, force : true});
}
