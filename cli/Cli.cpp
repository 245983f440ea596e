// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Cli.h"

#include "cli/Batch.h"
#include "cli/Explain.h"
#include "cli/Platform.h"
#include "cli/Reading.h"
#include "cli/Wrap.h"
#include "core/CommandLine.h"
#include "core/Cp1252.h"
#include "core/ListOptions.h"
#include "core/RecordWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#ifndef VELMARIN_VERSION
#define VELMARIN_VERSION "0"
#endif

namespace VelmarinCli {

namespace {

constexpr std::string_view kProgram = "velmarin-cli";
constexpr int kExitMalformed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitSignalBase = 128;

// Writes all of the bytes; arrived, where given, counts those that reached fd.
bool WriteAll(int fd, std::string_view bytes, std::uint64_t* arrived = nullptr) {
    while (!bytes.empty()) {
        const std::ptrdiff_t written = Platform::WriteSome(fd, bytes.data(), bytes.size());
        if (written < 0)
            return false;
        if (arrived != nullptr)
            *arrived += static_cast<std::uint64_t>(written);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A writer to fd that keeps the system's error of a write that failed, for the message.
TWriteFn Writer(int fd, int& error, std::uint64_t* arrived = nullptr) {
    return [fd, &error, arrived](std::string_view bytes) {
        if (WriteAll(fd, bytes, arrived))
            return true;
        error = errno;
        return false;
    };
}

// "velmarin-cli : <message>" on standard error, or on the stream given.
void Complain(std::string_view message, int fd = Platform::kStderr) {
    std::string line(kProgram);
    line.append(" : ");
    line.append(message);
    line.push_back('\n');
    WriteAll(fd, line);
}

int UsageError(std::string_view message) {
    std::string text(message);
    text.append("\nEssayez « velmarin-cli --help » pour en savoir plus.");
    Complain(text);
    return kExitUsage;
}

// Text from the user in a message, between French quotes, with what a terminal would act on
// shown as code points and bytes that are not UTF-8 (a file name can hold any) as \xNN. Past
// 100 characters, enough for any path one types, the rest gives way to "…": a message repeats
// no pasted page.
std::string Quoted(std::string_view text) {
    constexpr std::size_t kShownCharacters = 100;
    bool cut = false;
    const std::string_view shown = UUtil::ShortenedArgument(text, kShownCharacters, cut);
    std::string quoted("« ");
    AppendShownName(quoted, shown);
    if (cut)
        quoted.append("…");
    quoted.append(" »");
    return quoted;
}

// The terminal's width, or COLUMNS where the system does not tell it (0: unknown).
std::size_t TerminalColumns() {
    if (const std::size_t columns = Platform::TerminalColumns(Platform::kStdout); columns > 0)
        return columns;
    const char* const given = std::getenv("COLUMNS");
    return given != nullptr ? static_cast<std::size_t>(std::strtoul(given, nullptr, 10)) : 0;
}

bool UseBold() {
    return WantsBold(Platform::IsTerminal(Platform::kStdout), std::getenv("TERM"),
                     std::getenv("NO_COLOR"));
}

int ReportWriteError(int error) {
    Complain("impossible d'écrire la sortie : " + FrenchError(error));
    return kExitUsage;
}

int RunSingle(const std::string& prenom, const std::string& nom, bool json, bool explain) {
    TReadingScratch scratch;
    const TReading reading = ComputeReading(prenom, nom, scratch);
    // Prepared before anything is written: if memory runs out, it runs out here.
    std::optional<TCompanionExplanation> explanation;
    if (explain)
        explanation.emplace(prenom, nom);
    int writeError = 0;
    // The report's long lines, at a terminal, break at spaces rather than inside words.
    std::optional<TLineWrapper> wrapper;
    if (explain && !json && Platform::IsTerminal(Platform::kStdout))
        if (const std::size_t columns = TerminalColumns(); columns > 0)
            wrapper.emplace(Writer(Platform::kStdout, writeError), columns);
    UUtil::TSink out(
        wrapper ? TWriteFn([&wrapper](std::string_view bytes) { return wrapper->Write(bytes); })
                : Writer(Platform::kStdout, writeError),
        kExplanationBlock);
    if (json) {
        // The batch's record without its line number, written whole by the batch's writer.
        TListRecord row;
        row.kind = TListRecord::TKind::Names;
        row.prenom = prenom;
        row.nom = nom;
        const TExplanationFn detail = [&explanation](bool, const TWriteFn& deliver) {
            UUtil::TSink sink(deliver, kExplanationBlock);
            WriteExplanationJson(*explanation, sink);
            return !sink.Failed();
        };
        MakeRecordWriter(TBatchFormat::JsonLines, explain, out)
            ->Reading(row, reading.numbers, explanation ? &detail : nullptr);
    } else {
        out.Append(RenderReadingText(reading, UseBold()));
        if (explanation) {
            out.Append("\nDétail du calcul\n\n");
            WriteExplanationText(*explanation, out);
        }
    }
    out.Flush();
    const bool written = !out.Failed() && (!wrapper || wrapper->Finish());
    return written ? 0 : ReportWriteError(writeError);
}

// path: the file's name as the bytes given, null or "-" for standard input.
int RunBatchCommand(const char* givenPath, TBatchOptions options) {
    int fd = Platform::kStdin;
    const std::string path = givenPath != nullptr ? givenPath : "";
    const bool fromFile = givenPath != nullptr && path != "-";
    options.sourceName = "entrée standard";
    if (fromFile && path.empty()) { // as the system itself takes it: no file has no name
        Complain("impossible de lire le fichier « » : le nom du fichier est vide");
        return kExitUsage;
    }
    if (fromFile) {
        options.sourceName.clear();
        AppendShownName(options.sourceName, path);
        fd = Platform::OpenForReading(path);
        if (fd < 0) {
            Complain("impossible de lire le fichier " + Quoted(path) + " : " + FrenchError(errno));
            return kExitUsage;
        }
    }
    int readError = 0;
    const TReadFn read = [fd, &readError](char* buffer, std::size_t size) {
        const std::ptrdiff_t count = Platform::ReadSome(fd, buffer, size);
        if (count < 0)
            readError = errno;
        return count;
    };
    // What reached standard output, so that a full disk can be told how many records arrived
    // whole (the batch knows where each ends).
    std::uint64_t arrived = 0;
    options.outputArrived = &arrived;
    int outError = 0;
    int errError = 0;
    const TWriteFn out = Writer(Platform::kStdout, outError, &arrived);
    const TWriteFn err = Writer(Platform::kStderr, errError);
    // Ctrl-C or a polite kill ends the batch at a whole record, with a summary of what was read.
    Platform::CatchStopSignals();
    options.stopSignal = &Platform::StopSignal();
    const TBatchResult result = RunBatch(read, out, err, options);
    if (fromFile)
        Platform::Close(fd);
    if (result.stoppedBy != 0 && outError == 0 && result.bytesAfterLastRecord > 0 &&
        Platform::IsRegularFile(Platform::kStdout))
        // Stopped inside a record: a file ends on the last whole one, as on a full disk.
        static_cast<void>(Platform::CutEnd(Platform::kStdout, result.bytesAfterLastRecord));
    if (outError != 0) {
        // A file ends on the last whole record, not in the middle of a character; a pipe or a
        // device cannot take back what it was given.
        const bool file = Platform::IsRegularFile(Platform::kStdout);
        if (file && result.bytesAfterLastRecord > 0 &&
            !Platform::CutEnd(Platform::kStdout, result.bytesAfterLastRecord))
            return ReportWriteError(outError);
        const std::int64_t whole = std::max<std::int64_t>(0, result.wholeRecords);
        Complain(
            "impossible d'écrire la sortie : " + FrenchError(outError) + " ; " +
            std::to_string(whole) +
            (whole <= 1 ? " enregistrement écrit en entier" : " enregistrements écrits en entier") +
            (file ? ", le fichier s'arrête après le dernier" : ""));
        return kExitUsage;
    }
    if (result.writeFailed)
        return ReportWriteError(errError);
    if (result.readFailed) {
        Complain("lecture interrompue de « " + options.sourceName + " » après " +
                 std::to_string(result.lines) + " ligne(s) : " + FrenchError(readError));
        return kExitUsage;
    }
    if (result.inputRefused)
        return kExitUsage; // the reason is on standard error
    if (result.stoppedBy != 0)
        return kExitSignalBase + result.stoppedBy; // as a shell reports a program its signal ended
    return result.AnyLineFailed() ? kExitMalformed : 0;
}

// Closed standard streams, noticed before anything opens a file that would take their numbers.
// Returns the exit code, or 0 when all three are open.
int CheckStandardStreams() {
    struct TStream {
        int fd;
        std::string_view message;
    };
    static constexpr TStream kStreams[] = {
        {Platform::kStdin, "l'entrée standard est fermée"},
        {Platform::kStdout, "la sortie standard est fermée"},
        {Platform::kStderr, "la sortie d'erreur est fermée"},
    };
    for (const TStream& stream : kStreams) {
        if (Platform::IsOpen(stream.fd))
            continue;
        // Said on standard error, or on standard output when that is the one closed.
        const int target = Platform::IsOpen(Platform::kStderr)   ? Platform::kStderr
                           : Platform::IsOpen(Platform::kStdout) ? Platform::kStdout
                                                                 : -1;
        if (target >= 0)
            Complain(stream.message, target);
        return kExitUsage;
    }
    return 0;
}

// What the command line asks for. The arguments stay the bytes given: a batch file's name may be
// any, and names are checked as UTF-8 only once it is known that they are names.
struct TArguments {
    bool json = false;
    bool explain = false;
    bool batch = false;
    const UUtil::TOptionUse* information = nullptr; // the first --help or --version, if any
    bool header = false;
    bool noHeader = false;
    // An option's value: the argument that holds its last value (0 for none), and that value.
    struct TValue {
        int index = 0;
        std::string_view text;
    };
    TValue format;
    TValue encoding;
    TValue separator;
    TValue headerRow;
    std::vector<int> positional; // indices into argv
};

enum TOptionId {
    kJson,
    kExplain,
    kBatch,
    kFormat,
    kEncoding,
    kSeparator,
    kHeader,
    kNoHeader,
    kHeaderRow,
    kHelp,
    kVersion
};

constexpr UUtil::TOptionSpec kOptions[] = {
    {kJson, "json"},
    {kExplain, "explain"},
    {kBatch, "batch"},
    {kFormat, "format", 0, true},
    {kEncoding, "encoding", 0, true},
    {kSeparator, "separator", 0, true},
    {kHeader, "header"},
    {kNoHeader, "no-header"},
    {kHeaderRow, "header-row", 0, true},
    {kHelp, "help", 'h'},
    {kVersion, "version", 'v'},
};

std::string ProblemText(const UUtil::TOptionProblem& problem) {
    using TKind = UUtil::TOptionProblem::TKind;
    switch (problem.kind) {
    case TKind::Unknown:
        return "option inconnue " + Quoted(problem.text) +
               " (un nom qui commence par « - » se place après « -- »)";
    case TKind::Ambiguous: {
        std::string text = "option ambiguë " + Quoted(problem.text) + " : ";
        for (std::size_t i = 0; i < problem.candidates.size(); ++i) {
            text.append(i == 0 ? "" : i + 1 == problem.candidates.size() ? " ou " : ", ");
            text.append("--");
            text.append(problem.candidates[i]);
        }
        return text;
    }
    case TKind::HasValue:
        return "l'option " + Quoted(problem.text) + " ne prend pas de valeur";
    case TKind::NoValue:
        break;
    }
    return "il manque la valeur de l'option " + Quoted(problem.text);
}

// Reads every argument; returns the French message of what is wrong, or nothing. An unknown or
// ambiguous option is named first, as typed ("-json" as a whole, not its unknown letter);
// otherwise the last option given a value it does not take, or missing its value.
std::optional<std::string> ReadArguments(int argc, char** argv, TArguments& arguments,
                                         UUtil::TCommandLine& line) {
    line = UUtil::ReadCommandLine(argc, argv, kOptions);
    arguments.information = line.First({kHelp, kVersion});
    for (const UUtil::TOptionUse& use : line.options) {
        switch (use.id) {
        case kJson:
            arguments.json = true;
            break;
        case kExplain:
            arguments.explain = true;
            break;
        case kBatch:
            arguments.batch = true;
            break;
        case kFormat:
            arguments.format = {use.valueIndex, use.value};
            break;
        case kEncoding:
            arguments.encoding = {use.valueIndex, use.value};
            break;
        case kSeparator:
            arguments.separator = {use.valueIndex, use.value};
            break;
        case kHeader:
            arguments.header = true;
            break;
        case kNoHeader:
            arguments.noHeader = true;
            break;
        case kHeaderRow:
            arguments.headerRow = {use.valueIndex, use.value};
            break;
        default:
            break;
        }
    }
    arguments.positional = line.names;
    using TKind = UUtil::TOptionProblem::TKind;
    const auto misnamed =
        std::find_if(line.problems.begin(), line.problems.end(), [](const auto& p) {
            return p.kind == TKind::Unknown || p.kind == TKind::Ambiguous;
        });
    if (misnamed != line.problems.end())
        return ProblemText(*misnamed);
    if (!line.problems.empty())
        return ProblemText(line.problems.back());
    return std::nullopt;
}

int NotUtf8Error(int index) {
    return UsageError("l'argument n° " + std::to_string(index) +
                      " n'est pas du texte UTF-8 valide");
}

int RunArguments(int argc, char** argv);

} // namespace

// The C library speaks the user's locale only where that locale is installed, and its English
// otherwise: the errors users meet, in French in every case, and never the system's own text.
std::string FrenchError(int error) {
    struct TErrorText {
        int error;
        std::string_view text;
    };
    static constexpr TErrorText kTexts[] = {
        {ENOENT, "fichier ou dossier introuvable"},
        {EACCES, "permission refusée"},
        {EPERM, "opération non permise"},
        {EISDIR, "c'est un dossier, pas un fichier"},
        {ENOTDIR, "un élément du chemin n'est pas un dossier"},
        {ENAMETOOLONG, "nom de fichier trop long"},
        {ELOOP, "trop de liens symboliques"},
        {EIO, "erreur d'entrée-sortie"},
        {ENOSPC, "plus de place sur le périphérique"},
        {EPIPE, "le lecteur de la sortie est parti"},
        {EMFILE, "trop de fichiers ouverts par le programme"},
        {ENFILE, "trop de fichiers ouverts sur le système"},
        {EROFS, "système de fichiers en lecture seule"},
        {EFBIG, "fichier trop grand"},
        {EBADF, "descripteur de fichier invalide"},
        {EINVAL, "argument invalide"},
        {ENXIO, "périphérique ou adresse introuvable"},
        {ENODEV, "périphérique introuvable"},
        {ENOMEM, "mémoire insuffisante"},
        {EAGAIN, "ressource momentanément indisponible"},
        {EBUSY, "périphérique ou ressource occupé"},
        {ETXTBSY, "fichier occupé"},
        {EINTR, "appel système interrompu"},
        {EOVERFLOW, "fichier ou valeur trop grands"},
        {ECONNRESET, "connexion réinitialisée par l'autre bout"},
#ifdef EDQUOT
        {EDQUOT, "quota de disque dépassé"},
#endif
#ifdef ESTALE
        {ESTALE, "fichier réseau devenu inaccessible"},
#endif
    };
    for (const TErrorText& known : kTexts)
        if (known.error == error)
            return std::string(known.text);
    return "erreur système n° " + std::to_string(error);
}

bool WantsBold(bool terminal, const char* term, const char* noColor) {
    if (noColor != nullptr && *noColor != '\0')
        return false;
    if (term == nullptr || *term == '\0' || std::string_view(term) == "dumb")
        return false;
    return terminal;
}

std::string HelpText() {
    return R"(Utilisation : velmarin-cli [OPTIONS] [--] PRÉNOM NOM
              velmarin-cli --batch [OPTIONS] [FICHIER]

Donne la lecture du Velmarin des Lettres pour un prénom et un nom : le Dieu
Intérieur, le Guide Intérieur et la Voix Intérieure (trois des 72 anges), le
Velmarin (leur somme) et l'Essence du Velmarin. Chaque nom passe en forme
composée (NFC) puis en Windows-1252 ; les autres caractères sont ignorés.

Options :
  --json           écrit la lecture en un objet JSON sur une ligne (UTF-8) ;
                   clés : prenom, nom, dieu, guide, voix, velmarin, essence,
                   textes (dieu, guide, voix, essence)
  --explain        détaille le calcul : chaque caractère (compté, replié ou
                   ignoré, et pourquoi), les noms normalisés, voyelles et
                   consonnes, puis pour chacun des trois nombres √(x² + y²),
                   son arrondi, x + y − l'arrondi, la réduction, et la somme
                   de l'essence ; en JSON, une clé « detail » de plus
  --batch          lit une liste de noms dans FICHIER, ou sur l'entrée
                   standard sans FICHIER ou avec « - », et écrit un
                   enregistrement par ligne lue, dans l'ordre
  --format FORMAT  format du lot : json (JSON Lines, par défaut) ou tsv, pour
                   les programmes ; csv, pour les tableurs
  --encoding CODAGE  codage du lot : utf-8, utf-16, utf-16le, utf-16be,
                   windows-1252, iso-8859-15 ou macintosh (reconnu sinon)
  --separator SÉP  séparateur du lot : tab, semicolon (;) ou comma (,)
                   (reconnu sinon sur la première ligne)
  --header, --no-header  la première ligne est, ou n'est pas, une ligne de
                   titres (reconnue sinon à ses titres Prénom et Nom, ou
                   Nom de famille, First name..., parmi les premières lignes)
  --header-row N   la ligne de titres est la ligne N (comptée comme le
                   tableur la numérote) ; les lignes au-dessus sont recopiées
  -h, --help       affiche cette aide
  -v, --version    affiche la version
  --               la suite n'est faite que de noms (un nom qui commence par
                   « - » se place après « -- »)

Lots : une ligne par lecture, comme les tableurs les exportent. Les cellules
sont séparées par une tabulation, un point-virgule ou une virgule, et peuvent
être entre guillemets (un guillemet s'y double ; séparateurs et sauts de
ligne y sont permis). Fins de ligne LF, CRLF ou CR. Une ligne de titres
(Prénom et Nom, en majuscules ou non, avec ou sans accent) n'est pas lue
comme une personne et dit où sont le prénom et le nom ; sans elle, ce sont
les deux premières cellules. Les autres cellules sont gardées (en JSON, la
clé « autres » ; en CSV, leurs colonnes). Codages : UTF-8 (avec ou sans BOM),
UTF-16 (avec ou sans BOM), Windows-1252, reconnu et signalé une fois sur la
sortie d'erreur, et ISO-8859-15 avec --encoding. Une ligne vide ne donne
rien, mais garde son numéro ; « ligne » est le numéro de la ligne du fichier
où commence l'enregistrement. Une ligne d'une seule cellule, dont le codage
n'est pas celui du fichier, ou dont un guillemet ne se ferme pas (la lecture
reprend alors à la ligne suivante), donne {"ligne": N, "erreur": "..."} à sa
place (en TSV, une ligne où seules les colonnes ligne et erreur sont
remplies) et le même message, avec son numéro de ligne, sur la sortie
d'erreur ; de même une ligne trop longue pour la mémoire disponible
(« mémoire insuffisante pour cette ligne »). La lecture du lot continue, et
une dernière ligne sur la sortie d'erreur en fait le compte (« 2 lignes mal
formées sur 10 lues »).
En JSON Lines, chaque objet est celui de --json précédé de la clé « ligne ».
En TSV, une ligne d'en-tête puis les colonnes :
  ligne prenom nom dieu guide voix velmarin essence texte_dieu texte_guide
  texte_voix texte_essence erreur [detail, avec --explain]
où, dans chaque champ, une barre oblique inverse s'écrit \\, une tabulation
\t, un saut de ligne \n, un retour chariot \r, et tout autre caractère de
contrôle, de format ou de séparation de lignes \uXXXX (\UXXXXXXXX au-delà de
U+FFFF) ; en JSON, ces caractères s'écrivent \uXXXX. JSON et TSV gardent les
noms tels quels.
En CSV (RFC 4180, UTF-8 avec BOM, fins de ligne CRLF), chaque ligne donne ses
propres cellules, puis les colonnes de la lecture (ligne, dieu ... erreur),
séparées comme le lot (par un point-virgule s'il l'était par une
tabulation) ; une cellule qui commencerait une formule (=, +, -, @,
tabulation, retour chariot) prend une apostrophe devant, pour rester du
texte.
Le nom du FICHIER est pris tel quel, octet par octet. Ctrl-C (SIGINT), SIGTERM
ou SIGHUP arrête le lot après l'enregistrement en cours, avec le compte des
lignes lues (codes 130, 143 et 129).

Codes de sortie :
  0  tout s'est bien passé
  1  le lot contenait au moins une ligne mal formée ou trop longue pour la
     mémoire disponible
  2  erreur d'utilisation (option inconnue, nom manquant, argument qui n'est
     pas de l'UTF-8 valide, fichier de lot illisible, entrée ou
     sortie standard fermée), d'entrée-sortie, ou mémoire insuffisante
  129, 130, 143  lot interrompu par SIGHUP, par SIGINT (Ctrl-C) ou par SIGTERM

