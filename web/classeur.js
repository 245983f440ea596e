// SPDX-License-Identifier: GPL-3.0-or-later
// Workbooks (.xlsx, .ods, .xls, and what else the workbook library reads), shared by the page's
// worker and the npm module: the library opens the container, the core reads the list. The sheet's
// cells go to the core as CSV text, so that its row rules (the header, the name columns, blank
// rows, errors) and its readings are the ones a CSV export of the same sheet gets; the readings
// then go back into a copy of the sheet, beside the user's own cells, typed as they were.
//
// assemble.mjs places this text after the list's loader (web/liste.js) in velmarin-liste.js and
// velmarin.mjs; the library itself (SheetJS Community Edition, Apache-2.0) is handed in by whoever
// loads it, only when a workbook is given.

// The most bytes a workbook's parts may inflate to, all together. A sheet of 100,000 rows of ten
// cells is about 40 MB of XML: 256 MiB leaves room for real lists and keeps a zip bomb (a few
// kilobytes that inflate to gigabytes) from filling the memory. Counted by inflating the parts
// before the library does, whatever sizes the archive declares.
const kGonfleAuPlus = 256 << 20;
// The most columns a sheet may have: those of the spreadsheets themselves (XFD, 16,384), less the
// six of the reading that come after them.
const kColonnesAuPlus = 16384 - 6;
// The most rows: the spreadsheets' own (1,048,576).
const kLignesAuPlus = 1048576;
// Two number formats no sheet uses, set on the header's texts and the reading's in an XLSX that
// comes back, to tell their cells in the writer's output (both show a text as it is).
const kFormatGras = '@""';
const kFormatRenvoi = '""@';
// How many cells with a formula but no value are named in the sentence.
const kCellulesNommees = 5;

// The reading's columns in the core's CSV (without --explain): the last eight of its header.
const kColonnesLecture = 8;
// Those the workbook gets: not "Ligne" (the sheet numbers its rows) nor "Autres" (every cell of
// the user's stays in its own column).
const kPremiereGardee = 1;
const kDerniereGardee = 7;

// A workbook that cannot be read: raison is one of "bombe", "chiffre", "abime", "colonnes",
// "lignes", "formules", "vide"; cellules names the cells of "formules".
class ClasseurRefuse extends Error {
    constructor(raison, detail = {}) {
        super(`velmarin : classeur refusé (${raison})`);
        this.name = "ClasseurRefuse";
        this.raison = raison;
        Object.assign(this, detail);
    }
}

// The workbook's kind from its first bytes, as the core tells it ("XLSX", "ODS", "XLS", "ZIP"), or
// "" for a file of text.
function genreDeClasseur(premiers) {
    const debut = (signature) => signature.every((octet, i) => premiers[i] === octet);
    if (debut([ 0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1 ]))
        return "XLS";
    if (!debut([ 0x50, 0x4B, 0x03, 0x04 ]))
        return "";
    const texte = new TextDecoder("latin1").decode(premiers);
    if (texte.includes("application/vnd.oasis.opendocument.spreadsheet"))
        return "ODS";
    if (texte.includes("xl/") || texte.includes("[Content_Types].xml") ||
        texte.slice(30, 41) === "_rels/.rels")
        return "XLSX";
    return "ZIP";
}

