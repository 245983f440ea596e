// SPDX-License-Identifier: GPL-3.0-or-later
// The npm module, installed from the packed tarball into a temporary folder and driven by Node's
// own test runner.
import Ajv2020 from "ajv/dist/2020.js";
import assert from "node:assert/strict";
import {execFileSync, spawnSync} from "node:child_process";
import {
    createReadStream,
    existsSync,
    mkdirSync,
    mkdtempSync,
    readdirSync,
    readFileSync,
    rmSync,
    writeFileSync
} from "node:fs";
import {createRequire} from "node:module";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {after, before, describe, test} from "node:test";
import {fileURLToPath, pathToFileURL} from "node:url";

import {hardNames, kNoAngel, readings} from "./cases.mjs";
import {cliAvailable, cliPath, cliReadings} from "./cli.mjs";

// The one schema of a reading, shared with velmarin-cli --json.
const schema =
    JSON.parse(readFileSync(new URL("../../docs/reading.schema.json", import.meta.url), "utf8"));
const validate = new Ajv2020({allErrors : true}).compile(schema);

// Fails with ajv's account of what breaks the schema.
function assertValid(object) {
    assert.ok(validate(object), JSON.stringify(validate.errors, null, 1));
}

const tarball = process.env.VELMARIN_TARBALL;
const npm = process.env.VELMARIN_NPM;
let folder;
let velmarin;

before(async () => {
    assert.ok(tarball && existsSync(tarball), `VELMARIN_TARBALL (${tarball}) names no file`);
    folder = mkdtempSync(join(tmpdir(), "velmarin-npm-"));
    writeFileSync(join(folder, "package.json"),
                  '{ "name": "essai", "private": true, "type": "module" }\n');
    if (npm && existsSync(npm)) {
        // The tarball has no dependencies: npm installs it without the registry.
        execFileSync(
            npm,
            [ "install", "--offline", "--no-audit", "--no-fund", "--no-package-lock", tarball ], {
                cwd : folder,
                env : {
                    ...process.env,
                    npm_config_cache : join(folder, ".npm"),
                    npm_config_update_notifier : "false"
                },
                stdio : [ "ignore", "ignore", "inherit" ],
            });
    } else {
        const target = join(folder, "node_modules", "velmarin");
        mkdirSync(target, {recursive : true});
        execFileSync("tar", [ "-xzf", tarball, "-C", target, "--strip-components=1" ]);
    }
    // Imported by its package name, through package.json's "exports", as a program would.
    writeFileSync(join(folder, "essai.mjs"),
                  'export * from "velmarin";\nexport { default } from "velmarin";\n');
    velmarin = await import(pathToFileURL(join(folder, "essai.mjs")).href);
});

after(() => {
    if (folder)
        rmSync(folder, {recursive : true, force : true});
});

