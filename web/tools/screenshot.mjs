// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the README's picture of the page in headless Chromium: the reading of Jean Dupont.
//
// node screenshot.mjs build-web/page docs/web-screenshot.png
import {writeFileSync} from "node:fs";
import {join, resolve} from "node:path";
import {pathToFileURL} from "node:url";

import {Browser} from "../tests/webdriver.mjs";

const [pageDir, output] = process.argv.slice(2);
const browser = await Browser.start({width : 460, height : 900});
try {
    await browser.navigate(pathToFileURL(join(resolve(pageDir), "index.html")).href);
    await browser.type("#edtPrenom", "Jean");
    await browser.type("#edtNom", "Dupont");
    await browser.click("#btChercher");
    await browser.execute("document.activeElement.blur();");
    writeFileSync(output, await browser.screenshot("main"));
} finally {
    await browser.quit();
}
