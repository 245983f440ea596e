// SPDX-License-Identifier: GPL-3.0-or-later
// The web edition's benchmarks: each figure beside its floor, measured in the same headless
// Chromium run (scripts/bench.mjs runs it last; bench/README.md says how each figure is taken).
//
// node bench.mjs --page build-web/page [--cli build/cli/velmarin-cli] [--record bench/RESULTS.md]
//                [--runs N]
import {spawnSync} from "node:child_process";
import {
    createWriteStream,
    existsSync,
    mkdtempSync,
    readdirSync,
    readFileSync,
    rmSync,
    statSync,
    writeFileSync
} from "node:fs";
import {createRequire} from "node:module";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {pathToFileURL} from "node:url";

import * as results from "../../bench/results.mjs";
import {serve} from "../tests/serve.mjs";
import {Browser} from "../tests/webdriver.mjs";

// Navigation times on a shared machine swing by several milliseconds from one load to the next;
// 61 interleaved pairs keep the median ratio steady to a few hundredths.
const options = {
    runs : "61"
};
for (let i = 2; i < process.argv.length; i += 2)
    options[process.argv[i].slice(2)] = process.argv[i + 1];
const pageDir = options.page;
const runs = Math.max(11, Number(options.runs));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The floor page: the same page with the same 15 fields and style sheet, and no script.
const index = readFileSync(join(pageDir, "index.html"), "utf8");
const floor =
    index.replace(/<script[^>]*><\/script>\n?/g, "").replace(/<link rel="manifest"[^>]*>\n?/, "");

// The tests' static server, which counts the bytes of every answer; nothing is kept by the
// browser. The folder's own address ("/") is not found, as from the first record on: the service
// worker's copy of the page, which lists it, then fails, and "everything loaded at start" counts
// what the page itself loads.
const server = await serve(pageDir, {
    pages : {"/floor.html" : floor},
    headers : {"cache-control" : "no-store"},
    folderIndex : false
});
const origin = server.origin;
const sent = server.sent;

// Writes a list of n rows under a header, in UTF-8, a name in fifty decomposed (NFD) as macOS
// writes them, and returns its path.
async function writeList(folder, name, n) {
    const file = join(folder, name);
    const out = createWriteStream(file);
    const prenoms = [ "Jean", "Élodie", "François", "Anne-Sophie", "Zoë", "Hélène", "Luc" ];
    const noms = [ "Dupont", "Lefèvre", "Martin", "Bézier", "Ngô", "Durand" ];
    out.write("Prénom;Nom;Ville\n");
    let block = "";
    for (let i = 0; i < n; ++i) {
        const prenom = prenoms[i % prenoms.length];
        block +=
            `${i % 50 === 0 ? prenom.normalize("NFD") : prenom};${noms[i % noms.length]};Lyon\n`;
        if (block.length > 1 << 20 || i === n - 1) {
            if (!out.write(block))
                await new Promise((resolve) => out.once("drain", resolve));
            block = "";
        }
    }
    await new Promise((resolve, reject) => out.end((error) => (error ? reject(error) : resolve())));
    return file;
}

// Chooses the file in the page's list input and resolves with the milliseconds from the change
// to the sentence shown, and the size of the result. warm: as a user does who rests the focus on
// the button first (the page starts its worker then); otherwise the file is chosen at once, as a
// file dropped without a drag over the page or a picker opened from the keyboard at once.
async function readList(file, {warm = true, url = `${origin}/index.html`} = {}) {
    await browser.navigate(url);
    await browser.execute(`
    window.listeMesure = new Promise((resolve) => {
      const input = document.getElementById("fichierListe");
      let t0 = 0;
      input.addEventListener("change", () => { t0 = performance.now(); }, {capture: true});
      const creer = URL.createObjectURL;
      URL.createObjectURL = (blob) => { window.listeTaille = blob.size; return creer(blob); };
      new MutationObserver(() => {
        if (!document.getElementById("listeResultat").hidden)
          resolve([performance.now() - t0, window.listeTaille || 0, document.getElementById("listePhrase").textContent]);
      }).observe(document.getElementById("listeResultat"), {attributes: true});
    });
    return true;`);
    // As a user does: the focus reaches "Lire une liste…", whose click opens the picker, and the
    // file is chosen a moment later.
    if (warm) {
        await browser.execute('document.getElementById("btListe").focus();');
        await sleep(1000);
    }
    await browser.upload("#fichierListe", file);
    return browser.executeAsync(`
    const done = arguments[arguments.length - 1];
    window.listeMesure.then(done);`);
}

