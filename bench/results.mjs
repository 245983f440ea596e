// SPDX-License-Identifier: GPL-3.0-or-later
// The one writer of the benchmarks' results (scripts/bench.mjs for the native programs,
// web/tools/bench.mjs for the page): the goals, the table every figure stands in beside its floor,
// and the sections of bench/RESULTS.md. How each figure is taken is told in bench/README.md.
import {existsSync, readFileSync, renameSync, writeFileSync} from "node:fs";
import {cpus, loadavg, totalmem} from "node:os";

// A goal: its words in the table, and whether a figure meets it (null: shown only, no goal).
export const atMost = (limit, text) => ({text, met : (figure) => figure <= limit});
export const atLeast = (limit, text) => ({text, met : (figure) => figure >= limit});
// A ratio to the floor; shown is the limit as the table writes it ("1.10").
export const ratioAtMost = (limit, shown = String(limit)) => atMost(limit, `≤ ${shown}×`);
export const shownOnly = {
    text : "shown only",
    met : null
};

// One row of the table: what was measured, the figure and its floor as shown, their ratio, the
// goal and whether it is met ("—" where there is no goal). figure is what the goal judges: a
// number, or for a goal of several parts an array of them, each judged by the goal at its index.
export function row(what, measured, floor, ratio, goal, figure) {
    let met = "—";
    if (Array.isArray(goal))
        met = goal.every((part, i) => part.met(figure[i])) ? "yes" : "no";
    else if (goal.met)
        met = goal.met(figure) ? "yes" : "no";
    const text = Array.isArray(goal) ? goal.map((part) => part.text).join(" and ") : goal.text;
    return [ what, measured, floor, ratio, text, met ];
}

// A row for figures that could not be taken: a goal missed.
export const notTaken = (what, why) => [what, why, "—", "—", "—", "no"];

// a / b as the table shows a ratio.
export const times = (a, b) => (b > 0 ? `${(a / b).toFixed(2)}×` : "n/a");

// 1000000 -> "1,000,000".
export const thousands = (n) => String(Math.round(n)).replace(/\B(?=(\d{3})+$)/g, ",");

export function table(rows) {
    return [
        "| what | measured | floor | ratio | goal | met? |", "|---|---|---|---|---|---|",
        ...rows.map((r) => `| ${r.join(" | ")} |`)
    ].join("\n");
}

// "N of M goals met" for the rows that carry a goal; label names them ("web goals").
export function summary(rows, label = "goals") {
    const judged = rows.filter((r) => r[5] !== "—");
    return `${judged.filter((r) => r[5] === "yes").length} of ${judged.length} ${label} met.`;
}

// The load average over 1, 5 and 15 minutes, as the results give it.
export const load = () => loadavg().map((l) => l.toFixed(2)).join(" ");

// The machine, as the results name it.
export const machine = () => `${cpus()[0].model.trim()}, ${cpus().length} cores, ${
    Math.round(totalmem() / 2 ** 30)} GiB of memory`;

export const now = () => `${new Date().toISOString().slice(0, 16).replace("T", " ")} UTC`;

// Writes text as one section of the results file and keeps every other section as it is (the
// hand-written findings, measurements taken by hand, the other edition's figures). heading is a
// section's title ("Web edition" for "## Web edition"), or null for what comes before the first
// section. A section that is not there yet goes at the end.
export function recordSection(file, heading, text) {
    const old = existsSync(file) ? readFileSync(file, "utf8") : "# Benchmark results\n";
    // The sections, each from its "## " line to the next one, the blank line before it included.
    const parts = old.split(/^(?=## )/m);
    const block = text.replace(/\n*$/, "\n");
    const index = heading === null ? (parts[0].startsWith("## ") ? -1 : 0)
                                   : parts.findIndex((part) => part.startsWith(`## ${heading}\n`));
    if (index >= 0) {
        parts[index] = block + (index < parts.length - 1 ? "\n" : "");
    } else if (heading === null) {
        parts.unshift(block + "\n");
    } else {
        parts[parts.length - 1] = parts[parts.length - 1].replace(/\n*$/, "\n\n");
        parts.push(block);
    }
    writeFileSync(`${file}.new`, parts.join(""));
    renameSync(`${file}.new`, file);
}
