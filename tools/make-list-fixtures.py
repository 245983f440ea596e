#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the spreadsheet fixtures of tests/cli/lists/tableur/ with LibreOffice itself.

Each sheet is written here as a flat OpenDocument spreadsheet (.fods: typed cells, numbers as
numbers, a merged title row), then LibreOffice headless saves it in the formats people export:
CSV with its filter options (separator, encoding, "quote all text cells"), .xlsx, .ods, .xls.
Run once, from the repository's root; the files it makes are committed, so that the tests need
no LibreOffice:  python3 tools/make-list-fixtures.py [sheet ...] (the sheets named, or all)
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

OUT = pathlib.Path("tests/cli/lists/tableur")

# A cell: a str is text, an int or float a number, None an empty cell; ("merge", text, n) a text
# spanning n columns.
SHEETS = {
    # A merged title, a blank row, the header in French spellings, signed numbers and a phone
    # number in carried columns, a blank row between people, a row of notes without names.
    "adherents": [
        [("merge", "Adhérents de l'association — saison 2024", 5)],
        [],
        ["Nom de famille", "Prénom usuel", "Téléphone", "Solde", "Remarque"],
        ["Dupont", "Jean-Pierre", "+33 6 12 34 56 78", -12.5, "=1+2"],
        ["Martin", "Léa", "0612345678", 30, "-"],
        [],
        ["Petit", "Zoé", "06 98 76 54 32", -3, "@SUM(A1)"],
        [None, None, None, 4, "report"],
    ],
    # Row 1 blank: the header below it.
    "ligne-1-vide": [
        [],
        ["Prénom", "Nom"],
        ["Jean", "Dupont"],
        ["Zoé", "Martin"],
    ],
    "nom-d-usage": [
        ["Prénoms", "Nom d'usage", "NOM DE NAISSANCE"],
        ["Anne Marie", "Leroy", "Durand"],
    ],
    "prenom-s": [
        ["Civilité", "NOM DE NAISSANCE", "Prénom(s)"],
        ["Mme", "Durand", "Anne"],
    ],
    "first-last": [
        ["First name", "Last name", "Email"],
        ["John", "Smith", "john@example.org"],
    ],
    "surname": [
        ["Surname", "Forename"],
        ["Smith", "Jane"],
    ],
    # One column of whole names, titled so.
    "noms-complets": [
        ["Nom complet", "E-mail"],
        ["Jean-Pierre Dupont", "jp@example.org"],
        ["Léa Martin", "lea@example.org"],
    ],
    # One column of whole names without a header.
    "une-colonne": [
        ["Jean-Pierre Dupont"],
        ["Léa Martin"],
    ],
    # A workbook as people keep one: a notes sheet before the list, a merged title, a blank row,
    # accents, a member number kept as text with its leading zeros, a date with its format, an
    # amount, a blank row between people, and a name that a spreadsheet would run as a formula.
    "inscrits": {
        "Notes": [["Liste tenue par le secrétariat"]],
        "Inscrits": [
            [("merge", "Inscriptions 2025", 6)],
            [],
            ["N° adhérent", "Prénom", "Nom", "Née le", "Cotisation", "Ville"],
            ["00742", "Élodie", "Dupont", ("date", "1987-03-15"), 25.5, "Besançon"],
            ["01003", "Jean-Pierre", "Lefèvre", ("date", "1990-12-01"), 30, "Évry"],
            [],
            ["00017", "=1+2", "Noël", ("date", "2001-07-04"), 12, "Agen"],
            ["00018", "Zoé", "", None, 0, "Pau"],
        ],
    },
    # What only ISO-8859-15 and MacRoman write in one byte: €, Œ, Ÿ, and French accents.
    "accents": [
        ["Prénom", "Nom", "Cotisation"],
        ["Ÿvette", "Œuvray", "25 €"],
        ["Hélène", "Cœur", "12,5 €"],
    ],
}