Sur un terminal qui sait l'afficher (variable TERM définie et autre que
« dumb »), le nom de l'ange s'écrit en gras, sauf si la variable
d'environnement NO_COLOR n'est pas vide. Dans le texte, un caractère de
contrôle d'un nom s'écrit sous la forme <U+001B>.

Exemples :
  velmarin-cli Jean Dupont
  velmarin-cli --json --explain "Anne-Marie" "D'Estaing"
  printf 'Jean\tDupont\n' | velmarin-cli --batch --format tsv
  velmarin-cli --batch noms.tsv > lectures.jsonl
  velmarin-cli --batch --format csv clients.csv > clients-lectures.csv

Voir aussi : man velmarin-cli
)";
}

int RunCli(int argc, char** argv) {
    if (const int closed = CheckStandardStreams(); closed != 0)
        return closed;
    try {
        return RunArguments(argc, argv);
    } catch (const std::bad_alloc&) {
        Complain("mémoire insuffisante");
        return kExitUsage;
    }
}

namespace {

int RunArguments(int argc, char** argv) {
    Platform::UseBinaryStreams();
    TArguments arguments;
    UUtil::TCommandLine line;
    const std::optional<std::string> error = ReadArguments(argc, argv, arguments, line);
    // The first of --help and --version acts, whatever else the command line holds.
    if (arguments.information != nullptr) {
        const std::string text = arguments.information->id == kHelp
                                     ? HelpText()
                                     : std::string(kProgram) + " " VELMARIN_VERSION "\n";
        if (!WriteAll(Platform::kStdout, text))
            return ReportWriteError(errno);
        return 0;
    }
    if (error)
        return UsageError(*error);

    for (const TArguments::TValue* value :
         {&arguments.format, &arguments.encoding, &arguments.separator, &arguments.headerRow})
        if (value->index > 0 && !UUtil::IsValidUtf8(value->text))
            return NotUtf8Error(value->index);
    TBatchFormat format = TBatchFormat::JsonLines;
    if (arguments.format.index > 0) {
        if (const std::optional<TBatchFormat> known = UUtil::FormatNamed(arguments.format.text))
            format = *known;
        else
            return UsageError(UUtil::UnknownFormatText(arguments.format.text));
    }
    UUtil::TDialectOptions dialect;
    if (arguments.encoding.index > 0) {
        if (const std::optional<UUtil::TEncoding> known =
                UUtil::EncodingNamed(arguments.encoding.text))
            dialect.encoding = *known;
        else
            return UsageError(UUtil::UnknownEncodingText(arguments.encoding.text));
    }
    if (arguments.separator.index > 0) {
        if (const std::optional<char> known = UUtil::SeparatorNamed(arguments.separator.text))
            dialect.separator = *known;
        else
            return UsageError(UUtil::UnknownSeparatorText(arguments.separator.text));
    }
    if (arguments.headerRow.index > 0) {
        if (const std::optional<std::int64_t> row = UUtil::HeaderRowNamed(arguments.headerRow.text))
            dialect.headerRow = *row;
        else
            return UsageError(UUtil::BadHeaderRowText(arguments.headerRow.text));
        if (arguments.noHeader)
            return UsageError("--header-row et --no-header s'excluent");
    }
    if (arguments.header && arguments.noHeader)
        return UsageError("--header et --no-header s'excluent");
    dialect.header = arguments.header     ? UUtil::THeader::Yes
                     : arguments.noHeader ? UUtil::THeader::No
                                          : UUtil::THeader::Detect;
    if (arguments.json && format != TBatchFormat::JsonLines)
        return UsageError("--json et --format " + std::string(arguments.format.text) +
                          " s'excluent");
    if (!arguments.batch && format != TBatchFormat::JsonLines)
        return UsageError("--format " + std::string(arguments.format.text) +
                          " ne s'emploie qu'avec --batch");
    if (!arguments.batch &&
        (arguments.encoding.index > 0 || arguments.separator.index > 0 || arguments.header ||
         arguments.noHeader || arguments.headerRow.index > 0))
        return UsageError("--encoding, --separator, --header, --header-row et --no-header ne "
                          "s'emploient qu'avec --batch");

    const std::vector<int>& positional = arguments.positional;
    if (arguments.batch) {
        if (positional.size() > 1)
            return UsageError("--batch lit un seul fichier, " + std::to_string(positional.size()) +
                              " donnés");
        TBatchOptions options;
        options.format = format;
        options.explain = arguments.explain;
        options.dialect = dialect;
        // Lines typed at a terminal: a quote left open closes at the line end.
        const bool fromStdin = positional.empty() || std::string_view(argv[positional[0]]) == "-";
        options.dialect.interactive = fromStdin && Platform::IsTerminal(Platform::kStdin);
        return RunBatchCommand(positional.empty() ? nullptr : argv[positional[0]], options);
    }
    if (positional.empty())
        return UsageError("il manque le prénom et le nom");
    if (positional.size() == 1)
        return UsageError("il manque le nom (un nom vide s'écrit \"\")");
    if (positional.size() > 2)
        return UsageError("trop d'arguments : un prénom et un nom seulement (un nom fait de "
                          "plusieurs mots se met entre guillemets)");
    for (const int index : positional)
        if (!UUtil::IsValidUtf8(argv[index]))
            return NotUtf8Error(index);
    // --format json asks for JSON as --json does.
    return RunSingle(argv[positional[0]], argv[positional[1]],
                     arguments.json || arguments.format.index > 0, arguments.explain);
}

} // namespace

} // namespace VelmarinCli