// The same rows as writeList's, in a workbook saved by the workbook library the page uses.
function writeWorkbook(folder, name, n) {
    const XLSX = createRequire(import.meta.url)("@e965/xlsx");
    const prenoms = [ "Jean", "Élodie", "François", "Anne-Sophie", "Zoë", "Hélène", "Luc" ];
    const noms = [ "Dupont", "Lefèvre", "Martin", "Bézier", "Ngô", "Durand" ];
    const rows = [ [ "Prénom", "Nom", "Ville" ] ];
    for (let i = 0; i < n; ++i) {
        const prenom = prenoms[i % prenoms.length];
        rows.push(
            [ i % 50 === 0 ? prenom.normalize("NFD") : prenom, noms[i % noms.length], "Lyon" ]);
    }
    const book = XLSX.utils.book_new();
    XLSX.utils.book_append_sheet(book, XLSX.utils.aoa_to_sheet(rows), "Liste");
    const file = join(folder, name);
    writeFileSync(file, XLSX.write(book, {bookType : "xlsx", type : "buffer", compression : true}));
    return file;
}

// The page's time on that workbook (median of 3): file chosen to the sentence shown, the library
// loaded, the sheet read, the list read by the core and the workbook written back.
async function benchWorkbook(folder, n = 100000) {
    const file = writeWorkbook(folder, `liste-${n}.xlsx`, n);
    const page = [];
    for (let i = 0; i < 3; ++i) {
        const [ms, size, sentence] = await readList(file);
        if (!new RegExp(`^${String(n).replace(/\B(?=(\d{3})+$)/g, "\\s")} lectures`, "u")
                 .test(sentence))
            throw new Error(`the workbook's result: ${sentence}`);
        page.push(ms);
    }
    return [ median(page), statSync(file).size ];
}

// One run of the companion on the same file, in milliseconds, or null without it.
function companionRun(file) {
    if (!options.cli || !existsSync(options.cli))
        return null;
    const t0 = process.hrtime.bigint();
    const run = spawnSync(options.cli, [ "--batch", file, "--format", "csv" ],
                          {stdio : [ "ignore", "ignore", "ignore" ]});
    if (run.status !== 0)
        throw new Error(`velmarin-cli --batch on ${file}: exit ${run.status}`);
    return Number(process.hrtime.bigint() - t0) / 1e6;
}

// The page's time on a list of n rows beside the companion's (medians of 5), or null without
// it. The two take turns, so that a change in the machine's load weighs on both alike.
async function benchList(folder, n = 100000, how = {}) {
    const file = await writeList(folder, `liste-${n}.csv`, n);
    const page = [];
    const companion = [];
    for (let i = 0; i < 5; ++i) {
        const [ms, , sentence] = await readList(file, how);
        if (!new RegExp(`^${String(n).replace(/\B(?=(\d{3})+$)/g, "\\s")} lectures`, "u")
                 .test(sentence))
            throw new Error(`the list's result: ${sentence}`);
        page.push(ms);
        companion.push(companionRun(file));
    }
    return companion[0] === null ? null : [ median(page), median(companion) ];
}

// The npm module reading a list from a Node stream: the rise of the process's resident memory at
// its peak, beside the file's size.
function moduleStreamMemory(folder) {
    const file = join(folder, "liste-1000000.csv");
    const module = join(pageDir, "..", "npm-package", "velmarin.mjs");
    if (!existsSync(file) || !existsSync(module))
        return null;
    const script = `
      import {createReadStream} from "node:fs";
      import {lireListe} from ${JSON.stringify(module)};
      await lireListe(new TextEncoder().encode("a;b\\n"), {sortie() {}});
      globalThis.gc?.();
      const before = process.memoryUsage().rss;
      let peak = before;
      const watch = setInterval(() => { peak = Math.max(peak, process.memoryUsage().rss); }, 5);
      const summary = await lireListe(createReadStream(${JSON.stringify(file)}), {
        sortie() { peak = Math.max(peak, process.memoryUsage().rss); }
      });
      clearInterval(watch);
      console.log(JSON.stringify({rise : peak - before, readings : summary.lectures}));`;
    const run = spawnSync(process.execPath, [ "--input-type=module", "-e", script ],
                          {encoding : "utf8", maxBuffer : 1 << 20});
    if (run.status !== 0)
        throw new Error(`the npm module on a stream: ${run.stderr}`);
    return {...JSON.parse(run.stdout), size : statSync(file).size};
}

