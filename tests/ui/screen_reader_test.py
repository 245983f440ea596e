#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader hears from the window, over AT-SPI as Orca hears it.

The real program runs on a virtual X server with its own session bus and accessibility bus. The
test types the names and presses Calculer through AT-SPI itself, and listens for the
notifications a screen reader reads out: one per press, the reading in words.

Usage: screen_reader_test.py VELMARIN
Exit code 77 (skipped) only where the accessibility bus cannot start at all.
"""
import os
import shutil
import subprocess
import sys
import time

SKIP = 77


def main():
    program = sys.argv[1]
    # Each run has its own session bus and X server: started here once, then the same script
    # runs inside them.
    if os.environ.get("VELMARIN_A11Y_INSIDE") != "1":
        for tool in ("dbus-run-session", "xvfb-run"):
            if shutil.which(tool) is None:
                print(f"SKIP: {tool} is missing (scripts/install-deps installs it)")
                return SKIP
        env = dict(os.environ, VELMARIN_A11Y_INSIDE="1")
        env.pop("QT_QPA_PLATFORM", None)
        # Debian's Python, where python3-pyatspi is installed, whichever Python started this.
        python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
        return subprocess.call(["dbus-run-session", "--", "xvfb-run", "-a", "-s",
                                "-screen 0 1024x768x24", python, __file__, program],
                               env=env)

    try:
        import gi
        gi.require_version("Atspi", "2.0")
        import pyatspi
        from gi.repository import GLib
    except (ImportError, ValueError) as error:
        print(f"FAIL: no AT-SPI listener for Python ({error}): run scripts/install-deps")
        return 1
    context = GLib.MainContext.default()
    GLib.timeout_add(50, lambda: True)  # the waits below wake up at least this often

    def wait_for(condition, what, seconds=60):
        # A safety net, not a timing: the state is what the test waits for.
        deadline = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError(f"after {seconds} s: {what}")
            context.iteration(True)

    try:
        desktop = pyatspi.Registry.getDesktop(0)
    except Exception as error:  # the bus itself did not start
        print(f"SKIP: the accessibility bus does not start here ({error})")
        return SKIP

    heard = []

    def on_showing(event):
        source = event.source
        if event.detail1 == 1 and source is not None and \
                source.getRole() == pyatspi.ROLE_NOTIFICATION:
            heard.append(source.name)

    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    window = subprocess.Popen([program], env=env)
    try:
        def application():
            for i in range(desktop.childCount):
                child = desktop.getChildAtIndex(i)
                if child is not None and child.name in ("velmarin", "Le Velmarin des Lettres"):
                    return child
            return None

        def find(root, role, name):
            return pyatspi.findDescendant(
                root, lambda node: node is not None and node.getRole() == role and
                node.name == name)

        wait_for(lambda: application() is not None and
                 find(application(), pyatspi.ROLE_PUSH_BUTTON, "Calculer") is not None,
                 "the window never appeared on the accessibility bus")
        app = application()
        button = find(app, pyatspi.ROLE_PUSH_BUTTON, "Calculer")
        prenom = find(app, pyatspi.ROLE_TEXT, "Prénom")
        nom = find(app, pyatspi.ROLE_TEXT, "Nom")
        assert prenom is not None and nom is not None, "no Prénom or Nom box on the bus"

        def press(first, last):
            prenom.queryEditableText().setTextContents(first)
            nom.queryEditableText().setTextContents(last)
            button.queryAction().doAction(0)

        press("Jean", "Dupont")
        wait_for(lambda: heard, "nothing was announced after Calculer")
        press("Zoé", "Martin")
        wait_for(lambda: len(heard) >= 2 and heard[-1].startswith("Dieu Intérieur : YEHUIAH"),
                 f"the second reading was not announced (heard: {heard})")
        expected = ("Dieu Intérieur : NITH-HAIAH, Dieu qui donne la sagesse. Guide Intérieur : "
                    "LELAEL, Dieu louable. Voix Intérieure : LEUVIAH, Dieu qui exauce les "
                    "pécheurs. Velmarin : 50. Essence du Velmarin : Alchimie.")
        assert heard[0] == expected, f"first announcement: {heard[0]!r}"
        assert len(heard) == 2, f"each press is said once, heard: {heard}"
        description = button.description
        assert description == "Calcule la lecture des deux noms et remplit les cinq champs", \
            f"Calculer's description: {description!r}"
    finally:
        window.terminate()
        window.wait()
    print("ok: each press announced once:", heard)
    return 0


if __name__ == "__main__":
    sys.exit(main())
