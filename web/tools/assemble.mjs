// SPDX-License-Identifier: GPL-3.0-or-later
// Assembles the web edition from the compiled core: the page in <out>/page and the npm package
// <out>/velmarin-<version>.tgz.
//
// node assemble.mjs --wasm velmarin.wasm --npm-wasm velmarin-npm.wasm --liste velmarin-liste.wasm
//                   --source web --out build-web
//                   --version 1.0.0 [--npm npm]
// Debian's acorn (node-acorn): its parser finds the page's imports and exports, its tokenizer tells
// a script's code from its template literals.
import {parse, tokenizer, tokTypes} from "/usr/share/nodejs/acorn/dist/acorn.mjs";
import {execFileSync} from "node:child_process";
import {createHash} from "node:crypto";
import {copyFileSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {dirname, join} from "node:path";

const options = {};
for (let i = 2; i < process.argv.length; i += 2)
    options[process.argv[i].slice(2)] = process.argv[i + 1];
const {wasm, source, out, version} = options;
const npm = options.npm && existsSync(options.npm) ? options.npm : "";

const base64 = readFileSync(wasm).toString("base64");
// The module's own, with the explanation's "detail" writer, which the page does without.
const base64Npm = readFileSync(options["npm-wasm"]).toString("base64");
const base64Liste = readFileSync(options.liste).toString("base64");
// The shared scripts without their full-line comments: the page loads every byte of them.
const withoutComments = (file) =>
    readFileSync(join(source, file), "utf8")
        .split("\n")
        .filter((line) => !/^\s*\/\//.test(line) && line.trim() !== "")
        .join("\n");
const loader = withoutComments("loader.js");
// The link to a reading: the page reads and writes it, the module exports it.
const link = withoutComments("lien.js");
const spdx = "// SPDX-License-Identifier: GPL-3.0-or-later\n";

// The page.
const page = join(out, "page");
rmSync(page, {recursive : true, force : true});
mkdirSync(page, {recursive : true});
// What the page loads at start goes out without the comments that explain it to its developers
// and without the lines' indentation: a quarter of the style sheets' bytes and a few KB of the
// script, which the start's budget of 150 KB needs. The licence's line stays at the top of each.
const keepingLicence = (text, comment) =>
    text.replace(comment, (whole) => (/SPDX-License-Identifier/.test(whole) ? whole : ""));
const compactCss = (text) =>
    keepingLicence(text, /\/\*[\s\S]*?\*\/\n?/g).replace(/^[ \t]+/gm, "").replace(/\n{2,}/g, "\n");
const compactHtml = (text) => keepingLicence(text, /<!--[\s\S]*?-->\n?/g);
// A script's indentation, except where a line starts inside a template literal, whose text it is.
function compactJs(text) {
    const inTemplates = [];
    for (const token of tokenizer(text, {ecmaVersion : "latest"})) {
        if (token.type === tokTypes.template)
            inTemplates.push([ token.start, token.end ]);
    }
    let at = 0;
    let t = 0;
    return text.split("\n")
        .map((line) => {
            while (t < inTemplates.length && inTemplates[t][1] <= at)
                ++t;
            const inside = t < inTemplates.length && inTemplates[t][0] <= at;
            at += line.length + 1;
            return inside ? line : line.trimStart();
        })
        .join("\n");
}
for (const [file, compact] of [[ "index.html", compactHtml ], [ "velmarin.css", compactCss ],
                               [ "impression.css", compactCss ],
                               [ "manifest.webmanifest", (text) => text ]])
    writeFileSync(join(page, file), compact(readFileSync(join(source, "page", file), "utf8")));
// The icons: 48 for the browser's tab, the others for an installed app (256 for desktops, 192 and
// 512 for phones, and the maskable one that phones cut to their own shape).
const icons = [
    "velmarin-48.png", "velmarin-192.png", "velmarin-256.png", "velmarin-512.png",
    "velmarin-maskable-512.png"
];
for (const icon of icons)
    copyFileSync(join(source, "..", "ui", "icons", icon), join(page, icon));
// The workbook library (SheetJS Community Edition, from web/node_modules as package-lock.json pins
// it), loaded only when a workbook is given, with its licence beside it.
const library = join(source, "node_modules", "@e965", "xlsx");
if (!existsSync(join(library, "dist", "xlsx.full.min.js")))
    throw new Error(`assemble: ${library} is missing: run scripts/install-deps (npm ci in web/)`);
copyFileSync(join(library, "dist", "xlsx.full.min.js"), join(page, "xlsx.full.min.js"));
copyFileSync(join(library, "LICENSE"), join(page, "xlsx.LICENSE.txt"));
// The list's script, loaded only when a list is first read (in a worker, or in the page where no
// worker can start): the list's module with its loader, then the work, then a workbook's.
const versionOf = (file) =>
    createHash("sha256").update(readFileSync(join(page, file))).digest("hex").slice(0, 12);
const listLoader = withoutComments("liste.js");
const workbookCode = withoutComments("classeur.js");
writeFileSync(
    join(page, "velmarin-liste.js"),
    spdx +
        "// The list's work (generated by web/tools/assemble.mjs): the batch of Le Velmarin des Lettres in WebAssembly with its loader, then the work of one list.\n" +
        '"use strict";\n(function velmarinListe() {\n' + listLoader +
        `\nconst kModule = "${base64Liste}";\n` + workbookCode + "\n" +
        withoutComments(join("page", "liste-travail.js")) + "\n" +
        withoutComments(join("page", "classeur-travail.js"))
            .replace("@CLASSEUR@", `xlsx.full.min.js?v=${versionOf("xlsx.full.min.js")}`) +
        "\n})();\n");

// The page's modules (page/page.js and what it imports) joined into one classic script, which also
// runs from file://, where browsers load no module: each module in a function of its own, after
// the modules it imports, as the browser would run them. A module's imports are the exports of
// those it imports, read once when it starts, so a module exports functions and constants and
// keeps its changing state behind them (etat.js). Only the forms the page uses are taken: named
// imports and exports, no cycle.
function joinModules(entry, edit) {
    const modules = new Map(); // file -> {name, exports: [[local, exported]]}, null while visited
    const parts = [];
    const visit = (file, chain) => {
        if (modules.get(file) === null)
            throw new Error(`assemble: the page's modules import one another: ${
                    [...chain, file].join(" -> ")}`);
        if (modules.has(file))
            return modules.get(file);
        modules.set(file, null);
        const text = edit(file, withoutComments(join("page", file)));
        const where = (node) => `assemble: page/${file}, at ${node.start}`;
        const imports = [];
        const exports = [];
        const cuts = []; // [start, end] of the text the module's keywords took
        for (const node of parse(text, {ecmaVersion : "latest", sourceType : "module"}).body) {
            if (node.type === "ImportDeclaration") {
                const from = visit(join(dirname(file), node.source.value), [...chain, file ]);
                const names = node.specifiers.map((specifier) => {
                    const name = specifier.imported?.name;
                    if (specifier.type !== "ImportSpecifier" ||
                        !from.exports.some(([, exported ]) => exported === name))
                        throw new Error(`${where(specifier)}: ${node.source.value} exports no ${
                            name ?? "default"}`);
                    return name === specifier.local.name ? name
                                                         : `${name} : ${specifier.local.name}`;
                });
                if (names.length > 0)
                    imports.push(`const {${names.join(", ")}} = ${from.name};`);
                cuts.push([ node.start, node.end ]);
            } else if (node.type === "ExportNamedDeclaration" && node.source === null) {
                const declaration = node.declaration;
                if (declaration === null) {
                    for (const specifier of node.specifiers)
                        exports.push([ specifier.local.name, specifier.exported.name ]);
                    cuts.push([ node.start, node.end ]);
                    continue;
                }
                const names = declaration.type === "VariableDeclaration"
                                  ? declaration.declarations.map((d) => d.id.name)
                                  : [ declaration.id.name ];
                if ((declaration.kind ?? "const") !== "const" || names.includes(undefined))
                    throw new Error(`${where(node)}: only functions, classes and plain constants ` +
                                    "are exported");
                exports.push(...names.map((name) => [name, name]));
                cuts.push([ node.start, declaration.start ]);
            } else if (/^(Import|Export)/.test(node.type)) {
                throw new Error(`${where(node)}: ${node.type} is not joined`);
            }
        }
        let body = "";
        let at = 0;
        for (const [start, end] of cuts) {
            body += text.slice(at, start);
            at = end;
        }
        body += text.slice(at);
        const module = {name : "module_" + file.replace(/\.js$/, "").replace(/\W/g, "_"), exports};
        const returned = exports.map(([ local, exported ]) =>
                                         local === exported ? local : `${exported} : ${local}`);
        parts.push(`const ${module.name} = (() => {\n${imports.join("\n")}\n${body}\nreturn {${
            returned.join(", ")}};\n})();`);
        modules.set(file, module);
        return module;
    };
    visit(entry, []);
    return parts.join("\n");
}
// One script for the page (one request fewer): the core with its loader, then the page's behaviour.
writeFileSync(
    join(page, "velmarin.js"),
    compactJs(
        spdx +
        "// The page's script (generated by web/tools/assemble.mjs): the core of Le Velmarin des Lettres in WebAssembly with its loader and the link to a reading, then the page's behaviour and its sharing.\n" +
        '"use strict";\nvar VelmarinCore = (function () {\n' + loader + "\n" + link +
        // A browser without WebAssembly still gets the links and a page that says why there is
        // no reading: lecture is then null and panne the error.
        "\nlet lecture = null, panne = null;\ntry { lecture = creerLecture(\"" + base64 +
        '"); } catch (e) { panne = e; }\n' +
        "return { lecture, panne, lien, lireLien };\n})();\n" +
        "(function () {\n" +
        joinModules("page.js",
                    (file, text) =>
                        file === "liste.js"
                            ? text.replace("@LISTE@",
                                           `velmarin-liste.js?v=${versionOf("velmarin-liste.js")}`)
                            : text) +
        "\n})();\n"),
);
// The page links its style sheets and its script by a version of their contents. A browser may
// keep a parsed style sheet in memory across visits under its address, for as long as the HTTP
// cache deems it fresh, without asking the service worker (Firefox does): under the same address,
// a new build would show with the old style sheet. The service worker finds them without the
// version (it matches ignoring the query).
let html = readFileSync(join(page, "index.html"), "utf8");
for (const file of ["velmarin.css", "impression.css", "velmarin.js"]) {
    const version = createHash("sha256").update(readFileSync(join(page, file))).digest("hex");
    const linked = html.replace(`"${file}"`, `"${file}?v=${version.slice(0, 12)}"`);
    if (linked === html)
        throw new Error(`index.html does not link ${file}`);
    html = linked;
}
writeFileSync(join(page, "index.html"), html);
// The service worker keeps every file of the page, its folder's own address included, and the
// workbook library once a workbook has fetched it (named by its version in velmarin-liste.js,
// which is kept, so a new library makes a new version too). Its cache
// is named after their contents and its list names each file by a version of its contents, so a
// build that changes any of them changes sw.js, which the page then registers under a new address
// (velmarin.js) and browsers install as a new version, whatever dates the host gives the files.
const kept = [
    "index.html", "velmarin.css", "impression.css", "velmarin.js", "velmarin-liste.js",
    "manifest.webmanifest", ...icons
];
const hash = createHash("sha256");
const listed = [ "./" ];
for (const file of kept) {
    const bytes = readFileSync(join(page, file));
    hash.update(bytes);
    listed.push(file === "index.html"
                    ? file
                    : `${file}?v=${createHash("sha256").update(bytes).digest("hex").slice(0, 12)}`);
}
const cacheName = `velmarin-${version}-${hash.digest("hex").slice(0, 12)}`;
writeFileSync(join(page, "sw.js"),
              readFileSync(join(source, "page", "sw.js"), "utf8")
                  .replace("@CACHE@", cacheName)
                  .replace('"@FILES@"', JSON.stringify(listed))
                  .replace("@LIBRARY@", `xlsx.full.min.js?v=${versionOf("xlsx.full.min.js")}`));

// The npm package.
const pkg = join(out, "npm-package");
rmSync(pkg, {recursive : true, force : true});
mkdirSync(pkg, {recursive : true});
for (const file of ["README.md", "velmarin.d.ts"])
    copyFileSync(join(source, "npm", file), join(pkg, file));
// The licence's full text travels with the code, as the GPL asks.
copyFileSync(join(source, "..", "LICENSE"), join(pkg, "LICENSE"));
const manifest = JSON.parse(readFileSync(join(source, "npm", "package.json"), "utf8"));
manifest.version = version;
writeFileSync(join(pkg, "package.json"), JSON.stringify(manifest, null, 2) + "\n");
writeFileSync(
    join(pkg, "velmarin.mjs"),
    spdx +
        "// Le Velmarin des Lettres as an ES module: the reading of two names, computed by the program's C++ core in WebAssembly.\n" +
        loader + "\n" + link + `\nconst lire = creerLecture("${base64Npm}");\n\n` +
        `/**
 * The reading of a first name and a last name, as the window "Le Velmarin des Lettres" shows it.
 *
 * The names are taken as typed (any JavaScript strings); they are composed (NFC), then every
 * character without a Windows-1252 code is dropped, lone surrogates included.
 *
 * @param {string} prenom the first name
 * @param {string} nom the last name
 * @param {{detail?: boolean}} [options] detail: true adds the key detail, every step of the
 *   calculation as velmarin-cli --explain --json gives it
 * @returns {import("./velmarin.d.ts").Feuille} the reading: the keys of velmarin-cli --json
 *   (prenom, nom, the numbers dieu, guide, voix, velmarin, essence, textes, and detail when asked
 *   for), then volets, the runs each pane draws
 * @throws {TypeError} when prenom or nom is not a string
 * @throws {RangeError} when the memory runs out (names of hundreds of megabytes)
 */
export function lecture(prenom, nom, options) {
  verifierNoms(prenom, nom);
  return lire(prenom, nom, {detail : Boolean(options != null && options.detail)});
}

export default lecture;

// The link to a reading and its inverse (typed and described in velmarin.d.ts).
export { lien, lireLien };

${listLoader}
let liste = null;
// The list's module, compiled on first use.
const laListe = () =>
  (liste ??= creerListe(Uint8Array.from(atob("${base64Liste}"), (c) => c.charCodeAt(0))));

/**
 * Reads a whole list of names, as velmarin-cli --batch does, and writes it with the readings:
 * CSV by default (the companion's --format csv, byte for byte), or JSON Lines or TSV.
 *
 * @param {Uint8Array|ArrayBuffer|Blob|ReadableStream|AsyncIterable<Uint8Array|string>} donnees
 *   the file's bytes, or a stream of them (gathered before it is read)
 * @param {import("./velmarin.d.ts").OptionsListe} [options]
 * @returns {Promise<import("./velmarin.d.ts").ResumeListe>} the counts, and the output where no
 *   options.sortie takes it
 * @throws {RangeError} for an unknown format, encoding or separator
 * @throws {TypeError} for donnees of no such kind
 */
export async function lireListe(donnees, options) {
  return laListe().lireListe(donnees, options ?? {});
}

${workbookCode}
// The workbook library's package, an optional peer dependency: imported by a name held in a
// variable, so that bundlers leave it alone for those who never read a workbook.
const kBibliotheque = "@e965/xlsx";

/**
 * Reads a workbook (.xlsx, .ods, .xls, ...) as the page does: the list is the first sheet with a
 * header of names, its cells read by the core as a CSV export of the sheet is; the result holds
 * the CSV of lireListe and the workbook that comes back with the readings (ODS for ODS, XLSX
 * otherwise). Needs the package @e965/xlsx (SheetJS Community Edition), given as
 * options.bibliotheque or imported on the first call.
 *
 * @param {Uint8Array|ArrayBuffer|Blob} donnees the workbook's bytes
 * @param {import("./velmarin.d.ts").OptionsClasseur} [options]
 * @returns {Promise<import("./velmarin.d.ts").ResumeClasseur>}
 * @throws {ClasseurRefuse} for a workbook it cannot read (raison says why)
 * @throws {Error} when @e965/xlsx is not installed
 */
export async function lireClasseur(donnees, options) {
  options ??= {};
  let XLSX = options.bibliotheque;
  if (XLSX == null) {
    try {
      XLSX = await import(kBibliotheque);
    } catch (e) {
      throw new Error("velmarin : lireClasseur a besoin du paquet @e965/xlsx " +
                      "(npm install @e965/xlsx@0.20.3)", {cause : e});
    }
  }
  if (donnees instanceof ArrayBuffer)
    donnees = new Uint8Array(donnees);
  else if (typeof Blob === "function" && donnees instanceof Blob)
    donnees = new Uint8Array(await donnees.arrayBuffer());
  else if (!ArrayBuffer.isView(donnees))
    throw new TypeError("velmarin : un classeur se lit d’octets ou d’un Blob");
  const octets = new Uint8Array(donnees.buffer, donnees.byteOffset, donnees.byteLength);
  return creerClasseur(XLSX, laListe().lireListe).lireClasseur(octets, options);
}

export { ClasseurRefuse, genreDeClasseur };
`,
);

const tarball = join(out, `velmarin-${version}.tgz`);
rmSync(tarball, {force : true});
if (npm) {
    execFileSync(npm, [ "pack", "--offline", "--silent", "--pack-destination", out ], {
        cwd : pkg,
        env : {
            ...process.env,
            npm_config_cache : join(out, "npm-cache"),
            npm_config_update_notifier : "false",
            npm_config_fund : "false",
            npm_config_audit : "false"
        },
        stdio : [ "ignore", "ignore", "inherit" ],
    });
} else {
    // Without npm, the same layout npm pack writes: the files under package/ in a gzipped tar.
    execFileSync("tar", [
        "-czf", tarball, "--owner=0", "--group=0", "--transform", "s,^\\.,package,", "-C", pkg, "."
    ]);
}
if (!existsSync(tarball))
    throw new Error(`assemble: ${tarball} was not written`);
