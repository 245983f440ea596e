// SPDX-License-Identifier: GPL-3.0-or-later
// The WebAssembly binding of a whole list: the core's batch (core/ListBatch.h) over bytes that
// JavaScript hands in as it reads them, its records handed back as they are written. The page
// loads it only when a list is first read; the npm module has it too.
//
// The host supplies four functions:
//   velmarin_lire(at, room): the next bytes of the file at `at`, at most room; 0 at the end, -1
//     when the file cannot be read. Synchronous: the page's worker reads the file piece by piece
//     (FileReaderSync). Making the module able to wait for a promise instead (Asyncify) cost
//     half its speed, every std::function call of the writers being instrumented.
//   velmarin_ecrire(at, size, flux): bytes of the output (flux 0) or of the error messages
//     (flux 1); 1 when taken.
//   velmarin_composer(at, size, out): the NFC form of the UTF-8 name at `at` written as UTF-8 at
//     out (room for 3 × size bytes, the most composition can take), and its size. The browser's
//     String.prototype.normalize, as for a single reading.
//   velmarin_progres(lignes): the lines read so far, before each read.
#include "core/Cp1252.h"
#include "core/Dialect.h"
#include "core/Format.h"
#include "core/ListBatch.h"
#include "core/ListOptions.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" {
__attribute__((import_module("env"), import_name("velmarin_lire"))) int velmarin_lire(char* at,
                                                                                      int room);
__attribute__((import_module("env"), import_name("velmarin_ecrire"))) int
velmarin_ecrire(const char* at, int size, int flux);
__attribute__((import_module("env"), import_name("velmarin_composer"))) int
velmarin_composer(const char* at, int size, char* out);
__attribute__((import_module("env"), import_name("velmarin_progres"))) void
velmarin_progres(double lignes);
}

namespace {

// The last summary written; it lives until the next call, long enough for JavaScript to read it.
std::string gResume;

// The most bytes handed over in one call: JavaScript's numbers and the module's memory are
// counted in 32 bits.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;

bool Ecrire(std::string_view bytes, int flux) {
    while (!bytes.empty()) {
        const std::size_t size = bytes.size() < kMostAtOnce ? bytes.size() : kMostAtOnce;
        if (velmarin_ecrire(bytes.data(), static_cast<int>(size), flux) != 1)
            return false;
        bytes.remove_prefix(size);
    }
    return true;
}

std::string_view NomDuCoeur(std::string_view utf8, std::string& scratch) {
    if (std::string_view name; UUtil::CoreNameWithoutComposition(utf8, scratch, name))
        return name;
    std::string composed(3 * utf8.size(), '\0');
    const int size = velmarin_composer(utf8.data(), static_cast<int>(utf8.size()), composed.data());
    composed.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    scratch = UUtil::Cp1252FromUtf8(composed);
    return scratch;
}

} // namespace