describe("the installed package", () => {
    test("exports one function lecture, also as default, and its types", () => {
        assert.equal(typeof velmarin.lecture, "function");
        assert.equal(velmarin.default, velmarin.lecture);
        assert.ok(existsSync(join(folder, "node_modules", "velmarin", "velmarin.d.ts")));
    });

    test("carries the GPL's full text", () => {
        const licence = readFileSync(join(folder, "node_modules", "velmarin", "LICENSE"), "utf8");
        assert.match(licence, /GNU GENERAL PUBLIC LICENSE\s+Version 3, 29 June 2007/);
        assert.match(licence, /END OF TERMS AND CONDITIONS/);
    });

    test("CommonJS can require() it, from Node 20.19 on", (t) => {
        const [major, minor] = process.versions.node.split(".").map(Number);
        if (major < 20 || (major === 20 && minor < 19))
            return t.skip(`Node ${process.versions.node} cannot require() an ES module`);
        writeFileSync(
            join(folder, "essai.cjs"),
            'process.stdout.write(require("velmarin").lecture("Jean", "Dupont").textes.essence);\n');
        assert.equal(execFileSync(process.execPath, [ join(folder, "essai.cjs") ],
                                  {encoding : "utf8", stdio : [ "ignore", "pipe", "ignore" ]}),
                     "Alchimie");
    });

    test("the reading of Jean Dupont: the companion's keys, then the panes' runs", () => {
        const sheet = velmarin.lecture("Jean", "Dupont");
        assert.deepEqual(Object.keys(sheet), [
            "prenom", "nom", "dieu", "guide", "voix", "velmarin", "essence", "textes", "volets"
        ]);
        assert.deepEqual(
            [ sheet.prenom, sheet.nom, sheet.dieu, sheet.guide, sheet.voix, sheet.velmarin ],
            [ "Jean", "Dupont", 25, 6, 19, 50 ]);
        assert.equal(sheet.essence, 70);
        assert.equal(sheet.textes.essence, "Alchimie");
        assert.equal(sheet.volets.dieu.genre, "riche");
        assert.deepEqual(
            sheet.volets.dieu.paragraphes.map(
                (p) => p.segments.map((s) => [s.texte, s.gras, s.demiPoints])),
            [ [ [ "NITH-HAIAH", true, 20 ] ], [], [ [ "Dieu qui donne la sagesse.", false, 20 ] ] ],
        );
        assertValid(sheet);
    });

    test("an apology is one plain line", () => {
        assert.deepEqual(velmarin.lecture("", "").volets.guide,
                         {genre : "ligne", texte : kNoAngel, paragraphes : []});
    });

    test("the names come back as given, before composition", () => {
        const sheet = velmarin.lecture("Gae\u0308l", " Du\tpont ");
        assert.equal(sheet.prenom, "Gae\u0308l");
        assert.equal(sheet.nom, " Du\tpont ");
        assertValid(sheet);
    });

    test("the types in velmarin.d.ts agree with the schema", () => {
        const declarations =
            readFileSync(join(folder, "node_modules", "velmarin", "velmarin.d.ts"), "utf8");
        // What the module never gives: the batch's line number and other cells.
        assertTypesAgree(declarations, "Feuille", schema.$defs.lecture, [ "ligne", "autres" ]);
    });
});

// Checks that the interface `name` of the declarations has the members of the schema's object, of
// the same types: string, number (a JSON integer or number), boolean, a union of string literals
// (an enum), an array of an interface, or another interface (an object, checked in turn). Members
// the schema requires must not be optional; only the keys listed in absent may be left out.
function assertTypesAgree(declarations, name, node, absent = []) {
    const code = declarations.replace(/\/\*[\s\S]*?\*\//g, "").replace(/\/\/.*$/gm, "");
    const interfaces = new Map();
    for (const [, interfaceName, body] of code.matchAll(/export interface (\w+)\s*\{([^}]*)\}/g)) {
        const members = new Map();
        for (const [, key, optional, type] of body.matchAll(/(\w+)\s*(\??)\s*:\s*([^;]+);/g))
            members.set(key, {optional : optional === "?", type : type.trim()});
        interfaces.set(interfaceName, members);
    }
    const resolve = (n) => n.$ref ? resolve(schema.$defs[n.$ref.replace("#/$defs/", "")]) : n;

    const agree = (type, node, where) => {
        node = resolve(node);
        if (type === "string" || type === "boolean")
            return assert.equal(node.type, type, where);
        if (type === "number")
            return assert.ok(node.type === "integer" || node.type === "number", where);
        if (type.includes("|")) {
            const literals = type.split("|").map((t) => JSON.parse(t.trim()));
            return assert.deepEqual(literals, node.enum, where);
        }
        if (type.endsWith("[]")) {
            assert.equal(node.type, "array", where);
            return agree(type.slice(0, -2), node.items, `${where}[]`);
        }
        const members = interfaces.get(type);
        assert.ok(members, `${where}: no interface ${type} in velmarin.d.ts`);
        assert.equal(node.type, "object", where);
        for (const [key, member] of members) {
            assert.ok(key in node.properties, `${where}.${key}: not in the schema`);
            if ((node.required || []).includes(key))
                assert.ok(!member.optional, `${where}.${key}: the schema requires it`);
            agree(member.type, node.properties[key], `${where}.${key}`);
        }
        for (const key of Object.keys(node.properties)) {
            if (!members.has(key))
                assert.ok(where === name && absent.includes(key), `${where}.${key}: not declared`);
        }
    };
    agree(name, node, name);
}

