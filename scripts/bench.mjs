// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmarks (`make bench`): builds them in Release (build-bench), measures every figure of the
// native programs beside its floor in the same run and prints one table (what | measured | floor |
// ratio | goal | met?), then the web edition's (web/tools/bench.mjs, after `make web`). Nothing
// fails on a missed goal: the table says so. It fails only when a measurement cannot be taken.
// bench/README.md says how each figure is taken.
//
// Usage: node scripts/bench.mjs [--record] [--runs N] [--only native|web]
//   --record   also write the tables, the machine and the date into bench/RESULTS.md
//   --runs N   start-up launches per program, floor and window alternately (default 31; at least
//              11)
//   --only     one edition's figures
import {execFileSync, spawnSync} from "node:child_process";
import {
    closeSync,
    existsSync,
    mkdirSync,
    mkdtempSync,
    openSync,
    readFileSync,
    rmSync
} from "node:fs";
import {cpus, tmpdir} from "node:os";
import {dirname, join} from "node:path";
import {fileURLToPath} from "node:url";

import {
    atLeast,
    atMost,
    load,
    machine,
    notTaken,
    now,
    ratioAtMost,
    recordSection,
    row,
    shownOnly,
    summary,
    table,
    thousands,
    times,
} from "../bench/results.mjs";
import {startXvfb} from "../web/tests/webdriver.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const results = join(root, "bench", "RESULTS.md");

function usage(problem) {
    const text = readFileSync(fileURLToPath(import.meta.url), "utf8")
                     .split("\n")
                     .slice(1, 12)
                     .map((line) => line.replace(/^\/\/ ?/, ""))
                     .join("\n");
    if (!problem) {
        console.log(text);
        process.exit(0);
    }
    console.error(`bench: ${problem} (see --help)`);
    process.exit(2);
}

const options = {
    record : false,
    runs : 31,
    only : null
};
for (let i = 2; i < process.argv.length; ++i) {
    const argument = process.argv[i];
    if (argument === "--record")
        options.record = true;
    else if (argument === "--runs" || argument === "--only")
        options[argument.slice(2)] = process.argv[++i] ?? usage(`${argument} needs a value`);
    else if (argument === "-h" || argument === "--help")
        usage();
    else
        usage(`unknown argument '${argument}'`);
}
const runs = Number(options.runs);
if (!Number.isInteger(runs) || runs < 11)
    usage("--runs must be a whole number, at least 11");
if (![null, "native", "web"].includes(options.only))
    usage("--only takes native or web");

// The sizes of the measurements; the rows and bench/README.md name them.
const batchLines = 1_000_000;
const batchRuns = 5;
const coreCount = 10_000;

const say = (text) => console.error(`bench: ${text}`);

// Runs a program and gives its standard output; standard error goes to this one's unless kept.
function run(program, args, {env, keepErrors = false} = {}) {
    const result = spawnSync(program, args, {
        encoding : "utf8",
        maxBuffer : 1 << 26,
        env : {...process.env, ...env},
        stdio : [ "ignore", "pipe", keepErrors ? "pipe" : "inherit" ]
    });
    if (result.error || result.status !== 0)
        throw new Error(`${program} ${args.join(" ")}: ${
            result.error?.message ??
            `exit ${result.status}`}${keepErrors ? `\n${result.stderr}` : ""}`);
    return keepErrors ? result.stdout + result.stderr : result.stdout;
}

// The "key value" lines the bench programs print, as numbers.
function values(text) {
    const pairs = text.trim().split("\n").map((line) => line.split(/\s+/));
    return Object.fromEntries(pairs.map(([ key, value ]) => [key, Number(value)]));
}

// The instructions of one run under callgrind. With main, only the process started first counts
// (Qt may fork a helper on the way, which reports its own count).
function instructions(program, args, env) {
    const out =
        run("valgrind", [ "--tool=callgrind", "--callgrind-out-file=/dev/null", program, ...args ],
            {env, keepErrors : true});
    const main = /^==(\d+)== Command: /m.exec(out)?.[1];
    const count = new RegExp(`^==${main}==.*Collected : *(\\d+)`, "m").exec(out)?.[1];
    if (count === undefined)
        throw new Error(`callgrind gave no count for ${program}`);
    return Number(count);
}

const fixed = (n, digits, unit) => `${n.toFixed(digits)} ${unit}`;

// The Release build the native figures are taken from; the web figures compare the page with its
// companion, or with the one of \`make build\` when only the web edition is measured.
const benchBuild = join(root, "build-bench");
function webCli() {
    const bench = join(benchBuild, "cli", "velmarin-cli");
    return existsSync(bench) ? bench : join(root, "build", "cli", "velmarin-cli");
}