extern "C" {

// Reads the whole list and returns its summary as JSON (its length from velmarin_liste_longueur):
// {"lignes","lectures","vides","malFormees","sansMemoire","premiereErreur",
// "premiereErreurLigneTableur","ligneEntete","codage","lectureEchouee","ecritureEchouee"}, with
// "classeur" where the file is a workbook, or {"optionRefusee": why} alone for an option it does
// not know. options: the format, the encoding, the separator and the header's row by the
// companion's names (core/ListOptions.h), each ended by a NUL, empty for the default. entete: a
// UUtil::THeader.
__attribute__((export_name("velmarin_liste"))) const char*
velmarin_liste(const char* source, int sourceSize, const char* options, int optionsSize,
               int entete) {
    UUtil::TBatchOptions batch;
    gResume.clear();
    UUtil::TJsonWriter json(gResume);
    std::string_view names(options, static_cast<std::size_t>(optionsSize));
    const auto next = [&names] {
        const std::size_t end = std::min(names.find('\0'), names.size());
        const std::string_view name = names.substr(0, end);
        names.remove_prefix(std::min(end + 1, names.size()));
        return name;
    };
    const std::string_view format = next();
    const std::string_view encoding = next();
    const std::string_view separator = next();
    const std::string_view headerRow = next();
    std::string refused;
    if (!format.empty() && !UUtil::FormatNamed(format))
        refused = UUtil::UnknownFormatText(format);
    else if (!encoding.empty() && !UUtil::EncodingNamed(encoding))
        refused = UUtil::UnknownEncodingText(encoding);
    else if (!separator.empty() && !UUtil::SeparatorNamed(separator))
        refused = UUtil::UnknownSeparatorText(separator);
    else if (!headerRow.empty() && !UUtil::HeaderRowNamed(headerRow))
        refused = UUtil::BadHeaderRowText(headerRow);
    if (!refused.empty()) {
        json.BeginObject();
        json.String("optionRefusee", refused);
        json.EndObject();
        return gResume.data();
    }
    batch.format = format.empty() ? UUtil::TBatchFormat::Csv : *UUtil::FormatNamed(format);
    batch.sourceName.assign(source, static_cast<std::size_t>(sourceSize));
    batch.programName = "velmarin";
    batch.dialect.encoding =
        encoding.empty() ? UUtil::TEncoding::Detect : *UUtil::EncodingNamed(encoding);
    batch.dialect.separator = separator.empty() ? '\0' : *UUtil::SeparatorNamed(separator);
    batch.dialect.headerRow = headerRow.empty() ? 0 : *UUtil::HeaderRowNamed(headerRow);
    batch.dialect.header = static_cast<UUtil::THeader>(entete);
    batch.progress = [](std::int64_t lines) { velmarin_progres(static_cast<double>(lines)); };
    UUtil::TBatchHost host;
    host.coreName = NomDuCoeur;

    const UUtil::TBatchResult result = UUtil::RunBatch(
        [](char* buffer, std::size_t size) -> std::ptrdiff_t {
            const int room = static_cast<int>(size < kMostAtOnce ? size : kMostAtOnce);
            return velmarin_lire(buffer, room);
        },
        [](std::string_view bytes) { return Ecrire(bytes, 0); },
        [](std::string_view bytes) { return Ecrire(bytes, 1); }, batch, host);

    json.BeginObject();
    const std::pair<std::string_view, std::int64_t> counts[] = {
        {"lignes", result.lines},
        {"lectures", result.readings},
        {"vides", result.empty},
        {"malFormees", result.malformed},
        {"sansMemoire", result.outOfMemory},
        {"premiereErreur", result.firstFailedLine},
        {"premiereErreurLigneTableur", result.firstFailedRow},
        {"ligneEntete", result.headerRow},
    };
    for (const auto& [key, value] : counts) {
        json.Key(key);
        json.Int(value);
    }
    json.String("codage", UUtil::EncodingName(result.encoding));
    if (!result.workbook.empty())
        json.String("classeur", result.workbook);
    json.Key("lectureEchouee");
    json.Raw(result.readFailed ? "true" : "false");
    json.Key("ecritureEchouee");
    json.Raw(result.writeFailed ? "true" : "false");
    json.EndObject();
    return gResume.data();
}

__attribute__((export_name("velmarin_liste_longueur"))) int velmarin_liste_longueur() {
    return static_cast<int>(gResume.size());
}

// The encodings a list may be read in, as a JSON array of the names the summary's "codage" gives
// (its length from velmarin_liste_longueur), each accepted as the encoding's option: the page
// offers them to read a file again when the one found from its bytes was wrong. The plain UTF-16,
// whose order the bytes decide, is left out: the user who picks one picks an order.
__attribute__((export_name("velmarin_codages"))) const char* velmarin_codages() {
    gResume.clear();
    UUtil::TJsonWriter json(gResume);
    json.BeginArray();
    for (std::size_t i = 0; i < std::size(UUtil::kEncodingNames); ++i) {
        const UUtil::TEncoding encoding = UUtil::kEncodingNames[i].encoding;
        if (encoding != UUtil::TEncoding::Utf16 &&
            (i == 0 || encoding != UUtil::kEncodingNames[i - 1].encoding))
            json.String(UUtil::EncodingName(encoding));
    }
    json.EndArray();
    return gResume.data();
}

// 1 when the first bytes of a file show a binary file rather than a list (UUtil::LooksBinary).
__attribute__((export_name("velmarin_binaire"))) int velmarin_binaire(const char* at, int size) {
    return UUtil::LooksBinary(std::string_view(at, static_cast<std::size_t>(size))) ? 1 : 0;
}

} // extern "C"