// Inflates every part of a ZIP archive, counting the bytes, and refuses it past kGonfleAuPlus.
// The parts are found from the central directory at the archive's end; their sizes are not
// trusted, their inflated bytes are counted. The browser's own inflater (DecompressionStream)
// does the work.
async function verifierArchive(octets) {
    const vue = new DataView(octets.buffer, octets.byteOffset, octets.byteLength);
    let fin = -1;
    for (let i = octets.length - 22; i >= Math.max(0, octets.length - 22 - 65535); --i) {
        if (vue.getUint32(i, true) === 0x06054b50) {
            fin = i;
            break;
        }
    }
    if (fin < 0)
        throw new ClasseurRefuse("abime");
    const parts = vue.getUint16(fin + 10, true);
    let at = vue.getUint32(fin + 16, true);
    let total = 0;
    for (let n = 0; n < parts; ++n) {
        if (at + 46 > octets.length || vue.getUint32(at, true) !== 0x02014b50)
            throw new ClasseurRefuse("abime");
        const methode = vue.getUint16(at + 10, true);
        const compresse = vue.getUint32(at + 20, true);
        const local = vue.getUint32(at + 42, true);
        at += 46 + vue.getUint16(at + 28, true) + vue.getUint16(at + 30, true) +
              vue.getUint16(at + 32, true);
        if (local + 30 > octets.length || vue.getUint32(local, true) !== 0x04034b50)
            throw new ClasseurRefuse("abime");
        const debut =
            local + 30 + vue.getUint16(local + 26, true) + vue.getUint16(local + 28, true);
        const donnees = octets.subarray(debut, Math.min(octets.length, debut + compresse));
        if (methode === 0) {
            total += donnees.length;
        } else if (methode === 8) {
            const lecteur = new Blob([ donnees ])
                                .stream()
                                .pipeThrough(new DecompressionStream("deflate-raw"))
                                .getReader();
            try {
                for (;;) {
                    const {done, value} = await lecteur.read();
                    if (done)
                        break;
                    total += value.length;
                    if (total > kGonfleAuPlus)
                        throw new ClasseurRefuse("bombe");
                }
            } catch (e) {
                if (e instanceof ClasseurRefuse)
                    throw e;
                // A part the inflater refuses: the library will say what it makes of it.
            } finally {
                lecteur.cancel().catch(() => {});
            }
        }
        if (total > kGonfleAuPlus)
            throw new ClasseurRefuse("bombe");
    }
}

// "A1" for row 0, column 0.
function nomDeCellule(ligne, colonne) {
    let lettres = "";
    for (let c = colonne + 1; c > 0; c = Math.floor((c - 1) / 26))
        lettres = String.fromCharCode(65 + ((c - 1) % 26)) + lettres;
    return lettres + (ligne + 1);
}

// A cell's text as the sheet shows it (its number format applied), the text a CSV export has.
function texteDe(cellule) {
    if (cellule == null || cellule.v == null)
        return "";
    if (cellule.w != null)
        return cellule.w;
    return cellule.v instanceof Date ? cellule.v.toISOString().slice(0, 10) : String(cellule.v);
}

// A text cell that a spreadsheet would read as a number (a member number with its leading zeros,
// "0612345678") goes quoted, so that the core's CSV keeps it text, as the sheet has it.
const kCommeUnNombre = /^[-+]?[\d\s.,]*\d[\d\s.,]*%?$/;

// Whether a text holds a separator, a quote or a line end, by character codes (a regular
// expression per cell costs more over a long sheet).
function aGuillemeter(texte) {
    for (let i = 0; i < texte.length; ++i) {
        const c = texte.charCodeAt(i);
        if (c === 0x3B || c === 0x22 || c === 0x0D || c === 0x0A)
            return true;
    }
    return false;
}

// The rows from..to (excluded) of a dense sheet as CSV separated by semicolons, CRLF between rows.
// Trailing empty cells are the sheet's width, not the row's: a row's separators are written only
// before a cell with text.
function enCsv(lignes, debut, fin, colonnes) {
    const parties = [];
    for (let r = debut; r < fin; ++r) {
        const ligne = lignes[r];
        let texteLigne = "";
        let separateurs = "";
        const derniere = ligne ? Math.min(colonnes.e, ligne.length - 1) : -1;
        for (let c = colonnes.s; c <= derniere; ++c) {
            const cellule = ligne[c];
            let texte = texteDe(cellule);
            if (c > colonnes.s)
                separateurs += ";";
            if (texte === "")
                continue;
            if (aGuillemeter(texte) || (cellule.t === "s" && kCommeUnNombre.test(texte)))
                texte = `"${texte.replace(/"/g, '""')}"`;
            texteLigne += separateurs + texte;
            separateurs = "";
        }
        parties.push(texteLigne);
    }
    return parties.join("\r\n") + "\r\n";
}

