// SPDX-License-Identifier: GPL-3.0-or-later
// A tiny WebDriver client over Node's fetch: starts Debian's chromedriver and a headless Chromium,
// and drives the page as a user does.
import {spawn} from "node:child_process";
import {mkdtempSync, rmSync} from "node:fs";
import {createServer} from "node:net";
import {tmpdir} from "node:os";
import {join} from "node:path";

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
export const Keys = {
    TAB : "\uE004",
    ENTER : "\uE007",
    SHIFT : "\uE008"
};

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

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export class Browser {
    // Starts chromedriver and one Chromium session. Chromium runs headless as root here, with a new
    // empty profile and every background service off, so that it makes no request of its own.
    // prefs are Chromium's own settings (such as webkit.webprefs.minimum_font_size).
    static async start({width = 440, height = 720, prefs} = {}) {
        const browser = new Browser();
        const port = await freePort();
        browser.profile = mkdtempSync(join(tmpdir(), "velmarin-chromium-"));
        browser.driver =
            spawn(process.env.CHROMEDRIVER || "/usr/bin/chromedriver", [ `--port=${port}` ], {
                stdio : "ignore",
            });
        browser.base = `http://127.0.0.1:${port}`;
        for (let i = 0;; ++i) {
            try {
                const status = await (await fetch(`${browser.base}/status`)).json();
                if (status.value && status.value.ready)
                    break;
            } catch {
                // not listening yet
            }
            if (i > 200)
                throw new Error("chromedriver did not start");
            await sleep(50);
        }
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
        ];
        const session = await browser.request("POST", "/session", {
            capabilities : {
                alwaysMatch : {
                    browserName : "chrome",
                    "goog:chromeOptions" :
                        {binary : process.env.CHROMIUM || "/usr/bin/chromium", args, prefs},
                },
            },
        });
        browser.session = session.sessionId;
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
            this.driver.kill();
            rmSync(this.profile, {recursive : true, force : true});
        }
    }

    navigate(url) { return this.command("POST", "/url", {url}); }

    url() { return this.command("GET", "/url"); }

    // Runs a function body in the page; arguments are JSON values or elements.
    execute(script, ...args) { return this.command("POST", "/execute/sync", {script, args}); }

    executeAsync(script, ...args) { return this.command("POST", "/execute/async", {script, args}); }

    async element(css) {
        const found = await this.command("POST", "/element", {using : "css selector", value : css});
        return found[ELEMENT];
    }

    static ref(id) { return {[ELEMENT] : id}; }

    async click(css) {
        return this.command("POST", `/element/${await this.element(css)}/click`, {});
    }

    // Types text into an element through the keyboard (WebDriver focuses it and puts the caret at
    // its end first).
    async type(css, text) {
        return this.command("POST", `/element/${await this.element(css)}/value`, {text});
    }

    // Presses keys on whatever element has the focus, without moving the focus first.
    async press(...keys) {
        const actions = [];
        for (const key of keys)
            actions.push({type : "keyDown", value : key}, {type : "keyUp", value : key});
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

    // A DevTools protocol command through chromedriver.
    cdp(cmd, params = {}) { return this.command("POST", "/goog/cdp/execute", {cmd, params}); }
}