# file name, sheet, LibreOffice's filter with its options: separator (59 ;, 44 ,), text
# delimiter (34 "), character set (76 UTF-8, 22 ISO-8859-15, 2 MacRoman), first line, cell
# format, language, quote all text cells.
EXPORTS = [
    ("adherents.csv", "adherents", "csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true"),
    ("adherents-texte-entre-guillemets.csv", "adherents",
     "csv:Text - txt - csv (StarCalc):59,34,76,1,,0,true,true"),
    ("adherents.xlsx", "adherents", "xlsx:Calc MS Excel 2007 XML"),
    ("adherents.ods", "adherents", "ods"),
    ("adherents.xls", "adherents", "xls:MS Excel 97"),
    ("inscrits.csv", "inscrits", "csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true,true,false,false,2"),
    ("inscrits.xlsx", "inscrits", "xlsx:Calc MS Excel 2007 XML"),
    ("inscrits.ods", "inscrits", "ods"),
    ("inscrits.xls", "inscrits", "xls:MS Excel 97"),
    ("ligne-1-vide.csv", "ligne-1-vide", "csv:Text - txt - csv (StarCalc):59,34,76,1"),
    ("nom-d-usage.csv", "nom-d-usage", "csv:Text - txt - csv (StarCalc):59,34,76,1"),
    ("prenom-s.csv", "prenom-s", "csv:Text - txt - csv (StarCalc):9,34,76,1"),
    ("first-last.csv", "first-last", "csv:Text - txt - csv (StarCalc):44,34,76,1"),
    ("surname.csv", "surname", "csv:Text - txt - csv (StarCalc):44,34,76,1"),
    ("noms-complets.csv", "noms-complets", "csv:Text - txt - csv (StarCalc):59,34,76,1"),
    ("une-colonne.csv", "une-colonne", "csv:Text - txt - csv (StarCalc):59,34,76,1"),
    ("accents-iso-8859-15.csv", "accents", "csv:Text - txt - csv (StarCalc):59,34,22,1"),
    ("accents-macintosh.csv", "accents", "csv:Text - txt - csv (StarCalc):59,34,2,1"),
]


def cell_xml(cell):
    if cell is None:
        return "<table:table-cell/>"
    if isinstance(cell, tuple):
        if cell[0] == "date":
            return (f'<table:table-cell table:style-name="date" office:value-type="date" '
                    f'office:date-value="{cell[1]}"><text:p>{cell[1]}</text:p></table:table-cell>')
        _, text, span = cell
        return (f'<table:table-cell table:number-columns-spanned="{span}" '
                f'office:value-type="string"><text:p>{escape(text)}</text:p></table:table-cell>'
                + "<table:covered-table-cell/>" * (span - 1))
    if isinstance(cell, (int, float)):
        return (f'<table:table-cell office:value-type="float" office:value="{cell}">'
                f"<text:p>{cell}</text:p></table:table-cell>")
    return (f'<table:table-cell office:value-type="string"><text:p>{escape(cell)}</text:p>'
            "</table:table-cell>")


def table(name, rows):
    return (f'<table:table table:name="{escape(name)}">' +
            "".join("<table:table-row>" + ("".join(cell_xml(c) for c in row) or
                                           "<table:table-cell/>") + "</table:table-row>"
                    for row in rows) + "</table:table>")


# A date shown as the French write it, 15/03/1987.
DATE_STYLE = ('<office:automatic-styles><number:date-style style:name="jma">'
              '<number:day number:style="long"/><number:text>/</number:text>'
              '<number:month number:style="long"/><number:text>/</number:text>'
              '<number:year number:style="long"/></number:date-style>'
              '<style:style style:name="date" style:family="table-cell" '
              'style:data-style-name="jma"/></office:automatic-styles>')


def fods(sheets):
    # A list of rows is one sheet, named as LibreOffice names the first; a dict, sheets by name.
    if isinstance(sheets, list):
        sheets = {"Feuille1": sheets}
    body = "".join(table(name, rows) for name, rows in sheets.items())
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
            'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
            'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" '
            'office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
            + DATE_STYLE + "<office:body><office:spreadsheet>" + body +
            "</office:spreadsheet></office:body></office:document>\n")


def main():
    wanted = set(sys.argv[1:]) or set(SHEETS)
    OUT.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        env = dict(os.environ, HOME=str(work))  # a profile of its own, not the user's
        for name, rows in SHEETS.items():
            (work / f"{name}.fods").write_text(fods(rows), encoding="utf-8")
        for target, sheet, convert in EXPORTS:
            if sheet not in wanted:
                continue
            outdir = work / target
            outdir.mkdir()
            subprocess.run(["libreoffice", "--headless", "--convert-to", convert, "--outdir",
                            str(outdir), str(work / f"{sheet}.fods")],
                           check=True, env=env, stdout=subprocess.DEVNULL)
            made = next(outdir.iterdir())
            shutil.copyfile(made, OUT / target)
    if "first-last" not in wanted:
        return
    # Excel names the separator on a first line "sep=;", which LibreOffice does not write: the
    # same export, with that line put in front.
    (OUT / "sep.csv").write_bytes(b"sep=;\r\n" + (OUT / "first-last.csv").read_bytes()
                                  .replace(b",", b";").replace(b"\n", b"\r\n"))


if __name__ == "__main__":
    main()