// The resident memory of the browser's processes, summed (Linux): every process under the
// WebDriver server that started it.
function browserMemory() {
    const parents = new Map();
    for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
        try {
            // The parent is the fourth field, after the command in parentheses.
            const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
            parents.set(Number(pid), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
        } catch {
            // A process that ended meanwhile.
        }
    }
    const under = (pid) => {
        for (let p = pid; p > 1; p = parents.get(p) ?? 0) {
            if (p === browser.driver.pid)
                return true;
        }
        return false;
    };
    let total = 0;
    for (const pid of parents.keys()) {
        if (!under(pid))
            continue;
        try {
            const rss = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
            total += rss ? Number(rss[1]) * 1024 : 0;
        } catch {
            // Likewise.
        }
    }
    return total;
}

async function benchBigList(folder) {
    const rows = 10500000; // 20 bytes a row: 200 MB
    const file = await writeList(folder, "liste-200mo.csv", rows);
    await browser.navigate(`${origin}/index.html`);
    const before = browserMemory();
    let peak = before;
    const watch = setInterval(() => { peak = Math.max(peak, browserMemory()); }, 50);
    try {
        await browser.command("POST", "/timeouts", {script : 600000});
        const [, output, sentence] = await readList(file);
        if (!/^10\s500\s000 lectures/u.test(sentence))
            throw new Error(`the list's result: ${sentence}`);
        return {size : statSync(file).size, output, peak : peak - before};
    } finally {
        clearInterval(watch);
    }
}