// The rows of the core's CSV (UTF-8 with a byte order mark, CRLF, RFC 4180 quoting, ";").
function lireCsv(texte) {
    const lignes = [];
    let ligne = [];
    let cellule = "";
    const n = texte.length;
    let i = texte.charCodeAt(0) === 0xFEFF ? 1 : 0;
    while (i < n) {
        const c = texte.charCodeAt(i);
        if (c === 0x22 /* " */ && cellule === "") {
            let j = i + 1;
            for (;;) {
                const k = texte.indexOf('"', j);
                if (k < 0) {
                    cellule += texte.slice(j);
                    j = n;
                    break;
                }
                cellule += texte.slice(j, k);
                if (texte.charCodeAt(k + 1) === 0x22) {
                    cellule += '"';
                    j = k + 2;
                } else {
                    j = k + 1;
                    break;
                }
            }
            i = j;
        } else if (c === 0x3B /* ; */) {
            ligne.push(cellule);
            cellule = "";
            ++i;
        } else if (c === 0x0D || c === 0x0A) {
            ligne.push(cellule);
            lignes.push(ligne);
            ligne = [];
            cellule = "";
            i += c === 0x0D && texte.charCodeAt(i + 1) === 0x0A ? 2 : 1;
        } else {
            // Up to the next separator or end of row, by character codes: a search by regular
            // expression over the rest of the text costs more on a long output.
            let k = i + 1;
            for (let d; k < n && (d = texte.charCodeAt(k)) !== 0x3B && d !== 0x0D && d !== 0x0A;)
                ++k;
            cellule += texte.slice(i, k);
            i = k;
        }
    }
    if (cellule !== "" || ligne.length > 0) {
        ligne.push(cellule);
        lignes.push(ligne);
    }
    return lignes;
}

