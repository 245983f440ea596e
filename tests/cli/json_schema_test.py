#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks real output of velmarin-cli against the JSON Schema of a reading (docs/reading.schema.json).

Usage: json_schema_test.py VELMARIN_CLI SOURCE_DIR

--json, with and without --explain, for every reading of tests/readings.tsv and a few hard names,
then the batch's JSON Lines of the same names with malformed lines among them, with and without
--explain: every object must validate, carry the table's numbers and texts, and keep the key order
the man page gives. The schema must also reject objects that break it, so that it is no empty shell.
"""
import json
import subprocess
import sys

from jsonschema import Draft202012Validator

cli, source = sys.argv[1], sys.argv[2]
schema = json.load(open(f"{source}/docs/reading.schema.json", encoding="utf-8"))
Draft202012Validator.check_schema(schema)
validator = Draft202012Validator(schema)
failures = []

KEYS = ["prenom", "nom", "dieu", "guide", "voix", "velmarin", "essence", "textes"]


def fail(what):
    failures.append(what)
    print("FAIL:", what, file=sys.stderr)


def check(obj, where, explain, ligne=None):
    for error in validator.iter_errors(obj):
        fail(f"{where}: {error.message} at {list(error.absolute_path)}")
    expected = (["ligne"] if ligne is not None else []) + KEYS + (["detail"] if explain else [])
    if list(obj) != expected:
        fail(f"{where}: keys {list(obj)}, expected {expected}")
    if ligne is not None and obj.get("ligne") != ligne:
        fail(f"{where}: ligne {obj.get('ligne')}, expected {ligne}")


def unescape(field):
    out, i = [], 0
    while i < len(field):
        if field[i] != "\\":
            out.append(field[i])
            i += 1
        elif field[i + 1] == "u":
            out.append(chr(int(field[i + 2:i + 6], 16)))
            i += 6
        else:
            out.append({"n": "\n", "t": "\t", "\\": "\\"}[field[i + 1]])
            i += 2
    return "".join(out)


def read_table():
    lines = [line for line in open(f"{source}/tests/readings.tsv", encoding="utf-8").read().split("\n")
             if line and not line.startswith("#")]
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[1:]]


def run(arguments, stdin=b""):
    result = subprocess.run([cli, *arguments], input=stdin, capture_output=True)
    return result.returncode, result.stdout.decode("utf-8")


table = read_table()
names = [(unescape(row["prenom"]), unescape(row["nom"])) for row in table]
# Names whose escaping or characters a writer could get wrong.
names += [("Je\"an\\", "Du/pont"), ("Je\x01an\x7f", "Du\u2028pont\u202e"), ("J😀ean", "𝔇upont"),
          ("Œdipe", "Æﬁlé"), ("\ufeffJean", "Dupont")]

for explain in (False, True):
    flags = ["--json"] + (["--explain"] if explain else [])
    for index, (prenom, nom) in enumerate(names):
        where = f"{' '.join(flags)} {prenom!r} {nom!r}"
        status, out = run([*flags, "--", prenom, nom])
        if status != 0 or not out.endswith("\n") or out.count("\n") != 1:
            fail(f"{where}: exit {status}, output {out[:80]!r}")
            continue
        obj = json.loads(out)
        check(obj, where, explain)
        if (obj["prenom"], obj["nom"]) != (prenom, nom):
            fail(f"{where}: names {obj['prenom']!r} {obj['nom']!r}")
        if index < len(table):
            row = table[index]
            numbers = {key: int(row[key]) for key in ["dieu", "guide", "voix", "velmarin", "essence"]}
            texts = {key: unescape(row[f"texte_{key}"]) for key in ["dieu", "guide", "voix", "essence"]}
            if {key: obj[key] for key in numbers} != numbers or obj["textes"] != texts:
                fail(f"{where}: not the reading of tests/readings.tsv")

# The batch: the same names (those without a tab or a line break), with an empty line and malformed
# lines among them, each record in its place.
lines, records = [], []
for prenom, nom in names:
    if any(c in prenom + nom for c in "\t\n\r") or prenom.startswith('"') or nom.startswith('"'):
        continue  # a cell that starts with a quote is a quoted cell, as spreadsheets write it
    lines.append(f"{prenom}\t{nom}".encode())
    records.append("lecture" if prenom or nom else None)  # a blank row is no person
for bad in [b"sans tabulation", b"Je\xffan\tDupont"]:
    lines.append(bad)
    records.append("erreur")
lines.append(b"deux\ttabulations\ten trop\t")
records.append("autres")
lines.insert(1, b"")
records.insert(1, None)
batch = b"\n".join(lines) + b"\n"
for explain in (False, True):
    flags = ["--batch", "--format", "json"] + (["--explain"] if explain else [])
    status, out = run(flags, batch)
    if status != 1:
        fail(f"{' '.join(flags)}: exit {status}, expected 1 for the malformed lines")
    got = out.split("\n")
    if got[-1] != "":
        fail(f"{' '.join(flags)}: the last record has no line break")
    expected = [(number, kind) for number, kind in enumerate(records, 1) if kind]
    if len(got) - 1 != len(expected):
        fail(f"{' '.join(flags)}: {len(got) - 1} records, expected {len(expected)}")
        continue
    for line, (number, kind) in zip(got, expected):
        obj = json.loads(line)
        where = f"{' '.join(flags)}, record of line {number}"
        if kind == "erreur":
            for error in validator.iter_errors(obj):
                fail(f"{where}: {error.message}")
            if list(obj) != ["ligne", "erreur"] or obj["ligne"] != number:
                fail(f"{where}: {line}")
        elif kind == "autres":
            for error in validator.iter_errors(obj):
                fail(f"{where}: {error.message}")
            if obj.get("autres") != ["en trop", ""] or obj["ligne"] != number:
                fail(f"{where}: {line}")
        else:
            check(obj, where, explain, number)

# Objects that break the schema must be refused: the old shapes of the module, a key too many or
# missing, a number out of range, an error record with a reading's keys.
_, out = run(["--json", "Jean", "Dupont"])
good = json.loads(out)
broken = {
    "sum as text": {**good, "velmarin": "50"},
    "essence as a phrase": {**good, "essence": "Alchimie"},
    "numbers under nombres": {**{k: v for k, v in good.items() if k != "dieu"}, "nombres": {}},
    "no textes": {k: v for k, v in good.items() if k != "textes"},
    "angel row 73": {**good, "dieu": 73},
    "line 0": {"ligne": 0, **good},
    "an error with a name": {"ligne": 1, "erreur": "x", "prenom": "Jean"},
    "a pane without its runs": {**good, "volets": {"dieu": {"genre": "ligne", "texte": "x"},
                                                   "guide": {}, "voix": {}}},
}
for what, obj in broken.items():
    if validator.is_valid(obj):
        fail(f"the schema accepts {what}")

print(f"{len(names)} names, {len(lines)} batch lines: {len(failures)} failures")
sys.exit(1 if failures else 0)