describe("the readings of the window", () => {
    for (const row of readings) {
        test(row.tag, (t) => {
            const sheet = velmarin.lecture(row.prenom, row.nom);
            if (row.same) {
                if (!cliAvailable())
                    return t.skip("no velmarin-cli");
                const [expected] = cliReadings([ row.same ]);
                assert.deepEqual(sheet.textes, expected.textes);
                return;
            }
            assert.deepEqual(
                [
                    sheet.textes.dieu, sheet.textes.guide, sheet.textes.voix,
                    String(sheet.velmarin), sheet.textes.essence
                ],
                [ row.dieu, row.guide, row.voix, row.velmarin, row.essence ],
            );
            assert.deepEqual({
                dieu : sheet.dieu,
                guide : sheet.guide,
                voix : sheet.voix,
                velmarin : sheet.velmarin,
                essence : sheet.essence
            },
                             row.nombres);
            assertValid(sheet);
        });
    }
});

// The module's result holds the companion's object key for key, in its order, with the same
// values; only "volets" is its own, and each pane there shows the text of "textes".
describe("the companion's object, key for key", () => {
    const pairs = [
        ...readings.filter((row) => !row.same).map((row) => [row.tag, row.prenom, row.nom]),
        ...hardNames
    ];
    for (const [tag, prenom, nom] of pairs) {
        test(tag, (t) => {
            if (!cliAvailable())
                return t.skip("no velmarin-cli");
            const [{ligne, ...expected}] = cliReadings([ [ prenom, nom ] ]);
            assert.equal(ligne, 1);
            const {volets, ...sheet} = velmarin.lecture(prenom, nom);
            assert.deepEqual(Object.keys(sheet), Object.keys(expected));
            assert.deepEqual(sheet, expected);
            for (const pane of ["dieu", "guide", "voix"])
                assert.equal(volets[pane].texte, sheet.textes[pane], pane);
            assertValid({...sheet, volets});
            assertValid({ligne, ...expected});
        });
    }
});

// The detail on request is the companion's --explain detail, number for number and word for word:
// every reading of the table, names with combining marks, characters outside Windows-1252 and
// digits. One run of the companion for all of them.
describe("the detail, as velmarin-cli --explain --json gives it", () => {
    const pairs = [
        ...readings.map((row) => [row.tag, row.prenom, row.nom]),
        ...hardNames.filter(([ tag ]) => !tag.startsWith("a 100,000")),
        [ "every kind of character at once", "E\u0301lo\u0308i\u0308se-2 Œ×ß\u00A0", "Ž𝄞한ÿ0µ" ],
    ];
    let expected = [];
    before(() => {
        if (cliAvailable())
            expected = cliReadings(pairs.map(([, prenom, nom ]) => [prenom, nom]), [ "--explain" ]);
    });
    pairs.forEach(([ tag, prenom, nom ], i) => {
        test(tag, (t) => {
            if (!cliAvailable())
                return t.skip("no velmarin-cli");
            const sheet = velmarin.lecture(prenom, nom, {detail : true});
            assert.deepEqual(sheet.detail, expected[i].detail);
            assertValid(sheet);
        });
    });

    test("comes after textes and only when asked for", () => {
        assert.deepEqual(Object.keys(velmarin.lecture("Jean", "Dupont", {detail : true})), [
            "prenom", "nom", "dieu", "guide", "voix", "velmarin", "essence", "textes", "detail",
            "volets"
        ]);
        for (const options of [undefined, null, {}, {detail : false}])
            assert.ok(!("detail" in velmarin.lecture("Jean", "Dupont", options)), String(options));
    });

    test("a lone surrogate is a character without a Windows-1252 code", () => {
        const {detail} = velmarin.lecture("J\uD800", "", {detail : true});
        assert.deepEqual(detail.prenom.caracteres[1], {
            caractere : "\uFFFD",
            unicode : "U+FFFD",
            statut : "ignoré",
            raison : "aucun code Windows-1252"
        });
    });
});

