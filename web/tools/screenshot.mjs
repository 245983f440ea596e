// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the README's pictures of the page in headless Chromium, after the reading of Jean Dupont:
// the desktop layout, and (given a second file name) the phone layout on a screen of 360 × 740 CSS
// pixels with touch, the whole column from top to bottom.
//
// node screenshot.mjs build-web/page docs/web-screenshot.png [docs/web-phone.png]
import {writeFileSync} from "node:fs";
import {join, resolve} from "node:path";
import {pathToFileURL} from "node:url";

import {Browser} from "../tests/webdriver.mjs";

const [pageDir, output, phoneOutput] = process.argv.slice(2);
const url = pathToFileURL(join(resolve(pageDir), "index.html")).href;
const browser = await Browser.start({width : 460, height : 900});

async function read() {
    await browser.navigate(url);
    await browser.type("#edtPrenom", "Jean");
    await browser.type("#edtNom", "Dupont");
    await browser.click("#btChercher");
    await browser.execute("document.activeElement.blur(); scrollTo(0, 0);");
}

try {
    await read();
    writeFileSync(output, await browser.screenshot("main"));
    if (phoneOutput) {
        await browser.cdp("Emulation.setDeviceMetricsOverride",
                          {width : 360, height : 740, deviceScaleFactor : 1, mobile : true});
        await browser.cdp("Emulation.setTouchEmulationEnabled",
                          {enabled : true, maxTouchPoints : 5});
        await read();
        const height = await browser.execute("return document.documentElement.scrollHeight");
        const {data} = await browser.cdp("Page.captureScreenshot", {
            format : "png",
            captureBeyondViewport : true,
            clip : {x : 0, y : 0, width : 360, height, scale : 1},
        });
        writeFileSync(phoneOutput, Buffer.from(data, "base64"));
    }
} finally {
    await browser.quit();
}
