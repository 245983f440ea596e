#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Keeps the README and the pages under docs/ true to the tree they describe.

Usage: docs_test.py VELMARIN_CLI SOURCE_DIR

Every link and picture leads to a file of the repository (and a #fragment to a heading of that
page), every repository path written in backticks exists, and every terminal transcript
(a ```console block) gives, run again from the source folder, exactly the output it shows (the
byte order mark and the CRs of CSV aside, which a terminal does not show).
"""
import os
import re
import subprocess
import sys

cli, source = sys.argv[1], sys.argv[2]
pages = ["README.md"] + sorted(
    f"docs/{name}" for name in os.listdir(f"{source}/docs") if name.endswith(".md"))
# The folders of the repository, from which a path in backticks is checked; build folders are
# what a build makes, so they are not.
folders = ("core/", "ui/", "cli/", "web/", "tests/", "bench/", "fuzz/", "scripts/", "tools/",
           "docs/", "packaging/", ".ci/")
failures = []


def Anchor(heading):
    # The fragment a Markdown renderer gives a heading: lower case, punctuation dropped, spaces
    # as hyphens.
    text = re.sub(r"[^\w\s-]", "", heading.strip().lower())
    return re.sub(r"\s", "-", text)


def Headings(path):
    with open(path, encoding="utf-8") as file:
        return {Anchor(line.lstrip("#")) for line in file if line.startswith("#")}


def CheckLinks(page, text):
    here = os.path.dirname(f"{source}/{page}")
    targets = re.findall(r"\]\(([^)\s]+)\)", text) + re.findall(r'<img src="([^"]+)"', text)
    for target in targets:
        if re.match(r"[a-z]+:", target):
            continue
        path, _, fragment = target.partition("#")
        file = os.path.normpath(os.path.join(here, path)) if path else f"{source}/{page}"
        if not os.path.exists(file):
            failures.append(f"{page}: the link {target} leads to no file")
        elif fragment and fragment not in Headings(file):
            failures.append(f"{page}: the link {target} names no heading of {path or page}")


def CheckPaths(page, text):
    for quoted in re.findall(r"`([^`\s]+)`", text):
        if not quoted.startswith(folders) or re.search(r"[<*…]", quoted):
            continue
        if not os.path.exists(f"{source}/{quoted}"):
            failures.append(f"{page}: `{quoted}` is not in the repository")


def CheckTranscripts(page, text):
    env = dict(os.environ, PATH=f"{os.path.dirname(os.path.abspath(cli))}:{os.environ['PATH']}",
               NO_COLOR="1", LC_ALL="C.UTF-8")
    for block in re.findall(r"```console\n(.*?)```", text, re.S):
        # Each "$ " line is a command, the lines up to the next one its output.
        for command, shown in re.findall(r"^\$ (.*)\n((?:(?!\$ ).*\n)*)", block, re.M):
            run = subprocess.run(["sh", "-c", command], cwd=source, env=env, capture_output=True)
            output = run.stdout.decode("utf-8").lstrip("\ufeff").replace("\r\n", "\n")
            if output != shown:
                failures.append(f"{page}: `{command}` now writes\n{output}instead of\n{shown}")


for page in pages:
    with open(f"{source}/{page}", encoding="utf-8") as file:
        text = file.read()
    CheckLinks(page, text)
    CheckPaths(page, text)
    CheckTranscripts(page, text)

for failure in failures:
    print(f"FAIL: {failure}", file=sys.stderr)
print(f"{len(pages)} pages checked, {len(failures)} failure(s)")
sys.exit(1 if failures else 0)
