// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmarks' writer (results.mjs): goals judged as their words say, and a record that
// replaces its own section of bench/RESULTS.md and nothing else.
import assert from "node:assert/strict";
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {after, describe, test} from "node:test";

import {
    atLeast,
    atMost,
    ratioAtMost,
    recordSection,
    row,
    shownOnly,
    summary,
    table
} from "./results.mjs";

describe("goals", () => {
    // goal, figure, its words, met?
    const rows = [
        [ ratioAtMost(1.05), 1.05, "≤ 1.05×", "yes" ],
        [ ratioAtMost(1.05), 1.0501, "≤ 1.05×", "no" ],
        [ ratioAtMost(1.1, "1.10"), 1.04, "≤ 1.10×", "yes" ],
        [ atMost(1000, "≤ 1 ms"), 86, "≤ 1 ms", "yes" ],
        [ atLeast(2e6, "≥ 2,000,000 records/s"), 1.9e6, "≥ 2,000,000 records/s", "no" ],
        [
            [ ratioAtMost(5), atLeast(7e6, "≥ 7,000,000 records/s") ], [ 4.4, 8.2e6 ],
            "≤ 5× and ≥ 7,000,000 records/s", "yes"
        ],
        [
            [ ratioAtMost(5), atLeast(7e6, "≥ 7,000,000 records/s") ], [ 5.1, 8.2e6 ],
            "≤ 5× and ≥ 7,000,000 records/s", "no"
        ],
        [ shownOnly, undefined, "shown only", "—" ],
    ];
    for (const [goal, figure, words, met] of rows) {
        test(`${words}, ${JSON.stringify(figure)}: ${met}`, () => {
            assert.deepEqual(row("what", "m", "f", "r", goal, figure),
                             [ "what", "m", "f", "r", words, met ]);
        });
    }

    test("the table and the count of goals met leave the rows without a goal out", () => {
        const judged = [
            row("a", "1", "2", "0.50×", ratioAtMost(1), 0.5),
            row("b", "3", "—", "—", shownOnly),
            row("c", "9", "—", "—", atMost(1, "≤ 1"), 9),
        ];
        assert.equal(summary(judged), "1 of 2 goals met.");
        assert.equal(summary(judged, "web goals"), "1 of 2 web goals met.");
        assert.equal(table(judged).split("\n")[3], "| b | 3 | — | — | shown only | — |");
    });
});

describe("recording into the results file", () => {
    const work = mkdtempSync(join(tmpdir(), "velmarin-results-"));
    after(() => rmSync(work, {recursive : true, force : true}));
    const preamble = "# Benchmark results\n\nold table\n\n";
    const byHand = "## Batch after the list reader (2026-12-15, by hand)\n\n| a | b |\n\n";
    const notes = "## Notes\n\n### Fixed\n\n- a finding\n\n";
    const web = "## Web edition\n\nold web table\n";
    const file = join(work, "RESULTS.md");

    // heading, text recorded, the file before, the file after
    const cases = [
        [
            "the native figures", null, "# Benchmark results\n\nnew table\n",
            preamble + byHand + notes + web,
            "# Benchmark results\n\nnew table\n\n" + byHand + notes + web
        ],
        [
            "the web figures, the last section", "Web edition", "## Web edition\n\nnew web table\n",
            preamble + byHand + notes + web,
            preamble + byHand + notes + "## Web edition\n\nnew web table\n"
        ],
        [
            "the web figures, before a hand-written section", "Web edition",
            "## Web edition\n\nnew\n", preamble + web + "\n" + notes,
            preamble + "## Web edition\n\nnew\n\n" + notes
        ],
        [
            "a section not there yet goes last", "Web edition", "## Web edition\n\nnew\n",
            preamble + notes.trimEnd(), preamble + notes.trimEnd() + "\n\n## Web edition\n\nnew\n"
        ],
        [
            "a file that starts with a section gets the native figures first", null,
            "# Benchmark results\n\nnew\n", web, "# Benchmark results\n\nnew\n\n" + web
        ],
    ];
    for (const [tag, heading, text, before, expected] of cases) {
        test(tag, () => {
            writeFileSync(file, before);
            recordSection(file, heading, text);
            assert.equal(readFileSync(file, "utf8"), expected);
        });
    }

    test("a file not there yet", () => {
        const absent = join(work, "absent.md");
        recordSection(absent, "Web edition", "## Web edition\n\nnew\n");
        assert.equal(readFileSync(absent, "utf8"),
                     "# Benchmark results\n\n## Web edition\n\nnew\n");
    });
});
