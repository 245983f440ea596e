// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the native velmarin-cli on a list of name pairs (one --batch run, JSON Lines) for the tests
// to compare with.
import {spawnSync} from "node:child_process";
import {existsSync} from "node:fs";

export const cliPath = process.env.VELMARIN_CLI || "";

export function cliAvailable() { return cliPath !== "" && existsSync(cliPath); }

// [[prenom, nom], ...] -> the companion's records, in order, with more options if given (such as
// --explain). Names hold no tab or line break.
export function cliReadings(pairs, options = []) {
    const input = pairs.map(([ prenom, nom ]) => `${prenom}\t${nom}\n`).join("");
    const run = spawnSync(cliPath, [ "--batch", ...options ],
                          {input, maxBuffer : 1 << 30, encoding : "utf8"});
    if (run.status !== 0)
        throw new Error(`velmarin-cli --batch: exit ${run.status}: ${run.stderr}`);
    const batch =
        run.stdout.trim().split("\n").filter((line) => line !== "").map((line) => JSON.parse(line));
    // A row of two empty names is blank, no person, in a batch: its reading comes from the
    // companion's single reading instead.
    const records = pairs.map(([ prenom, nom ], i) => {
        if (prenom !== "" || nom !== "")
            return batch.shift();
        const single =
            spawnSync(cliPath, [ "--json", ...options, "--", "", "" ], {encoding : "utf8"});
        return {ligne : i + 1, ...JSON.parse(single.stdout)};
    });
    if (batch.length !== 0 || records.some((record) => record === undefined))
        throw new Error("velmarin-cli --batch: wrong record count");
    return records;
}
