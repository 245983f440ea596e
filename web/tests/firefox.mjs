// SPDX-License-Identifier: GPL-3.0-or-later
// Firefox behind the browser client of webdriver.mjs, with the same methods. Debian ships no
// geckodriver, but Firefox speaks WebDriver BiDi itself; puppeteer-core (a test tool pinned in
// web/package-lock.json) drives the system's Firefox ESR over it, headless, in a new empty profile,
// and never downloads a browser.
import {mkdtempSync, rmSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import puppeteer from "puppeteer-core";

import {frameHolder, Keys, kWaitBound} from "./webdriver.mjs";

// The WebDriver key codes the tests use, by puppeteer's key names.
const keyNames = new Map([
    [ Keys.TAB, "Tab" ], [ Keys.ENTER, "Enter" ], [ Keys.SHIFT, "Shift" ],
    [ Keys.CONTROL, "Control" ], [ Keys.ESCAPE, "Escape" ], [ Keys.SPACE, "Space" ]
]);
const keyName = (key) => keyNames.get(key) ?? key;

export class FirefoxBrowser {
    static async start({width, height, dark, prefs = {}}) {
        const browser = new FirefoxBrowser();
        browser.engine = "firefox";
        browser.profile = mkdtempSync(join(tmpdir(), "velmarin-firefox-"));
        browser.firefox = await puppeteer.launch({
            browser : "firefox",
            executablePath : process.env.FIREFOX || "/usr/bin/firefox-esr",
            headless : true,
            userDataDir : browser.profile,
            // Puppeteer's 30 s for a start is no bound for a machine busy with other work.
            timeout : kWaitBound,
            // The colour preference pages see, whatever the system's (0 dark, 1 light).
            extraPrefsFirefox :
                {"layout.css.prefers-color-scheme.content-override" : dark ? 0 : 1, ...prefs},
        });
        // The tab Firefox opens with stays hidden and without the focus (no focus events, no
        // selection on Tab): the tests get a new one, brought to the front.
        const [first] = await browser.firefox.pages();
        browser.page = await browser.firefox.newPage();
        browser.page.setDefaultTimeout(kWaitBound); // navigations and waits, 30 s otherwise
        await first?.close();
        await browser.page.bringToFront();
        browser.context = browser.page.mainFrame();
        await browser.viewport(width, height);
        return browser;
    }

    async quit() {
        try {
            await this.firefox?.close();
        } finally {
            rmSync(this.profile, {recursive : true, force : true, maxRetries : 5});
        }
    }

    async navigate(url) {
        await this.page.goto(url, {waitUntil : "load"});
        this.context = this.page.mainFrame();
    }

    url() { return this.context.url(); }

    // A function made here from the body is sent as source and runs in the page's realm like a
    // WebDriver script, outside the page's Content-Security-Policy (which forbids eval).
    async execute(script, ...args) {
        const result = await this.context.evaluate(new Function(script), ...args);
        return result === undefined ? null : result;
    }

    async executeAsync(script, ...args) {
        const wrapper = new Function(`const args = [...arguments];
          return new Promise((resolve) => { (function () { ${
            script}\n}).apply(this, [...args, resolve]); });`);
        const result = await this.context.evaluate(wrapper, ...args);
        return result === undefined ? null : result;
    }

    async element(css) {
        const handle = await this.context.$(css);
        if (!handle)
            throw new Error(`no element matches ${css}`);
        return handle;
    }

    async click(css) { await (await this.element(css)).click(); }

    // As WebDriver does: focus and caret at the end unless the element has the focus already.
    async type(css, text) {
        const handle = await this.element(css);
        await handle.evaluate((e) => {
            if (e.ownerDocument.activeElement !== e) {
                e.focus();
                if (typeof e.setSelectionRange === "function")
                    e.setSelectionRange(e.value.length, e.value.length);
            }
        });
        await this.page.keyboard.type(text);
    }

    // Chooses a file in a file input, as WebDriver's typing of its path does.
    async upload(css, path) { await (await this.element(css)).uploadFile(path); }

    async press(...keys) {
        for (const key of keys)
            await this.page.keyboard.press(keyName(key));
    }

    async chord(...keys) {
        for (const key of keys)
            await this.page.keyboard.down(keyName(key));
        for (const key of keys.toReversed())
            await this.page.keyboard.up(keyName(key));
    }

    async screenshot(css) {
        return Buffer.from(css ? await (await this.element(css)).screenshot()
                               : await this.page.screenshot());
    }

    async viewport(width, height) {
        this.context = this.page.mainFrame();
        await this.page.setViewport({width, height});
        const [innerWidth, innerHeight] = await this.execute("return [innerWidth, innerHeight]");
        return innerWidth === width && innerHeight === height;
    }

    async openAtSize(url, width, height) {
        if (!(await this.viewport(width, height)))
            throw new Error(`Firefox: no viewport of ${width} × ${height}`);
        await this.navigate(url);
        return "viewport";
    }

    async openFramed(url, width, height) {
        await this.navigate(frameHolder(this.profile, url, width, height));
        this.context = await (await this.page.$("iframe")).contentFrame();
    }

    offline(on) { return this.page.setOfflineMode(on); }

    // A WebDriver BiDi preload script: it runs in the page's own realm, before its scripts.
    async onNewDocument(source) { await this.page.evaluateOnNewDocument(source); }

    async print({width, height}) {
        const margin = {top : "1cm", right : "1cm", bottom : "1cm", left : "1cm"};
        return Buffer.from(await this.page.pdf(
            {width : `${width}in`, height : `${height}in`, printBackground : true, margin}));
    }
}