// The batch's rows on one list of names: TSV, JSON Lines and CSV beside the echoing floor, then
// their processor times.
function batchRows(bin, cli, work, kind, args, what) {
    const names = join(work, `names-${kind}.tsv`);
    const out = openSync(names, "w");
    try {
        execFileSync(join(bin, "velmarin_bench_names"), [...args, String(batchLines) ],
                     {stdio : [ "ignore", out, "inherit" ]});
    } finally {
        closeSync(out);
    }
    const batch = values(run(join(bin, "velmarin_bench_time"), [
        "--runs",   String(batchRuns),
        "--warmup", "1", //
        "floor",    join(bin, "velmarin_bench_echo"),
        names,      "::", //
        "tsv",      cli,
        "--batch",  names,
        "--format", "tsv",
        "::", //
        "json",     cli,
        "--batch",  names,
        "::", //
        "csv",      cli,
        "--batch",  names,
        "--format", "csv"
    ]));
    const lines = thousands(batchLines);
    const seconds = (s) => fixed(s, 3, "s");
    const rate = (s) => batchLines / s;
    const timed = (s) => `${seconds(s)}, ${thousands(rate(s))} records/s`;
    const floorS = batch["time-floor-s"];
    const cpu = (format) => batch[`cpu-${format}-s`];
    const cpuRate = (format) =>
        `${seconds(cpu(format))}, ${thousands(rate(cpu(format)))} records/s`;
    const rows = [];
    for (const [format, label, goal, figure] of [
             [
                 "tsv", "--format tsv", [ ratioAtMost(5), atLeast(7e6, "≥ 7,000,000 records/s") ],
                 (s) => [s / floorS, rate(s)]
             ],
             [ "json", "JSON Lines", ratioAtMost(10), (s) => s / floorS ],
             [
                 "csv", "--format csv for spreadsheets, general path",
                 atLeast(2e6, "≥ 2,000,000 records/s"), rate
             ],
    ]) {
        const s = batch[`time-${format}-s`];
        rows.push(row(`batch, ${lines} lines of ${what}, ${label} (median of ${batchRuns})`,
                      timed(s), seconds(floorS), times(s, floorS), goal, figure(s)));
    }
    rows.push(row(`processor time of those batches, TSV, JSON Lines and CSV, ${
                      what} (median; the load disturbs it less)`,
                  `${cpuRate("tsv")}; ${cpuRate("json")}; ${cpuRate("csv")}`, seconds(cpu("floor")),
                  `${times(cpu("tsv"), cpu("floor"))}, ${times(cpu("json"), cpu("floor"))} and ${
                      times(cpu("csv"), cpu("floor"))}`,
                  shownOnly));
    return rows;
}