// Returns {genreDeClasseur, lireClasseur} over the workbook library (the SheetJS module, XLSX)
// and the list's reader (creerListe's lireListe).
function creerClasseur(XLSX, lireListe) {
    // The rows of a sheet, dense: lignes[r][c] is a cell or nothing.
    function lignesDe(feuille) { return feuille["!data"] || []; }

    function etendue(feuille) {
        if (!feuille["!ref"])
            return null;
        return XLSX.utils.decode_range(feuille["!ref"]);
    }

    // The header's row (1-based) the core finds among a sheet's first rows, 0 without one.
    async function ligneEnteteDe(feuille) {
        const plage = etendue(feuille);
        if (plage === null)
            return 0;
        const csv = enCsv(lignesDe(feuille), 0, Math.min(plage.e.r + 1, 110),
                          {s : plage.s.c, e : plage.e.c});
        const sommaire = await lireListe(new TextEncoder().encode(csv),
                                         {separateur : ";", sortie() {}, erreurs() {}});
        return sommaire.ligneEntete;
    }

    // Reads the workbook whose bytes are given, and returns
    //   {sommaire, csv, classeur, feuille, feuilles, genre, extension, premiereErreur}:
    // the core's summary and its CSV output (bytes) over the sheet's cells, the workbook that
    // comes back (bytes, of the kind given: ODS for ODS, XLSX otherwise, extension "ods" or
    // "xlsx"), the sheet's name and the number of sheets. options: nom (the file's name, for the
    // messages), progres(lignes, lus, taille), erreurs(texte), as lireListe's. Throws a
    // ClasseurRefuse for a workbook it cannot read.
    async function lireClasseur(octets, options = {}) {
        const genre = genreDeClasseur(octets.subarray(0, 4096));
        if (genre !== "XLS")
            await verifierArchive(octets);
        let livre;
        try {
            livre = XLSX.read(octets, {
                type : "array",
                dense : true,
                cellNF : true,
                cellStyles : true,
                cellHTML : false,
                sheetRows : kLignesAuPlus + 1,
            });
        } catch (e) {
            const texte = String(e && e.message);
            throw new ClasseurRefuse(/password|encrypt|chiffr/i.test(texte) ? "chiffre" : "abime",
                                     {detail : texte});
        }
        if (!livre.SheetNames || livre.SheetNames.length === 0)
            throw new ClasseurRefuse("abime");
        for (const nom of livre.SheetNames) {
            const plage = etendue(livre.Sheets[nom]);
            // The rows themselves too: the library's range leaves out a cell repeated across
            // the row (an ODS's), which its row still holds, each time.
            if ((plage !== null && plage.e.c - plage.s.c + 1 > kColonnesAuPlus) ||
                lignesDe(livre.Sheets[nom])
                    .some((ligne) => ligne && ligne.length > kColonnesAuPlus))
                throw new ClasseurRefuse("colonnes", {feuille : nom});
            if (plage !== null && plage.e.r + 1 > kLignesAuPlus)
                throw new ClasseurRefuse("lignes", {feuille : nom});
        }
        // The list is the first sheet with a header of names, else the first sheet with cells.
        let choisie = null;
        for (const nom of livre.SheetNames) {
            if (await ligneEnteteDe(livre.Sheets[nom]) > 0) {
                choisie = nom;
                break;
            }
        }
        choisie ??= livre.SheetNames.find((nom) => etendue(livre.Sheets[nom]) !== null);
        if (choisie === undefined)
            throw new ClasseurRefuse("vide");
        const feuille = livre.Sheets[choisie];
        const plage = etendue(feuille);
        const lignes = lignesDe(feuille);

        // A formula without the value a spreadsheet saves with it would read as an empty cell.
        const sansValeur = [];
        let combienSansValeur = 0;
        for (let r = 0; r < lignes.length; ++r) {
            for (const [c, cellule] of (lignes[r] || []).entries()) {
                if (cellule && cellule.f && cellule.v == null) {
                    if (++combienSansValeur <= kCellulesNommees)
                        sansValeur.push(nomDeCellule(r, c));
                }
            }
        }
        if (combienSansValeur > 0)
            throw new ClasseurRefuse(
                "formules",
                {cellules : sansValeur, combien : combienSansValeur, feuille : choisie});

        const csv = new TextEncoder().encode(
            enCsv(lignes, 0, plage.e.r + 1, {s : plage.s.c, e : plage.e.c}));
        const morceaux = [];
        const sommaire = await lireListe(csv, {
            nom : options.nom,
            separateur : ";",
            sortie : (bloc) => morceaux.push(bloc.slice()),
            erreurs : options.erreurs || (() => {}),
            progres : options.progres,
        });
        const sortie = new Uint8Array(morceaux.reduce((n, m) => n + m.length, 0));
        morceaux.reduce((at, m) => (sortie.set(m, at), at + m.length), 0);

        const extension = genre === "ODS" ? "ods" : "xlsx";
        const classeur =
            ecrire(livre, choisie, sommaire, lireCsv(new TextDecoder().decode(sortie)), extension);
        return {
            sommaire,
            csv : sortie,
            classeur,
            feuille : choisie,
            feuilles : livre.SheetNames.length,
            genre,
            extension,
        };
    }

    // The workbook that comes back: the list's sheet as it was, the reading's columns after its
    // last one, the header row bold and frozen, the columns wide enough to read.
    function ecrire(livre, nom, sommaire, rangees, extension) {
        const feuille = livre.Sheets[nom];
        const plage = etendue(feuille);
        let lignes = lignesDe(feuille);
        // The core's header row: the one that ends with the reading's titles.
        const enTete =
            rangees.findIndex((rangee) => rangee.length >= kColonnesLecture &&
                                          rangee[rangee.length - kColonnesLecture] === "Ligne" &&
                                          rangee[rangee.length - 1] === "Autres");
        const titres = rangees[enTete];
        const premiere = titres.length - kColonnesLecture;
        // Without a header, the user's columns get the core's titles in a row put above them.
        let decalage = 0;
        let ligneTitres = sommaire.ligneEntete - 1;
        if (sommaire.ligneEntete === 0) {
            decalage = 1;
            ligneTitres = 0;
            lignes = [ titres.slice(0, premiere).map((t) => ({t : "s", v : t})), ...lignes ];
            feuille["!merges"] =
                (feuille["!merges"] ||
                 []).map(({s, e}) => ({s : {r : s.r + 1, c : s.c}, e : {r : e.r + 1, c : e.c}}));
        }
        const colonne0 = plage.e.c + 1;
        const nouvelles = titres.slice(premiere + kPremiereGardee, premiere + kDerniereGardee);
        const ligneDeTitres = (lignes[ligneTitres] ||= []);
        nouvelles.forEach((titre, i) => { ligneDeTitres[colonne0 + i] = {t : "s", v : titre}; });
        // In an XLSX, the header's texts and the reading's get a number format of their own each,
        // which the writer gives a cell format of its own: mettreEnForme then makes those two
        // bold and wrapped, without going over the sheet's cells again.
        const enXlsx = extension === "xlsx";
        if (enXlsx)
            for (const cellule of ligneDeTitres)
                if (cellule && cellule.t === "s" && (cellule.z == null || cellule.z === "General"))
                    cellule.z = kFormatGras;
        const largeurs = nouvelles.map((titre) => titre.length);
        // One cell for each text of a column, shared by its rows (the writer does not change
        // them): the angels' and the essences' texts repeat on every row.
        const cellules = nouvelles.map(() => new Map());
        const celluleDe = (j, texte) => {
            let cellule = cellules[j].get(texte);
            if (cellule === undefined) {
                cellule = j === 0 && /^\d+$/.test(texte) ? {t : "n", v : Number(texte)}
                          : enXlsx && j > 0              ? {t : "s", v : texte, z : kFormatRenvoi}
                                                         : {t : "s", v : texte};
                cellules[j].set(texte, cellule);
            }
            return cellule;
        };
        for (let i = enTete + 1; i < rangees.length; ++i) {
            const rangee = rangees[i];
            const numero = Number(rangee[premiere]);
            if (rangee.length < titres.length || !(numero > 0))
                continue;
            const ligne = (lignes[numero - 1 + decalage] ||= []);
            for (let j = 0; j < nouvelles.length; ++j) {
                const texte = rangee[premiere + kPremiereGardee + j];
                if (texte === "")
                    continue;
                ligne[colonne0 + j] = celluleDe(j, texte);
                if (texte.length > largeurs[j])
                    largeurs[j] = texte.length;
            }
        }
        // The library's writer wants every row of the range, empty or not.
        for (let r = 0; r <= plage.e.r + decalage; ++r)
            lignes[r] ||= [];
        const sortie = {"!data" : lignes};
        if (feuille["!merges"])
            sortie["!merges"] = feuille["!merges"];
        // The rows' heights, where no row was put above them.
        if (feuille["!rows"] && decalage === 0)
            sortie["!rows"] = feuille["!rows"];
        const fin = {r : plage.e.r + decalage, c : colonne0 + nouvelles.length - 1};
        sortie["!ref"] = XLSX.utils.encode_range({s : {r : 0, c : 0}, e : fin});
        // The user's columns as wide as the sheet had them, or as their cells' text; the reading's
        // as their texts, the phrases held to a readable width (and wrapped).
        const cols = [];
        for (let c = 0; c < colonne0; ++c) {
            const avant = (feuille["!cols"] && feuille["!cols"][c]) || {};
            let large = Math.max(8, avant.wch || avant.width || 0);
            // The rows above the header (a title merged across the columns) aside.
            for (let r = ligneTitres; r < lignes.length; ++r)
                large = Math.max(large, texteDe(lignes[r][c]).length + 2);
            cols[c] = {wch : Math.min(large, 50)};
        }
        largeurs.forEach(
            (large, j) => { cols[colonne0 + j] = {wch : Math.min(large + 2, j === 4 ? 60 : 40)}; });
        sortie["!cols"] = cols;
        const retour = XLSX.utils.book_new();
        XLSX.utils.book_append_sheet(retour, sortie, nom);
        // An XLSX is written stored, then compressed once its parts are set (mettreEnForme); its
        // texts in one table (the angels' phrases repeat on every row: inline, a sheet of 100,000
        // rows was 57 MB of XML).
        // "buffer": a Uint8Array in a browser (a Buffer in Node); "array" would go through a
        // string of one character per byte, most of the writer's time on a long list.
        const octets = new Uint8Array(XLSX.write(
            retour, {bookType : extension, type : "buffer", compression : false, bookSST : true}));
        return extension === "xlsx"
                   ? mettreEnForme(octets, ligneTitres)
                   : mettreEnFormeOds(octets, ligneTitres, colonne0, nouvelles.length, nom);
    }

    // What the library's writer leaves out, added to its XLSX: the header row bold and frozen, the
    // reading's texts wrapped. The two cell formats the writer made for kFormatGras and
    // kFormatRenvoi become bold and wrapped (in the General format), their number formats go, and
    // the sheet's view, at its start, freezes the rows down to the header.
    function mettreEnForme(octets, ligneTitres) {
        const zip = XLSX.CFB.read(octets, {type : "array"});
        const compresser = () => new Uint8Array(
            XLSX.CFB.write(zip, {fileType : "zip", type : "buffer", compression : true}));
        const partStyles = XLSX.CFB.find(zip, "/xl/styles.xml");
        const partFeuille = XLSX.CFB.find(zip, "/xl/worksheets/sheet1.xml");
        if (!partStyles || !partFeuille)
            return compresser();
        const remplacer = (part, contenu) => {
            part.content = contenu;
            part.size = contenu.length;
        };
        let styles = new TextDecoder().decode(partStyles.content);
        const polices = /<fonts count="(\d+)">/.exec(styles);
        if (!polices)
            return compresser();
        const gras = Number(polices[1]);
        styles = styles.replace(polices[0], `<fonts count="${gras + 1}">`)
                     .replace("</fonts>",
                              '<font><b/><sz val="12"/><name val="Calibri"/></font></fonts>');
        const echapper = (texte) => texte.replace(/&/g, "&amp;").replace(/"/g, "&quot;");
        for (const [format, forme] of [
                 [
                     kFormatGras,
                     `fontId="${gras}" fillId="0" borderId="0" xfId="0" applyFont="1"/>`
                 ],
                 [
                     kFormatRenvoi,
                     'fontId="0" fillId="0" borderId="0" xfId="0" applyAlignment="1">' +
                         '<alignment wrapText="1" vertical="top"/></xf>'
                 ]]) {
            const numero =
                new RegExp(`<numFmt numFmtId="(\\d+)" formatCode="${
                               echapper(format).replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}"/>`)
                    .exec(styles);
            if (!numero)
                continue;
            styles = styles.replace(numero[0], "")
                         .replace(new RegExp(`<xf numFmtId="${numero[1]}"[^>]*/>`),
                                  `<xf numFmtId="0" ${forme}`);
        }
        styles = styles.replace(/<numFmts count="\d+">([\s\S]*?)<\/numFmts>/, (tout, entrees) => {
            const combien = (entrees.match(/<numFmt /g) || []).length;
            return combien === 0 ? "" : `<numFmts count="${combien}">${entrees}</numFmts>`;
        });
        remplacer(partStyles, new TextEncoder().encode(styles));
        // The view comes before the sheet's rows: only the part's start is read, byte for byte.
        const feuille = partFeuille.content;
        const debut = new TextDecoder("latin1").decode(feuille.subarray(0, 65536));
        const vues = /<sheetViews>[\s\S]*?<\/sheetViews>|<sheetViews\/>/.exec(debut);
        const ligneXml = ligneTitres + 1;
        const vue = new TextEncoder().encode(
            `<sheetViews><sheetView workbookViewId="0"><pane ySplit="${ligneXml}" ` +
            `topLeftCell="A${ligneXml + 1}" activePane="bottomLeft" state="frozen"/>` +
            '<selection pane="bottomLeft"/></sheetView></sheetViews>');
        if (vues) {
            const avec = new Uint8Array(feuille.length - vues[0].length + vue.length);
            avec.set(feuille.subarray(0, vues.index));
            avec.set(vue, vues.index);
            avec.set(feuille.subarray(vues.index + vues[0].length), vues.index + vue.length);
            remplacer(partFeuille, avec);
        }
        return compresser();
    }

    // The same for the library's ODS: two cell styles among its automatic styles, set on the
    // header's cells and on the reading's texts (its rows counted in order, its cells by their
    // repeats), and the view's settings, a part of their own, freezing the rows down to the
    // header.
    function mettreEnFormeOds(octets, ligneTitres, colonne0, combien, nomFeuille) {
        const zip = XLSX.CFB.read(octets, {type : "array"});
        const contenu = XLSX.CFB.find(zip, "/content.xml");
        const manifeste = XLSX.CFB.find(zip, "/META-INF/manifest.xml");
        if (!contenu || !manifeste || XLSX.CFB.find(zip, "/settings.xml"))
            return ecrireOds(zip);
        const decoder = (part) => new TextDecoder().decode(part.content);
        const remplacer = (part, texte) => {
            part.content = new TextEncoder().encode(texte);
            part.size = part.content.length;
        };
        let xml = decoder(contenu);
        if (!xml.includes("</office:automatic-styles>"))
            return ecrireOds(zip);
        xml =
            xml.replace("</office:automatic-styles>",
                        '<style:style style:name="velmarinGras" style:family="table-cell">' +
                            '<style:text-properties fo:font-weight="bold"/></style:style>' +
                            '<style:style style:name="velmarinRenvoi" style:family="table-cell">' +
                            '<style:table-cell-properties fo:wrap-option="wrap" ' +
                            'style:vertical-align="top"/></style:style></office:automatic-styles>');
        const rangees = xml.split("<table:table-row");
        let ligne = 0;
        for (let i = 1; i < rangees.length; ++i) {
            const repetee = /^[^>]*table:number-rows-repeated="(\d+)"/.exec(rangees[i]);
            let colonne = 0;
            const style = (nom) => (tout, couverte, attributs) => {
                const ici = colonne;
                const repetees = /table:number-columns-repeated="(\d+)"/.exec(attributs);
                colonne += repetees ? Number(repetees[1]) : 1;
                const viser =
                    nom === "velmarinGras" || (ici > colonne0 && ici < colonne0 + combien);
                if (couverte || !viser || /table:style-name=/.test(attributs))
                    return tout;
                return `<table:table-cell table:style-name="${nom}"${attributs}`;
            };
            if (ligne === ligneTitres)
                rangees[i] = rangees[i].replace(/<table:(covered-)?table-cell\b([^>]*)/g,
                                                style("velmarinGras"));
            else if (ligne > ligneTitres)
                rangees[i] = rangees[i].replace(/<table:(covered-)?table-cell\b([^>]*)/g,
                                                style("velmarinRenvoi"));
            ligne += repetee ? Number(repetee[1]) : 1;
        }
        remplacer(contenu, rangees.join("<table:table-row"));
        const item = (nom, type, valeur) => `<config:config-item config:name="${
            nom}" config:type="${type}">${valeur}</config:config-item>`;
        const echapper = (texte) =>
            texte.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/"/g, "&quot;");
        const reglages =
            '<?xml version="1.0" encoding="UTF-8"?>\n<office:document-settings ' +
            'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" ' +
            'xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0" office:version="1.2">' +
            '<office:settings><config:config-item-set config:name="ooo:view-settings">' +
            '<config:config-item-map-indexed config:name="Views"><config:config-item-map-entry>' +
            item("ViewId", "string", "view1") +
            '<config:config-item-map-named config:name="Tables">' +
            `<config:config-item-map-entry config:name="${echapper(nomFeuille)}">` +
            item("VerticalSplitMode", "short", 2) +
            item("VerticalSplitPosition", "int", ligneTitres + 1) +
            item("ActiveSplitRange", "short", 2) + item("PositionTop", "int", 0) +
            item("PositionBottom", "int", ligneTitres + 1) +
            "</config:config-item-map-entry></config:config-item-map-named>" +
            "</config:config-item-map-entry></config:config-item-map-indexed>" +
            "</config:config-item-set></office:settings></office:document-settings>\n";
        XLSX.CFB.utils.cfb_add(zip, "/settings.xml", new TextEncoder().encode(reglages));
        remplacer(
            manifeste,
            decoder(manifeste).replace(
                "</manifest:manifest>",
                '<manifest:file-entry manifest:full-path="settings.xml" manifest:media-type="text/xml"/>' +
                    "</manifest:manifest>"));
        return ecrireOds(zip);
    }

    // An ODS's first part is its mimetype, stored as it is, so that a program tells the file's
    // kind from its first bytes (strict readers of the format require it). The library's zip
    // writer compresses every part alike, in its own order: the mimetype goes into an archive of
    // its own, stored, the other parts into one compressed, and the two are joined, the second's
    // parts after the first's and its directory's offsets moved by as much.
    function ecrireOds(zip) {
        const ecrireZip = (parts, compression) =>
            new Uint8Array(XLSX.CFB.write(parts, {fileType : "zip", type : "buffer", compression}));
        const mimetype = XLSX.CFB.find(zip, "/mimetype");
        if (!mimetype)
            return ecrireZip(zip, true);
        const seul = XLSX.CFB.utils.cfb_new();
        XLSX.CFB.utils.cfb_add(seul, "/mimetype", mimetype.content);
        XLSX.CFB.utils.cfb_del(zip, "/mimetype");
        const [premier, second] = [ ecrireZip(seul, false), ecrireZip(zip, true) ];
        // Each archive as its parts, its directory and its end record (no comment: 22 bytes).
        const morceaux = (octets) => {
            const vue = new DataView(octets.buffer, octets.byteOffset, octets.byteLength);
            const fin = octets.length - 22;
            if (vue.getUint32(fin, true) !== 0x06054b50)
                throw new Error("velmarin : archive ODS inattendue");
            const debut = vue.getUint32(fin + 16, true);
            return {
                parts : octets.subarray(0, debut),
                repertoire : octets.subarray(debut, debut + vue.getUint32(fin + 12, true)),
                combien : vue.getUint16(fin + 10, true),
                fin : octets.subarray(fin),
            };
        };
        const a = morceaux(premier);
        const b = morceaux(second);
        const sortie = new Uint8Array(premier.length + second.length - 22);
        let at = 0;
        for (const morceau of [a.parts, b.parts, a.repertoire, b.repertoire, b.fin]) {
            sortie.set(morceau, at);
            at += morceau.length;
        }
        const vue = new DataView(sortie.buffer);
        // The second's entries in the directory point at its parts, now after the first's.
        let entree = a.parts.length + b.parts.length + a.repertoire.length;
        for (let n = 0; n < b.combien; ++n) {
            if (vue.getUint32(entree, true) !== 0x02014b50)
                throw new Error("velmarin : archive ODS inattendue");
            vue.setUint32(entree + 42, vue.getUint32(entree + 42, true) + a.parts.length, true);
            entree += 46 + vue.getUint16(entree + 28, true) + vue.getUint16(entree + 30, true) +
                      vue.getUint16(entree + 32, true);
        }
        const fin = sortie.length - 22;
        vue.setUint16(fin + 8, a.combien + b.combien, true);
        vue.setUint16(fin + 10, a.combien + b.combien, true);
        vue.setUint32(fin + 12, a.repertoire.length + b.repertoire.length, true);
        vue.setUint32(fin + 16, a.parts.length + b.parts.length, true);
        return sortie;
    }

    return {genreDeClasseur, lireClasseur};
}