describe("bad input never throws", () => {
    const cases = [
        [ "a lone high surrogate", "J\uD800ean", "Jean" ],
        [ "a lone low surrogate", "\uDC00Jean", "Jean" ],
        [ "a reversed pair", "Je\uDC00\uD800an", "Jean" ],
        [ "a high surrogate at the end", "Jean\uD83D", "Jean" ],
        [ "only surrogates", "\uD800\uD800\uDFFF", "" ],
    ];
    for (const [tag, typed, clean] of cases) {
        test(`${tag} is dropped`, () => {
            // Only the reading: the names themselves come back as given.
            const {prenom, nom, ...reading} = velmarin.lecture(typed, "Du\uDBFFpont");
            const {prenom : _, nom : __, ...expected} = velmarin.lecture(clean, "Dupont");
            assert.deepEqual(reading, expected);
            assert.deepEqual([ prenom, nom ], [ typed, "Du\uDBFFpont" ]);
        });
    }

    test("a value that is not a string is a TypeError that says which name, from lien too", () => {
        const cases = [
            [ [ {}, [] ], "le prénom doit être une chaîne de caractères, pas object" ],
            [ [ "Jean" ], "le nom doit être une chaîne de caractères, pas undefined" ],
            [ [ null, "Dupont" ], "le prénom doit être une chaîne de caractères, pas null" ],
            [ [ "Jean", 12 ], "le nom doit être une chaîne de caractères, pas number" ],
            [
                [ new String("Jean"), "Dupont" ],
                "le prénom doit être une chaîne de caractères, pas object"
            ],
        ];
        for (const [args, message] of cases) {
            assert.throws(() => velmarin.lecture(...args),
                          {name : "TypeError", message : `velmarin : ${message}`});
            assert.throws(() => velmarin.lien(args[0], args[1], "https://exemple.fr/"),
                          {name : "TypeError", message : `velmarin : ${message}`});
        }
        assert.throws(() => velmarin.lien(42, {}), {name : "TypeError"});
    });

    test("a 10 MB name gives its reading, the companion's", (t) => {
        const sheet = velmarin.lecture("Jéan".repeat(2_500_000), "Dupont");
        assert.equal(sheet.volets.dieu.genre === "riche" || sheet.volets.dieu.genre === "ligne",
                     true);
        assert.ok(Number.isInteger(sheet.velmarin));
        if (!cliAvailable())
            return t.skip("no velmarin-cli: the reading is only checked to be whole");
        const [expected] = cliReadings([ [ "Jéan".repeat(2_500_000), "Dupont" ] ]);
        assert.equal(sheet.velmarin, expected.velmarin);
        assert.deepEqual(sheet.textes, expected.textes);
    });
});

describe("the link to a reading", () => {
    test("lien writes the names in the fragment as URLSearchParams does", () => {
        // prenom, nom, adresse, link
        const links = [
            [
                "Gaël", "Le Goff", "https://exemple.fr/velmarin/index.html",
                "https://exemple.fr/velmarin/index.html#prenom=Ga%C3%ABl&nom=Le+Goff"
            ],
            [ "Jean", "Dupont", undefined, "#prenom=Jean&nom=Dupont" ],
            [
                "A&B=C", "100%#+", "https://x.fr/#ancien=1",
                "https://x.fr/#prenom=A%26B%3DC&nom=100%25%23%2B"
            ],
            [ "", "", new URL("http://x.fr/p?q=1"), "http://x.fr/p?q=1#prenom=&nom=" ],
            [ "He\u0301le\u0300ne", "", "index.html", "index.html#prenom=He%CC%81le%CC%80ne&nom=" ],
        ];
        for (const [prenom, nom, adresse, link] of links)
            assert.equal(velmarin.lien(prenom, nom, adresse), link);
    });

    test("lireLien gives back every name, through a URL too", () => {
        const names = [
            ...hardNames.map(([, prenom, nom ]) => [prenom, nom]),
            [ "Jean+Luc & Co", "#100 % = oui ?" ], [ "<b>\n\t", "a=b&c" ]
        ];
        for (const [prenom, nom] of names) {
            const link = velmarin.lien(prenom, nom, "https://exemple.fr/velmarin/");
            assert.deepEqual(velmarin.lireLien(link), {prenom, nom});
            assert.deepEqual(velmarin.lireLien(new URL(link)), {prenom, nom});
        }
        // A lone surrogate has no UTF-8 form: it travels as U+FFFD, which the reading drops too.
        assert.deepEqual(velmarin.lireLien(velmarin.lien("J\uD800ean", "Dupont")),
                         {prenom : "J\uFFFDean", nom : "Dupont"});
    });

    test("lireLien reads what it can of any text and never throws", () => {
        // text, names (null: not a link)
        const texts = [
            [ "https://exemple.fr/velmarin/", null ],
            [ "prenom=Jean&nom=Dupont", null ],
            [ "#couleur=bleu&x=%", null ],
            [ "#", null ],
            [ "", null ],
            [ null, null ],
            [ "#nom=Dupont", {prenom : "", nom : "Dupont"} ],
            [ "#prenom=Jean&prenom=Paul&nom=Dupont&x=1", {prenom : "Jean", nom : "Dupont"} ],
            [ "#prenom=Jean+Pierre&nom=Le%20Goff", {prenom : "Jean Pierre", nom : "Le Goff"} ],
            [ "#prenom=Ga%C3%ABl%&nom=Du%zzpont%E9", {prenom : "Gaël%", nom : "Du%zzpont\uFFFD"} ],
            [ "a#b#prenom=Jean", null ],
            [
                "#prenom=" +
                    "Jean".repeat(50000),
                {prenom : "Jean".repeat(50000), nom : ""}
            ],
        ];
        for (const [text, names] of texts)
            assert.deepEqual(velmarin.lireLien(text), names, String(text).slice(0, 40));
    });
});

