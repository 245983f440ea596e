// SPDX-License-Identifier: GPL-3.0-or-later
// The one browser client every browser test uses, whatever the engine under it. The environment
// variable VELMARIN_ENGINE picks it: "chromium" (the default: Debian's chromedriver and a headless
// Chromium), "webkit" (WebKitGTK's WebDriver and its MiniBrowser, under an Xvfb of its own) or
// "firefox" (Firefox ESR over WebDriver BiDi, through puppeteer-core: see firefox.mjs). Chromium
// and WebKit speak the same W3C WebDriver, over Node's fetch.
//
// Every engine gives: engine, navigate, url, execute, executeAsync, click, type, upload, press,
// chord, viewport, openAtSize, openFramed, screenshot, quit. Where an engine cannot do something,
// the method is missing (undefined), so that a test can say which case it skips and why:
//   label(css)      the computed accessible name (not over WebDriver BiDi: Firefox);
//   offline(on)     cuts the network off and on (Chromium and Firefox);
//   print({width, height})  the page printed to PDF on paper of that size in inches, backgrounds
//                   included, 1 cm margins (Chromium and Firefox);
//   cdp(cmd, ...)   a DevTools protocol command (Chromium only);
//   onNewDocument(source)  runs the script source in every document the session opens from then
//                   on, before the page's own scripts (Chromium and Firefox; WebKit's WebDriver
//                   has no such command).
import {spawn, spawnSync} from "node:child_process";
import {existsSync, mkdtempSync, readdirSync, rmSync, writeFileSync} from "node:fs";
import {createServer} from "node:net";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {pathToFileURL} from "node:url";

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
export const Keys = {
    TAB : "\uE004",
    ENTER : "\uE007",
    SHIFT : "\uE008",
    CONTROL : "\uE009",
    ESCAPE : "\uE00C",
    SPACE : "\uE00D",
};

export const engines = [ "chromium", "firefox", "webkit" ];

function freePort() {
    return new Promise((resolve, reject) => {
        const server = createServer();
        server.once("error", reject);
        server.listen(0, "127.0.0.1", () => {
            const {port} = server.address();
            server.close(() => resolve(port));
        });
    });
}