const loadBefore = results.load();
const browser = await Browser.start();
const rows = [];
try {
    await browser.cdp("Network.enable");
    await browser.cdp("Network.setCacheDisabled", {cacheDisabled : true});
    await browser.cdp("Network.setBypassServiceWorker", {bypass : true});

    // 1. Bytes loaded at start, from a fresh load of each page.
    const bytes = {};
    for (const name of ["index.html", "floor.html"]) {
        sent.length = 0;
        await browser.navigate(`${origin}/${name}`);
        await sleep(1000); // the icon and the manifest come after the load event
        if (process.env.BENCH_WEB_DEBUG)
            console.error(name, sent);
        // Each file the page loads once; the service worker's own copy of the files into its
        // cache (its requests name it as their referrer) comes apart, however much of it falls
        // within the second waited.
        const ofThePage = sent.filter(([, , from ]) => from !== "/sw.js");
        bytes[name] = [...new Map(ofThePage.map(([ path, n ]) => [path, n])).values() ].reduce(
            (sum, n) => sum + n, 0);
        bytes[name + " all"] = sent.reduce((sum, [, n ]) => sum + n, 0);
    }

    // 2. Navigation to ready, the two pages taking turns: the end of the load event, and for the
    // page also its mark "velmarin-pret" (set once the core is instantiated and the button wired).
    const readyScript = `
    const n = performance.getEntriesByType("navigation")[0];
    const mark = performance.getEntriesByName("velmarin-pret")[0];
    return Math.max(n.loadEventEnd, mark ? mark.startTime : 0);`;
    const times = {"index.html" : [], "floor.html" : []};
    for (let i = 0; i <= runs; ++i) {
        for (const name of ["index.html", "floor.html"]) {
            await browser.navigate(`${origin}/${name}`);
            const t = await browser.execute(readyScript);
            if (i > 0)
                times[name].push(t); // the first round warms up
        }
    }

    // 3. One press on Jean / Dupont: batches of 100 clicks (the clock is coarse), median of 21
    // batches; the floor writes the same five fields from a sheet computed beforehand.
    await browser.navigate(`${origin}/index.html`);
    const press = await browser.execute(`
    const $ = (id) => document.getElementById(id);
    $("edtPrenom").value = "Jean"; $("edtNom").value = "Dupont";
    const button = $("btChercher");
    const sheet = VelmarinCore.lecture("Jean", "Dupont");
    const floor = () => {
      for (const [id, pane] of [["redtDieu", sheet.volets.dieu], ["redtGuide", sheet.volets.guide], ["redtVoix", sheet.volets.voix]]) {
        const p = $(id); p.replaceChildren();
        for (const paragraph of pane.paragraphes) {
          const e = document.createElement("div");
          for (const s of paragraph.segments) { const span = document.createElement("span"); span.textContent = s.texte; e.append(span); }
          p.append(e);
        }
      }
      $("edtVelmarin").value = String(sheet.velmarin); $("edtEssence").value = sheet.textes.essence;
    };
    const batch = (f) => { const t0 = performance.now(); for (let i = 0; i < 100; ++i) f(); return (performance.now() - t0) / 100; };
    const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];
    const page = [], bare = [];
    for (let i = 0; i < 22; ++i) {
      const a = batch(() => button.click()), b = batch(floor);
      if (i > 0) { page.push(a); bare.push(b); }
    }
    return [median(page), median(bare)];`);

    // 4. A 10 MB name: the press (click to the five fields written), median of 5; the floor reads
    // the two boxes and composes them (NFC), which every reading must do.
    const paste = await browser.execute(`
    const $ = (id) => document.getElementById(id);
    const box = $("edtPrenom");
    box.focus(); box.select();
    const t0 = performance.now();
    document.execCommand("insertText", false, "Jéan".repeat(2500000));
    const pasteMs = performance.now() - t0;
    $("edtNom").value = "Dupont";
    const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];
    const page = [], bare = [];
    for (let i = 0; i < 6; ++i) {
      let t = performance.now(); $("btChercher").click(); const a = performance.now() - t;
      t = performance.now(); const n = box.value.normalize("NFC").length + $("edtNom").value.normalize("NFC").length;
      const b = performance.now() - t;
      if (i > 0 && n > 0) { page.push(a); bare.push(b); }
    }
    return [median(page), median(bare), pasteMs, $("edtVelmarin").value];`);

    // 5. Opening "Détail du calcul" on that reading: from the toggle event (caught on its way down,
    // before the page's own handler builds the detail) to the detail written, median of 5; the
    // floor is the press itself. Like the press, it leaves out the browser's rendering of the
    // page, which the 10 MB box makes slow whatever the page does.
    // Each opening waits for the browser to render the page with its 10 MB box first, which can
    // take seconds on a busy machine: more than WebDriver's 30 s for the whole script.
    await browser.command("POST", "/timeouts", {script : 300000});
    const detail = await browser.executeAsync(`
    const done = arguments[arguments.length - 1];
    const $ = (id) => document.getElementById(id);
    const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];
    const times = [];
    let t = 0;
    document.addEventListener("toggle", () => { t = performance.now(); }, {capture: true});
    // Closed before each press, and opened once it is closed (a toggle event each way).
    const opened = () => {
      times.push(performance.now() - t);
      if (times.length === 6)
        return done([median(times.slice(1)), $("detailCorps").querySelectorAll("tr").length]);
      $("detail").addEventListener("toggle", cycle, {once: true});
      $("detail").open = false;
    };
    const cycle = () => {
      $("btChercher").click();
      $("detail").addEventListener("toggle", opened, {once: true});
      $("detail").open = true;
    };
    cycle();`);

    // 6. and 7. A list: "Lire une liste…" on a CSV file, from the file chosen to the sentence
    // shown (the worker started, the list's module compiled, the file read and the result
    // gathered), beside the companion on the same file; then a 200 MB file, with the browser's
    // memory over the run.
    const lists = mkdtempSync(join(tmpdir(), "velmarin-bench-liste-"));
    let list = null;
    let cold = null;
    let coldMillion = null;
    let fromFile = null;
    let stream = null;
    let big = null;
    let workbook = null;
    try {
        list = await benchList(lists);
        workbook = await benchWorkbook(lists);
        cold = await benchList(lists, 100000, {warm : false});
        coldMillion = await benchList(lists, 1000000, {warm : false});
        fromFile = await benchList(
            lists, 1000000, {warm : false, url : pathToFileURL(join(pageDir, "index.html")).href});
        stream = moduleStreamMemory(lists);
        big = await benchBigList(lists);
    } finally {
        rmSync(lists, {recursive : true, force : true});
    }

    const caps = await browser.command("GET", "/url")
                     .then(() => browser.execute("return navigator.userAgent"));
    const kb = (n) => `${(n / 1024).toFixed(1)} KB`;
    const ms = (n) => (n < 1 ? `${(n * 1000).toFixed(0)} µs` : `${n.toFixed(n < 10 ? 2 : 0)} ms`);
    const ready = [ median(times["index.html"]), median(times["floor.html"]) ];
    rows.push(results.row(
        `navigation to ready for a reading, over HTTP from this machine (median of ${runs})`,
        ms(ready[0]), ms(ready[1]), results.times(ready[0], ready[1]), results.ratioAtMost(1.3),
        ready[0] / ready[1]));
    rows.push(results.row(
        "one press, click to the five fields written, Jean / Dupont (median of 21 batches of 100)",
        ms(press[0]), ms(press[1]), results.times(press[0], press[1]), results.atMost(1, "≤ 1 ms"),
        press[0]));
    rows.push(results.row("everything loaded at start (bytes before compression)",
                          kb(bytes["index.html"]), kb(bytes["floor.html"]),
                          results.times(bytes["index.html"], bytes["floor.html"]),
                          results.atMost(150 * 1024, "≤ 150 KB"), bytes["index.html"]));
    rows.push(
        results.row("the same, with the service worker's first copy of the files into its cache",
                    kb(bytes["index.html all"]), "—", "—", results.shownOnly));
    rows.push(results.row("one press with a 10 MB first name (median of 5)", ms(paste[0]),
                          ms(paste[1]), results.times(paste[0], paste[1]),
                          results.atMost(1000, "≤ 1 s"), paste[0]));
    rows.push(results.row(
        "opening \"Détail du calcul\" after that press, toggle event to detail written (median of 5)",
        ms(detail[0]), ms(paste[0]), results.times(detail[0], paste[0]),
        results.atMost(1000, "≤ 1 s"), detail[0]));
    rows.push(results.row("pasting those 10 MB into the box (the browser's own editing, once)",
                          ms(paste[2]), "—", "—", results.shownOnly));

    if (list === null) {
        rows.push(results.notTaken("a list of 100,000 rows", "no velmarin-cli (--cli) to compare"));
    } else {
        rows.push(results.row(
            "a list of 100,000 rows (CSV, 2 MB): file chosen to result shown, beside velmarin-cli --batch --format csv on it, taking turns (medians of 5)",
            ms(list[0]), ms(list[1]), results.times(list[0], list[1]), results.ratioAtMost(3),
            list[0] / list[1]));
    }
    if (list !== null)
        rows.push(results.row(
            `the same rows in an .xlsx (${
                kb(workbook
                       [1])}): file chosen to the workbook written back, beside the CSV on the page (medians of 3)`,
            ms(workbook[0]), ms(list[0]), results.times(workbook[0], list[0]),
            results.ratioAtMost(5), workbook[0] / list[0]));
    // With no warm-up, and from a page opened from a file, where the page starts its worker from
    // the list's script.
    for (
        const [figures, what] of [
            [ cold, "a list of 100,000 rows chosen at once, no worker started ahead" ],
            [
                coldMillion,
                "a list of 1,000,000 rows (CSV, 20 MB) chosen at once, no worker started ahead"
            ],
            [
                fromFile,
                "the same from the page opened from file:// (a worker started from the list's script)"
            ],
    ]) {
        if (figures === null) {
            rows.push(results.notTaken(what, "no velmarin-cli (--cli) to compare"));
            continue;
        }
        rows.push(results.row(
            `${what}: file chosen to result shown, beside velmarin-cli --batch --format csv, taking turns (medians of 5)`,
            ms(figures[0]), ms(figures[1]), results.times(figures[0], figures[1]),
            results.ratioAtMost(3), figures[0] / figures[1]));
    }
    const mb = (n) => `${(n / 2 ** 20).toFixed(0)} MB`;
    if (stream !== null)
        rows.push(results.row(
            "the npm module's lireListe on a Node stream of that file: the process's memory at most (its rise)",
            mb(stream.rise), `${mb(stream.size)} file`, results.times(stream.rise, stream.size),
            results.shownOnly));
    rows.push(results.row(
        `a list of ${
            mb(big.size)} read in pieces: the browser's memory at most (its rise over the run), beside the file and the CSV written`,
        mb(big.peak), `${mb(big.size)} file, ${mb(big.output)} CSV`,
        results.times(big.peak, big.size),
        results.atMost(big.output + 128 * 1024 * 1024, "≤ the CSV + 128 MB"), big.peak));

    console.log(results.table(rows));
    console.log(`\n${results.summary(rows, "web goals")}`);

    if (options.record) {
        results.recordSection(options.record, "Web edition", `## Web edition

Written by \`scripts/bench.mjs --record\` (\`--only web\` for these figures alone);
bench/README.md says how each figure is taken.

- Date: ${results.now()}
- Machine: ${results.machine()}
- Load average before the run: ${loadBefore}; after: ${results.load()}
- Browser: ${caps}, headless, cache disabled, service worker bypassed

${results.table(rows)}

${results.summary(rows)}
`);
        console.error(`bench: wrote ${options.record}`);
    }
} finally {
    await browser.quit();
    await server.close();
}