describe("a whole list: lireListe", () => {
    const lists = new URL("../../tests/cli/lists/", import.meta.url);
    // The real exports, and the sheets LibreOffice saved (workbooks included: refused alike).
    const files = [
        ...readdirSync(lists).filter((name) => name.includes(".")),
        ...readdirSync(new URL("tableur/", lists)).map((name) => `tableur/${name}`)
    ].sort();
    const companion = (file, format) =>
        spawnSync(cliPath, [ "--batch", file, "--format", format ], {maxBuffer : 1 << 30});

    test("every real export, as bytes or as a stream, gives the companion's output and counts",
         {skip : !cliAvailable() && "no velmarin-cli to compare with"}, async () => {
             for (const name of files) {
                 const file = fileURLToPath(new URL(name, lists));
                 for (const format of ["csv", "json", "tsv"]) {
                     const expected = companion(file, format);
                     const resume =
                         await velmarin.lireListe(readFileSync(file), {nom : file, format});
                     assert.ok(Buffer.from(resume.sortie).equals(expected.stdout),
                               `${name} ${format}`);
                     assert.equal(
                         resume.erreurs,
                         expected.stderr.toString().replaceAll("velmarin-cli :", "velmarin :"),
                         `${name} ${format}: the messages`);
                 }
                 const blocs = [];
                 const resume = await velmarin.lireListe(
                     createReadStream(file, {highWaterMark : 7}),
                     {sortie : (octets) => blocs.push(octets.slice()), erreurs : () => {}});
                 assert.ok(Buffer.concat(blocs).equals(companion(file, "csv").stdout),
                           `${name} stream`);
                 assert.equal(resume.sortie, undefined);
             }
         });

    test("the counts are the companion's summary", async () => {
        const resume = await velmarin.lireListe(
            new TextEncoder().encode("Prénom;Nom\nJean;Dupont\n\n\"Jean\nDupont\"\nAnne;Martin\n"));
        const {sortie, erreurs, ...counts} = resume;
        assert.deepEqual(counts, {
            lignes : 6,
            lectures : 2,
            vides : 1,
            malFormees : 1,
            sansMemoire : 0,
            premiereErreur : 4,
            premiereErreurLigneTableur : 4,
            ligneEntete : 1,
            codage : "UTF-8",
            lectureEchouee : false,
            ecritureEchouee : false
        });
        assert.match(erreurs, /^velmarin : -, ligne 4 : aucun point-virgule/);
        // The row a spreadsheet shows, after a cell's line break, and the encoding found.
        const iso = await velmarin.lireListe(new Uint8Array(
            [...new TextEncoder().encode("a;\"b\nc\"\nJean\nZo"), 0xE9, 0x3B, 0xA4 ]));
        assert.equal(iso.premiereErreur, 3);
        assert.equal(iso.premiereErreurLigneTableur, 2);
        assert.equal(iso.codage, "ISO-8859-15");
        assert.ok(sortie.length > 0);
    });

    test("unknown options and inputs are errors that say what is wrong", async () => {
        const bytes = new Uint8Array(0);
        await assert.rejects(velmarin.lireListe(bytes, {format : "xlsx"}), RangeError);
        await assert.rejects(velmarin.lireListe(bytes, {encodage : "ebcdic"}), RangeError);
        await assert.rejects(velmarin.lireListe(bytes, {separateur : "|"}), RangeError);
        await assert.rejects(velmarin.lireListe(bytes, {ligneEntete : 0}), RangeError);
        // The companion's words, from the same table.
        await assert.rejects(velmarin.lireListe(bytes, {encodage : "ebcdic"}), {
            message : "velmarin : codage inconnu « ebcdic » : utf-8, utf-16, utf-16le, utf-16be, " +
                          "windows-1252, iso-8859-15 ou macintosh"
        });
        // Every name the companion takes, in any case.
        for (const encodage of ["utf-16", "UTF-16LE", "macintosh", "latin9", "cp1252"])
            assert.equal((await velmarin.lireListe(bytes, {encodage})).lignes, 0, encodage);
        const titre = new TextEncoder().encode("Liste\nx;y\nJean;Dupont\n");
        assert.equal((await velmarin.lireListe(titre, {ligneEntete : 2, format : "json"})).lectures,
                     1);
        await assert.rejects(velmarin.lireListe(42), TypeError);
        const arret = new AbortController();
        arret.abort();
        await assert.rejects(
            velmarin.lireListe(createReadStream(fileURLToPath(new URL(files[0], lists))),
                               {signal : arret.signal}),
            {name : "AbortError"});
    });
});