// Writes into folder a page that holds url in a frame of width × height CSS pixels, and gives the
// page's address: the frame's document has its own viewport, whose media queries see the frame's
// size.
export function frameHolder(folder, url, width, height) {
    const holder = join(folder, "cadre.html");
    writeFileSync(
        holder,
        `<!DOCTYPE html><meta charset="utf-8"><style>body{margin:0}iframe{border:0;display:block}</style>` +
            `<iframe width="${width}" height="${height}" src="${
                url.replaceAll('"', "&quot;")}"></iframe>`);
    return pathToFileURL(holder).href;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// How long a wait may last before it fails: far more than anything needs when all goes well, so
// that a machine busy with other work slows the tests down without failing them.
export const kWaitBound = 120000;

// Asks check() every 50 ms until it gives something truthy, which it resolves to; rejects after
// ms of real time saying what was waited for (what, or what() for a text that tells what was
// seen instead).
export async function waitFor(what, check, ms = kWaitBound) {
    const deadline = Date.now() + ms;
    for (;;) {
        const value = await check();
        if (value)
            return value;
        if (Date.now() > deadline) {
            const said = typeof what === "function" ? what() : what;
            throw new Error(`waited ${Math.round(ms / 1000)} s for ${said}`);
        }
        await sleep(50);
    }
}

// Starts an X server of our own on a display number it picks itself (-displayfd), for the one
// engine that cannot run headless, and waits until a client (xdpyinfo) gets in: a loaded machine
// was seen to turn a program away from a server that had just told its number. Resolves to
// [process, ":N"].
export async function startXvfb() {
    const [xvfb, display] = await startedXvfb();
    await waitFor(`the X server on ${display} to take a client (xdpyinfo)`, () => {
        if (xvfb.exitCode !== null || xvfb.signalCode !== null)
            throw new Error(`Xvfb on ${display} ended before it took a client`);
        return spawnSync("xdpyinfo", [ "-display", display ], {
                   stdio : "ignore",
                   timeout : kWaitBound
               }).status === 0;
    });
    return [ xvfb, display ];
}

function startedXvfb() {
    return new Promise((resolve, reject) => {
        const xvfb = spawn(
            "Xvfb",
            [ "-displayfd", "3", "-noreset", "-screen", "0", "1280x1024x24", "-nolisten", "tcp" ],
            {stdio : [ "ignore", "ignore", "ignore", "pipe" ]});
        let number = "";
        xvfb.once("error", reject);
        xvfb.once("exit", (code) => reject(new Error(`Xvfb ended (${code}) before it was ready`)));
        xvfb.stdio[3].on("data", (chunk) => {
            number += chunk;
            if (number.endsWith("\n"))
                resolve([ xvfb, `:${number.trim()}` ]);
        });
    });
}

// Debian keeps MiniBrowser in the architecture's library folder (/usr/lib/x86_64-linux-gnu/...).
function miniBrowser() {
    for (const folder of readdirSync("/usr/lib")) {
        const path = join("/usr/lib", folder, "webkit2gtk-4.1", "MiniBrowser");
        if (existsSync(path))
            return path;
    }
    throw new Error("no MiniBrowser under /usr/lib/*/webkit2gtk-4.1 (Debian's webkit2gtk-driver)");
}

// The W3C WebDriver client, for chromedriver and WebKitWebDriver.
export class Browser {
    // Starts one browser session of the engine VELMARIN_ENGINE names, its viewport width × height
    // CSS pixels (500 wide by default, a width every engine's window takes). dark: pages see a
    // dark colour preference for the whole session. prefs are Chromium's own settings (such as
    // webkit.webprefs.minimum_font_size) and args more of its command-line switches (such as
    // --js-flags=--jitless); firefoxPrefs are Firefox's (such as font.minimum-size.x-western);
    // WebKit has none.
    static async start({
        width = 500,
        height = 720,
        dark = false,
        prefs,
        firefoxPrefs = {},
        args = [],
        engine = process.env.VELMARIN_ENGINE || "chromium"
    } = {}) {
        switch (engine) {
        case "chromium":
            return Browser.startChromium(width, height, dark, prefs, args);
        case "webkit":
            return Browser.startWebKit(width, height, dark);
        case "firefox": {
            // Imported only here, so that the other engines need nothing from npm.
            const {FirefoxBrowser} = await import("./firefox.mjs");
            return FirefoxBrowser.start({width, height, dark, prefs : firefoxPrefs});
        }
        default:
            throw new Error(`VELMARIN_ENGINE: unknown engine "${engine}" (${engines.join(", ")})`);
        }
    }

    constructor(engine, driverPath) {
        this.engine = engine;
        this.profile = mkdtempSync(join(tmpdir(), `velmarin-${engine}-`));
        this.driverPath = driverPath;
        this.driverEnv = {};
        this.helpers = [];
    }

    async launch(capabilities) {
        const port = await freePort();
        this.driver = spawn(this.driverPath, [ `--port=${port}` ],
                            {stdio : "ignore", env : {...process.env, ...this.driverEnv}});
        // A test process that ends without quit() leaves no driver or X server behind.
        process.once("exit", () => {
            this.driver.kill();
            for (const helper of this.helpers)
                helper.kill();
        });
        this.base = `http://127.0.0.1:${port}`;
        await waitFor(`${this.driverPath} to answer that it is ready`, async () => {
            try {
                const status = await (await fetch(`${this.base}/status`)).json();
                return status.value && status.value.ready;
            } catch {
                return false; // not listening yet
            }
        });
        // A script that waits for the page (executeAsync) gets the same generous bound as every
        // other wait, rather than the drivers' 30 s.
        const session = await this.request(
            "POST", "/session",
            {capabilities : {alwaysMatch : {...capabilities, timeouts : {script : kWaitBound}}}});
        this.session = session.sessionId;
    }

    // Chromium runs headless as root here, with a new empty profile and every background service
    // off, so that it makes no request of its own.
    static async startChromium(width, height, dark, prefs, extraArgs) {
        const browser =
            new Browser("chromium", process.env.CHROMEDRIVER || "/usr/bin/chromedriver");
        const args = [
            "--headless=new",
            "--no-sandbox",
            "--disable-gpu",
            "--disable-quic",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--disable-default-apps",
            "--disable-extensions",
            "--disable-dev-shm-usage",
            "--no-default-browser-check",
            "--mute-audio",
            "--force-device-scale-factor=1",
            `--window-size=${width},${height}`,
            `--user-data-dir=${browser.profile}`,
            ...extraArgs,
        ];
        await browser.launch({
            browserName : "chrome",
            "goog:chromeOptions" :
                {binary : process.env.CHROMIUM || "/usr/bin/chromium", args, prefs},
        });
        browser.cdp = (cmd, params = {}) =>
            browser.command("POST", "/goog/cdp/execute", {cmd, params});
        browser.onNewDocument = (source) =>
            browser.cdp("Page.addScriptToEvaluateOnNewDocument", {source});
        browser.offline = async (on) => {
            await browser.cdp("Network.enable");
            await browser.cdp(
                "Network.emulateNetworkConditions",
                {offline : on, latency : 0, downloadThroughput : -1, uploadThroughput : -1});
        };
        browser.print = async ({width, height}) => {
            const page = {width : width * 2.54, height : height * 2.54};
            return Buffer.from(await browser.command("POST", "/print", {page, background : true}),
                               "base64");
        };
        if (dark)
            await browser.cdp("Emulation.setEmulatedMedia",
                              {features : [ {name : "prefers-color-scheme", value : "dark"} ]});
        await browser.viewport(width, height);
        return browser;
    }

    // WebKitGTK's MiniBrowser has no headless mode: it gets an X server of its own. Its data and
    // cache go to the session's own empty folder. Its pages prefer the colours of its GTK theme.
    static async startWebKit(width, height, dark) {
        const [xvfb, display] = await startXvfb();
        const browser =
            new Browser("webkit", process.env.WEBKITWEBDRIVER || "/usr/bin/WebKitWebDriver");
        browser.helpers.push(xvfb);
        browser.driverEnv = {
            DISPLAY : display,
            XDG_CACHE_HOME : join(browser.profile, "cache"),
            XDG_DATA_HOME : join(browser.profile, "data"),
            XDG_CONFIG_HOME : join(browser.profile, "config"),
            GDK_SCALE : "1",
            GTK_THEME : dark ? "Adwaita:dark" : "Adwaita",
        };
        try {
            await browser.launch({
                "webkitgtk:browserOptions" : {
                    binary : process.env.MINIBROWSER || miniBrowser(),
                    args : [ "--automation" ],
                },
            });
            await browser.viewport(width, height);
        } catch (error) {
            await browser.quit();
            throw error;
        }
        return browser;
    }

    async request(method, path, body) {
        const response = await fetch(this.base + path, {
            method,
            headers : body === undefined ? {} : {"content-type" : "application/json"},
            body : body === undefined ? undefined : JSON.stringify(body),
        });
        const answer = await response.json();
        if (!response.ok) {
            throw new Error(`WebDriver ${method} ${path}: ${answer.value && answer.value.message}`);
        }
        return answer.value;
    }

    command(method, path, body) {
        return this.request(method, `/session/${this.session}${path}`, body);
    }

    async quit() {
        try {
            if (this.session)
                await this.command("DELETE", "");
        } finally {
            const children = [ this.driver, ...this.helpers ].filter(Boolean);
            for (const child of children)
                child.kill();
            await Promise.race([
                Promise.all(
                    children.map((p) => p.exitCode !== null || p.signalCode !== null
                                            ? Promise.resolve()
                                            : new Promise((resolve) => p.once("exit", resolve)))),
                new Promise((resolve) => setTimeout(resolve, 5000).unref()),
            ]);
            // The browser, a child of the driver, may still be writing its caches as it ends: a
            // folder left in the temporary directory is no failure of the page.
            try {
                rmSync(this.profile,
                       {recursive : true, force : true, maxRetries : 20, retryDelay : 250});
            } catch (error) {
                process.stderr.write(`webdriver: ${this.profile} left behind: ${error.message}\n`);
            }
        }
    }

    navigate(url) { return this.command("POST", "/url", {url}); }

    url() { return this.command("GET", "/url"); }

    // Runs a function body in the page; arguments are JSON values or elements.
    execute(script, ...args) { return this.command("POST", "/execute/sync", {script, args}); }

    // The same for a body that calls its last argument with the result.
    executeAsync(script, ...args) { return this.command("POST", "/execute/async", {script, args}); }

    async element(css) {
        const found = await this.command("POST", "/element", {using : "css selector", value : css});
        return found[ELEMENT];
    }

    async click(css) {
        return this.command("POST", `/element/${await this.element(css)}/click`, {});
    }

    // Types text into an element through the keyboard (the driver focuses it and puts the caret at
    // its end first, unless it already has the focus).
    async type(css, text) {
        return this.command("POST", `/element/${await this.element(css)}/value`, {text});
    }
    // Chooses a file in a file input (hidden ones too, as WebDriver allows for file inputs).
    upload(css, path) { return this.type(css, path); }

    // Presses keys one after the other on whatever element has the focus, without moving the focus
    // first.
    press(...keys) {
        const actions = [];
        for (const key of keys)
            actions.push({type : "keyDown", value : key}, {type : "keyUp", value : key});
        return this.keyActions(actions);
    }

    // Holds keys down together, then lets them go in reverse order: chord(Keys.SHIFT, Keys.TAB).
    chord(...keys) {
        return this.keyActions([
            ...keys.map((value) => ({type : "keyDown", value})),
            ...keys.toReversed().map((value) => ({type : "keyUp", value})),
        ]);
    }

    async keyActions(actions) {
        await this.command("POST", "/actions",
                           {actions : [ {type : "key", id : "clavier", actions} ]});
        return this.command("DELETE", "/actions");
    }

    async label(css) {
        return this.command("GET", `/element/${await this.element(css)}/computedlabel`);
    }

    async screenshot(css) {
        const png =
            css ? await this.command("GET", `/element/${await this.element(css)}/screenshot`)
                : await this.command("GET", "/screenshot");
        return Buffer.from(png, "base64");
    }

    // Sizes the window so that the page's viewport is width × height CSS pixels, and says whether
    // it could. MiniBrowser's window cannot be narrower than about 450 pixels: for narrower layouts
    // see openFramed. Measured in the window's own document, even after openFramed.
    async viewport(width, height) {
        await this.command("POST", "/frame", {id : null});
        let rect = {width, height};
        for (let i = 0; i < 3; ++i) {
            await this.command("POST", "/window/rect", rect);
            const [innerWidth, innerHeight] =
                await this.execute("return [innerWidth, innerHeight]");
            if (innerWidth === width && innerHeight === height)
                return true;
            const outer = await this.command("GET", "/window/rect");
            rect = {
                width : outer.width + width - innerWidth,
                height : outer.height + height - innerHeight
            };
        }
        return false;
    }

    // Opens url laid out at width × height CSS pixels: in a viewport of that size where the
    // engine's window can take it, else in a frame of that size (see openFramed). Says which.
    async openAtSize(url, width, height) {
        if (await this.viewport(width, height)) {
            await this.navigate(url);
            return "viewport";
        }
        await this.openFramed(url, width, height);
        return "frame";
    }

    // Opens url in a frame of width × height CSS pixels, the only way to lay the page out narrower
    // than the engine's smallest window; later commands run inside the frame until the next
    // navigate. The frame's document has its own viewport: its media queries see the frame's size.
    async openFramed(url, width, height) {
        // Navigation waits for the holder's load, which waits for its frame's.
        await this.navigate(frameHolder(this.profile, url, width, height));
        // WebKit focuses nothing in a frame the user has not clicked, so that typing there fails
        // ("not focusable"): a click in the frame's top left corner, the page's margin, gives it
        // the focus.
        await this.command("POST", "/actions", {
            actions : [ {
                type : "pointer",
                id : "souris",
                parameters : {pointerType : "mouse"},
                actions : [
                    {type : "pointerMove", origin : "viewport", x : 1, y : 1},
                    {type : "pointerDown", button : 0}, {type : "pointerUp", button : 0}
                ]
            } ]
        });
        await this.command("DELETE", "/actions");
        const frame =
            await this.command("POST", "/element", {using : "css selector", value : "iframe"});
        await this.command("POST", "/frame", {id : frame});
    }
}