async function native() {
    const loadBefore = load();
    const build = benchBuild;
    say(`building in ${build} (Release)`);
    run("cmake", [
        "-S", root, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release", "-DVELMARIN_BENCH=ON"
    ]);
    run("cmake", [ "--build", build, "-j2", "--target", "velmarin_bench_all" ]);
    const bin = join(build, "bench");
    const cli = join(build, "cli", "velmarin-cli");
    const work = mkdtempSync(join(tmpdir(), "velmarin-bench-"));
    const rows = [];
    let xvfb;
    try {
        // Qt wants a private runtime directory; without one it warns on every launch.
        const runtime = join(work, "runtime");
        mkdirSync(runtime, {mode : 0o700});
        const qt = {XDG_RUNTIME_DIR : runtime};

        if (existsSync(join(bin, "velmarin_bench_window"))) {
            // Start-up and peak memory, under an X server of their own where there is one.
            let platform = "offscreen";
            try {
                let display;
                [xvfb, display] = await startXvfb();
                Object.assign(qt, {DISPLAY : display});
                platform = "xcb";
            } catch {
                xvfb = undefined;
            }
            const window = {...qt, QT_QPA_PLATFORM : platform};
            say(`start-up, ${runs} launches of each window, alternately (${platform})`);
            const start =
                values(run(join(bin, "velmarin_bench_startup"),
                           [
                               "--runs", String(runs), join(bin, "velmarin_bench_floor_window"),
                               join(bin, "velmarin_bench_window")
                           ],
                           {env : window}));
            const startRatio = start["startup-program-ms"] / start["startup-floor-ms"];
            rows.push(row(`start-up to the first painted window (median of ${runs}, interleaved, ${
                              platform})`,
                          fixed(start["startup-program-ms"], 1, "ms"),
                          fixed(start["startup-floor-ms"], 1, "ms"),
                          times(start["startup-program-ms"], start["startup-floor-ms"]),
                          ratioAtMost(1.05), startRatio));
            const memory = (kb) => fixed(kb / 1024, 1, "MiB");
            rows.push(row("peak resident memory at that moment (VmHWM)",
                          memory(start["memory-program-kb"]), memory(start["memory-floor-kb"]),
                          times(start["memory-program-kb"], start["memory-floor-kb"]),
                          ratioAtMost(1.10, "1.10"),
                          start["memory-program-kb"] / start["memory-floor-kb"]));
            rows.push(row("processor time of those launches (median; the load disturbs it less)",
                          fixed(start["cpu-program-ms"], 1, "ms"),
                          fixed(start["cpu-floor-ms"], 1, "ms"),
                          times(start["cpu-program-ms"], start["cpu-floor-ms"]), shownOnly));
            // Instructions are what the load cannot disturb at all: one launch of each.
            say("start-up instructions (callgrind, one launch of each)");
            const floorStart = instructions(join(bin, "velmarin_bench_floor_window"), [], window);
            const programStart = instructions(join(bin, "velmarin_bench_window"), [], window);
            const millions = (n) => fixed(n / 1e6, 1, "M");
            rows.push(row("instructions to the first painted window and exit (callgrind)",
                          millions(programStart), millions(floorStart),
                          times(programStart, floorStart), shownOnly));
            xvfb?.kill();
            xvfb = undefined;

            say("one click, in process (offscreen)");
            const click = values(run(join(bin, "velmarin_bench_click"), [],
                                     {env : {...qt, QT_QPA_PLATFORM : "offscreen"}}));
            const us = (n) => fixed(n, 0, "µs");
            for (const [key, label] of [[ "short", "Jean / Dupont" ],
                                        [ "long", "a compound pair of 60 characters" ]])
                rows.push(row(`one click, btChercherClick on ${label} (median)`,
                              us(click[`click-${key}-us`]), "—", "—", atMost(1000, "≤ 1 ms"),
                              click[`click-${key}-us`]));
            for (const [key, label] of [[ "short", "Jean / Dupont" ],
                                        [ "long", "the 60-character pair" ]])
                rows.push(row(`one click and the repaint that shows it, ${label} (median)`,
                              us(click[`click-paint-${key}-us`]), "—", "—", shownOnly));
        } else {
            rows.push(notTaken("start-up, peak memory, one click",
                               "not built (no velmarin_window target)"));
        }

        // The core's instructions per reading: (I(2N) - I(N)) / N leaves start-up and exit out.
        say(`core instruction counts (callgrind, ${coreCount} and ${2 * coreCount} readings)`);
        const core = join(bin, "velmarin_bench_core");
        run(core, [ "check" ]);
        const perReading = (mode) =>
            Math.round((instructions(core, [ mode, String(2 * coreCount) ]) -
                        instructions(core, [ mode, String(coreCount) ])) /
                       coreCount);
        const floor = perReading("floor");
        for (const [mode, what, limit] of [
                 [ "sheet", "ComputeResultSheet", 1000 ],
                 [ "four", "DieuNumber, GuideNumber, VoixNumber, EssenceNumber", 2000 ]]) {
            const count = perReading(mode);
            rows.push(row(`core, Jean / Dupont: ${what}`, `${count} instructions`,
                          `${floor} instructions`, times(count, floor),
                          atMost(limit, `≤ ${thousands(limit)} instructions`), count));
        }

        if (existsSync(cli)) {
            // Two lists of names (bench/README.md says how each is drawn): the plain one, and one
            // drawn like a real French list, whose lines leave the companion's fast path more
            // often.
            for (const [kind, args, what] of [[ "plain", [], "plain names" ],
                                              [ "real", [ "--real" ], "names like a real list" ]]) {
                say(`batch of ${batchLines} lines of ${what}, ${batchRuns} rounds`);
                rows.push(...batchRows(bin, cli, work, kind, args, what));
            }
        } else {
            rows.push(notTaken("batch", "not built (no velmarin-cli target)"));
        }
    } finally {
        xvfb?.kill();
        rmSync(work, {recursive : true, force : true});
    }

    const loadAfter = load();
    console.log(`\n${table(rows)}\n`);
    console.log(`${summary(rows)} Load average before: ${loadBefore}; after: ${loadAfter} (${
        cpus().length} cores).`);
    if (options.record) {
        const compiler = run("c++", [ "--version" ]).split("\n")[0];
        const dpkg =
            spawnSync("dpkg-query", [ "-W", "-f=${Version}", "qt6-base-dev" ], {encoding : "utf8"});
        const qt = dpkg.status === 0 ? dpkg.stdout : "unknown";
        recordSection(results, null, `# Benchmark results

Written by \`scripts/bench.mjs --record\` (\`make bench\` prints the same table without writing it);
bench/README.md says how each figure is taken.

- Date: ${now()}
- Machine: ${machine()}
- Load average (1, 5, 15 min) before the run: ${loadBefore}; after: ${loadAfter}
- Build: Release, ${compiler}, Qt ${qt}

${table(rows)}

${summary(rows)}
`);
        say("wrote bench/RESULTS.md");
    }
}

if (options.only !== "web")
    await native();
if (options.only !== "native") {
    say("building the page in build-web");
    run("make", [ "-C", root, "--no-print-directory", "web" ]);
    execFileSync(process.execPath,
                 [
                     join(root, "web", "tools", "bench.mjs"), "--page",
                     join(root, "build-web", "page"), "--cli", webCli(),
                     ...(options.record ? [ "--record", results ] : [])
                 ],
                 {stdio : "inherit"});
}
