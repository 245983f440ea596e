// SPDX-License-Identifier: GPL-3.0-or-later
// The batch's branch-free scan of a whole Latin line "prénom<TAB>nom", ready for the arithmetic.
#pragma once

#include <cstddef>
#include <string_view>

namespace VelmarinCli {

// The batch's short way through a whole line "prénom<TAB>nom" whose characters are all ASCII or
// Latin-1 from U+00A0 on (every French name): one pass over the line in blocks of 16 or 8 bytes,
// without a branch on what the bytes are. Where the line holds exactly one tab and nothing else,
// it writes to out, in the line's own positions, text that the name arithmetic reads exactly as
// it reads CoreName of each name: each character's Windows-1252 byte, and a space for the lead
// byte of each two-byte character (the arithmetic drops spaces like every non-letter, so nothing
// has to move). For any other line it returns false, and the line takes the general path. The
// bytes after the line must be readable up to the next multiple of 16 (the batch reader's
// padding), and out must have room for line.size() + 16 bytes.
struct TLatinLine {
    std::size_t tab = 0; // where the tab is, in the line and in out
    bool plain = false;  // nothing that JSON or TSV escapes (a control, quote, backslash, DEL or
                         // soft hyphen), apart from that tab
};
bool ScanLatinLine(std::string_view line, char* out, TLatinLine& result);
// The same eight bytes at a time in plain integers: what ScanLatinLine runs where the processor
// has no SSE2, here so that the tests check both ways on every machine.
bool ScanLatinLineInWords(std::string_view line, char* out, TLatinLine& result);

} // namespace VelmarinCli