describe("a workbook: lireClasseur", () => {
    const sheets = new URL("../../tests/cli/lists/tableur/", import.meta.url);
    const read = (name) => readFileSync(new URL(name, sheets));
    // The reading's columns of a CSV from its header row on (the user's cells are quoted as
    // their types ask, which the export does not do).
    const readings = (csv) => {
        const lines = Buffer.from(csv).toString("utf8").split("\r\n");
        return lines.slice(lines.findIndex((line) => line.includes(";Velmarin;")))
            .map((line) => line.split(";").slice(-8).join(";"));
    };

    test("with the library, a workbook gives its CSV export's readings and comes back",
         async () => {
             const bibliotheque = createRequire(import.meta.url)("@e965/xlsx");
             for (const kind of ["xlsx", "ods", "xls"]) {
                 const lu = await velmarin.lireClasseur(read(`inscrits.${kind}`), {bibliotheque});
                 assert.deepEqual([ lu.feuille, lu.feuilles, lu.extension ],
                                  [ "Inscrits", 2, kind === "ods" ? "ods" : "xlsx" ]);
                 const csv = await velmarin.lireListe(read("inscrits.csv"));
                 assert.deepEqual(readings(lu.csv), readings(csv.sortie), kind);
                 assert.equal(lu.sommaire.lectures, 4);
                 const back = bibliotheque.read(lu.classeur, {type : "array"});
                 const sheet = back.Sheets.Inscrits;
                 assert.deepEqual(
                     [ sheet.A4.t, sheet.A4.v, sheet.D4.t, sheet.E4.v, sheet.B7.v, sheet.G3.v ],
                     [ "s", "00742", "n", 25.5, "=1+2", "Velmarin" ], kind);
             }
             await assert.rejects(
                 velmarin.lireClasseur(read("inscrits.xlsx").subarray(0, 900), {bibliotheque}),
                 {name : "ClasseurRefuse", raison : "abime"});
         });

    test("without it, the module says which package it needs", async () => {
        await assert.rejects(velmarin.lireClasseur(read("inscrits.xlsx")),
                             {message : /a besoin du paquet @e965\/xlsx/});
    });
});
