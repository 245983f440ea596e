// SPDX-License-Identifier: GPL-3.0-or-later
// The page's script: its parts, each a module (web/tools/assemble.mjs joins them into one file),
// and the mark that the page is ready once they have all started.
import "./velmarin.js";
import "./partage.js";
import "./detail.js";
import "./liste.js";

document.documentElement.dataset.pret = "oui";
performance.mark("velmarin-pret");
