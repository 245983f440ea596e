// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built velmarin-cli as a user would and checks its exact output, messages and exit
// codes.
#include "tests/cli/TsvText.h"

#include <QChar>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using VelmarinTest::UnescapeTsv;

namespace {

struct TRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// How long a run may take before the test gives up on it: far more than the slowest (LibreOffice
// converting a file) takes on a machine busy with other work.
constexpr int kRunWait = 300000;

TRun RunCli(const QStringList& arguments, const QByteArray& input = {},
            const QString& program = QStringLiteral(VELMARIN_CLI_PATH)) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(kRunWait))
        << arguments.join(' ').toStdString() << " did not end within 5 minutes";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

} // namespace

TEST(VelmarinCli, WritesTheJsonObjectOfJeanDupont) {
    const TRun run = RunCli({"--json", "Jean", "Dupont"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              R"({"prenom":"Jean","nom":"Dupont","dieu":25,"guide":6,"voix":19,"velmarin":50,)"
              R"("essence":70,"textes":{"dieu":"NITH-HAIAH\n\nDieu qui donne la sagesse.",)"
              R"("guide":"LELAEL\n\nDieu louable.","voix":"LEUVIAH\n\nDieu qui exauce les )"
              R"(pécheurs.","essence":"Alchimie"}})"
              "\n");
}

TEST(VelmarinCli, WritesTextWithoutEscapesWhenNotATerminal) {
    const TRun run = RunCli({"--", "", "Dupont"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.out.rfind("Dieu Intérieur\n  Désolé, aucun Dieu ne correspond.\n", 0), 0u);
    EXPECT_NE(run.out.find("\nEssence du Velmarin\n  Justice\n"), std::string::npos);
}

TEST(VelmarinCli, GoesOnPastAMalformedBatchLineAndExitsWithOne) {
    const TRun run = RunCli({"--batch"}, "Jean\tDupont\r\nJeanDupont\n\tDupont\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "velmarin-cli : entrée standard, ligne 2 : aucune tabulation : attendu « "
                       "prénom<TAB>nom »\n"
                       "velmarin-cli : entrée standard : 1 ligne mal formée sur 3 lues\n");
    const std::size_t first = run.out.find('\n');
    const std::size_t second = run.out.find('\n', first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(run.out.rfind(R"({"ligne":1,"prenom":"Jean","nom":"Dupont","dieu":25,)", 0), 0u);
    EXPECT_EQ(run.out.substr(first + 1, second - first),
              "{\"ligne\":2,\"erreur\":\"aucune tabulation : attendu « prénom<TAB>nom »\"}\n");
    EXPECT_EQ(run.out.substr(second + 1, 37), R"({"ligne":3,"prenom":"","nom":"Dupont")");
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3);
}

TEST(VelmarinCli, ReadsABatchFileAsTsv) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("noms é.tsv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a\ta\r\nBcd\tFgh\r\n");
    file.close();
    const TRun run = RunCli({"--batch", "--format", "tsv", path});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3);
    EXPECT_NE(run.out.find("\n1\ta\ta\t1\t1\t0\t2\t0\tVEHUIAH\\n\\n"), std::string::npos);
    EXPECT_NE(run.out.find("\n2\tBcd\tFgh\t7\t0\t7\t14\t16\t"), std::string::npos);
}

TEST(VelmarinCli, RefusesBadUsageWithAFrenchMessageAndExitCodeTwo) {
    struct TCase {
        QStringList arguments;
        std::string message;
    };
    const TCase cases[] = {
        {{"--inconnue", "Jean", "Dupont"}, "option inconnue « --inconnue »"},
        {{"-jx"}, "option inconnue « -jx »"},
        {{"--=x", "Jean", "Dupont"}, "option inconnue « --=x »"},
        {{"-v=1"}, "l'option « -v » ne prend pas de valeur"},
        {{"--vers=1"}, "l'option « --version » ne prend pas de valeur"},
        {{"--batch", ""}, "impossible de lire le fichier « » : le nom du fichier est vide\n"},
        {{"--" + QString(300, 'x')}, "option inconnue « --" + std::string(98, 'x') + "… » (un nom"},
        {{"--é", "Jean", "Dupont"}, "option inconnue « --é »"},
        {{"--json=oui", "--bogus=1"}, "option inconnue « --bogus »"},
        {{"--json=oui", "Jean", "Dupont"}, "l'option « --json » ne prend pas de valeur"},
        {{"Jean", "Dupont", "--format"}, "il manque la valeur de l'option « --format »"},
        {{"--format=", "Jean", "Dupont"}, "format inconnu «  » : json, tsv ou csv"},
        {{"--batch", "--encoding", "ebcdic"}, "codage inconnu « ebcdic »"},
        {{"--batch", "--separator", "|"}, "séparateur inconnu « | »"},
        {{"--batch", "--header", "--no-header"}, "--header et --no-header s'excluent"},
        {{"--encoding", "utf-8", "Jean", "Dupont"}, "--encoding, --separator"},
        {{"Jean"}, "il manque le nom"},
        {{}, "il manque le prénom et le nom"},
        {{"Jean", "Pierre", "Dupont"}, "trop d'arguments"},
        {{"--format", "xml", "Jean", "Dupont"}, "format inconnu « xml »"},
        {{"--format", "tsv", "Jean", "Dupont"}, "--format tsv ne s'emploie qu'avec --batch"},
        {{"--batch", "/nonexistent/noms.tsv"},
         "impossible de lire le fichier « /nonexistent/noms.tsv » : fichier ou dossier "
         "introuvable"},
        {{"--batch", "/"}, "impossible de lire le fichier « / » : c'est un dossier"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const TRun run = RunCli(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("velmarin-cli : " + c.message, 0), 0u) << run.err;
    }
}

TEST(VelmarinCli, RefusesAnArgumentThatIsNotUtf8) {
    // QProcess passes arguments as text; the shell passes the raw byte.
    const TRun run = RunCli({"-c", R"sh("$0" Jean "$(printf 'Dupon\377')")sh", VELMARIN_CLI_PATH},
                            {}, QStringLiteral("/bin/sh"));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("velmarin-cli : l'argument n° 2 n'est pas du texte UTF-8 valide\n", 0),
              0u)
        << run.err;
}

TEST(VelmarinCli, AnswersHelpAndVersion) {
    const TRun help = RunCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Utilisation : velmarin-cli", 0), 0u);
    EXPECT_NE(help.out.find("Codes de sortie"), std::string::npos);
    const TRun version = RunCli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("velmarin-cli ", 0), 0u);
}

namespace {

// Runs a shell line in which "$0" is the companion, for what QProcess cannot do: raw bytes in
// arguments, closed descriptors, resource limits.
TRun RunShell(const QString& line, const QByteArray& input = {}) {
    return RunCli({"-c", line, VELMARIN_CLI_PATH}, input, QStringLiteral("/bin/sh"));
}

} // namespace

TEST(VelmarinCli, SaysInFrenchWhichStandardStreamIsClosed) {
    struct TCase {
        const char* redirection;
        std::string out;
        std::string err;
    };
    const TCase cases[] = {
        {"<&-", "", "velmarin-cli : l'entrée standard est fermée\n"},
        {">&-", "", "velmarin-cli : la sortie standard est fermée\n"},
        // With standard error closed, the one place left to say so.
        {"2>&-", "velmarin-cli : la sortie d'erreur est fermée\n", ""},
    };
    for (const TCase& c : cases) {
        for (const char* arguments : {"Jean Dupont", "--batch"}) {
            SCOPED_TRACE(std::string(arguments) + " " + c.redirection);
            const TRun run = RunShell(QStringLiteral("\"$0\" %1 %2").arg(arguments, c.redirection));
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(run.out, c.out);
            EXPECT_EQ(run.err, c.err);
        }
    }
}

TEST(VelmarinCli, OpensABatchFileWhoseNameIsNotUtf8) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString directory = dir.path();
    const TRun run = RunShell(QStringLiteral("f=\"%1/$(printf 'noms\\377.tsv')\"; "
                                             "printf 'Jean\\tDupont\\n' > \"$f\"; "
                                             "\"$0\" --batch --format tsv \"$f\"")
                                  .arg(directory));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\n1\tJean\tDupont\t25\t6\t19\t50\t70\t"), std::string::npos);

    // A missing one is named with the byte shown, and a name to read must still be UTF-8.
    const TRun missing =
        RunShell(QStringLiteral("\"$0\" --batch \"$(printf '/nulle/part\\377')\""));
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "velmarin-cli : impossible de lire le fichier « /nulle/part\\xFF » : "
                           "fichier ou dossier introuvable\n");
    const TRun name = RunShell(QStringLiteral("\"$0\" --json \"$(printf 'J\\377')\" x"));
    EXPECT_EQ(name.exitCode, 2);
    EXPECT_EQ(name.err.rfind("velmarin-cli : l'argument n° 2 n'est pas du texte UTF-8 valide\n", 0),
              0u);
}

TEST(VelmarinCli, EchoesArgumentsExactlyAsGivenAndDropsAByteOrderMarkOnlyAtABatchsStart) {
    // Built from QChar: a const char* would go through QString::fromUtf8, which drops the U+FEFF.
    const QChar mark(0xFEFF);
    const TRun single = RunCli({"--json", mark + QStringLiteral("Jean"),
                                QStringLiteral("Du") + mark + QStringLiteral("pont")});
    EXPECT_EQ(single.exitCode, 0);
    EXPECT_EQ(single.out.rfind(R"({"prenom":"\ufeffJean","nom":"Du\ufeffpont",)", 0), 0u);

    const TRun batch = RunCli({"--batch"}, "\xEF\xBB\xBFJean\tDupont\n\n\xEF\xBB\xBF\tx\n");
    EXPECT_EQ(batch.exitCode, 0);
    EXPECT_EQ(batch.err, "");
    const std::size_t second = batch.out.find('\n') + 1;
    EXPECT_EQ(batch.out.rfind(R"({"ligne":1,"prenom":"Jean","nom":"Dupont",)", 0), 0u);
    EXPECT_EQ(batch.out.substr(second, 38), R"({"ligne":3,"prenom":"\ufeff","nom":"x")");
}

TEST(VelmarinCli, AnswersALineTooLargeForTheMemoryWithAnErrorRecordAndGoesOn) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here allows";
#else
    // 100 MB of address space; the middle line needs more than that to be read whole.
    const TRun run = RunShell(QStringLiteral(
        "ulimit -v 100000 && { printf 'a\\tb\\n'; head -c 120000000 /dev/zero | tr '\\0' x; "
        "printf '\\tx\\nBcd\\tFgh\\n'; } | \"$0\" --batch --explain"));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err, "velmarin-cli : entrée standard, ligne 2 : mémoire insuffisante pour cette "
                       "ligne\n"
                       "velmarin-cli : entrée standard : 1 ligne non calculée faute de mémoire sur "
                       "3 lues\n");
    ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3);
    const std::size_t second = run.out.find('\n') + 1;
    EXPECT_EQ(run.out.rfind(R"({"ligne":1,"prenom":"a",)", 0), 0u);
    EXPECT_EQ(run.out.substr(second, run.out.find('\n', second) - second),
              R"({"ligne":2,"erreur":"mémoire insuffisante pour cette ligne"})");
    EXPECT_NE(run.out.find("\n{\"ligne\":3,\"prenom\":\"Bcd\","), std::string::npos);
#endif
}

TEST(VelmarinCli, NamesAnUnknownSingleDashOptionAsTyped) {
    const TRun run = RunCli({"-json", "Jean", "Dupont"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.rfind("velmarin-cli : option inconnue « -json »", 0), 0u) << run.err;
}

TEST(VelmarinCli, ReadsOptionsAnywhereAndNamesAfterTheDoubleDash) {
    struct TCase {
        QStringList arguments;
        std::string outStart;
    };
    const TCase cases[] = {
        {{"Jean", "--json", "Dupont"}, R"({"prenom":"Jean","nom":"Dupont",)"},
        {{"--format=json", "Jean", "Dupont"}, R"({"prenom":"Jean","nom":"Dupont",)"},
        {{"--format", "tsv", "--format", "json", "Jean", "Dupont"}, R"({"prenom":"Jean",)"},
        {{"--json", "--", "-x", "--json"}, R"({"prenom":"-x","nom":"--json",)"},
        {{"--json", "-", ""}, R"({"prenom":"-","nom":"",)"},
        {{"-vh"}, "velmarin-cli "},
        {{"-hv"}, "Utilisation : velmarin-cli"},
        {{"--v"}, "velmarin-cli "},
        {{"--exp", "--js", "Jean", "Dupont"}, R"({"prenom":"Jean","nom":"Dupont",)"},
        // The first of --help and --version acts, whatever else is wrong.
        {{"--gros", "-hx", "Jean", "--format"}, "Utilisation : velmarin-cli"},
        {{"--batch", "", "--vers", "--help"}, "velmarin-cli "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const TRun run = RunCli(c.arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out.rfind(c.outStart, 0), 0u) << run.out;
    }
    // An argument that starts with a dash is an option whatever its bytes, and is named with
    // them shown.
    const TRun bytes = RunCli({"-c", R"sh("$0" "$(printf -- '-\377')" x)sh", VELMARIN_CLI_PATH}, {},
                              QStringLiteral("/bin/sh"));
    EXPECT_EQ(bytes.exitCode, 2);
    EXPECT_EQ(bytes.err.rfind("velmarin-cli : option inconnue « -\\xFF »", 0), 0u) << bytes.err;
}

namespace {

QString FromUtf8Exactly(const std::string& text) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

// Whether the UTF-8 output holds a raw control, format, or line or paragraph separator, apart
// from the line breaks (and the column tabs of TSV) that are the format's own.
bool HasRawHiddenCharacter(const std::string& out, bool tabsAllowed) {
    for (const char32_t cp : FromUtf8Exactly(out).toUcs4()) {
        if (cp == '\n' || (cp == '\t' && tabsAllowed))
            continue;
        const QChar::Category category = QChar::category(cp);
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

} // namespace

TEST(VelmarinCli, NeverWritesAControlOrFormatCharacterOfANameRawInAnyFormat) {
    const std::string cases[] = {
        "A\x1b]0;pwned\x07\x1b[2J\x1b[31mB", // terminal title, clear screen, colour
        "a\u009b2Jb",                        // the one-character CSI
        "Jean\u202eedcba",                   // right-to-left override
        "\uFEFFJean\u200b\u2028\u2029",      // byte order mark, zero-width space, separators
        "Ma\u00adrie\x7f\x01",               // soft hyphen, DEL, a C0 control
        "tag\U000E0041",                     // a tag character, above U+FFFF
    };
    for (const std::string& name : cases) {
        SCOPED_TRACE(testing::PrintToString(name));
        // The name second: a UTF-8 byte order mark at the very start of a batch is dropped.
        const std::string input = "Du\x1b[0mpont\t" + name + "\n";
        const TRun json = RunCli({"--batch"}, QByteArray::fromStdString(input));
        EXPECT_EQ(json.exitCode, 0) << json.err;
        EXPECT_FALSE(HasRawHiddenCharacter(json.out, false)) << json.out;
        // A JSON reader gets the name back exactly.
        const QJsonObject object =
            QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
        EXPECT_EQ(object.value("prenom").toString(), QStringLiteral("Du\x1b[0mpont"));
        EXPECT_EQ(object.value("nom").toString(), FromUtf8Exactly(name));

        const TRun tsv =
            RunCli({"--batch", "--format", "tsv", "--explain"}, QByteArray::fromStdString(input));
        EXPECT_EQ(tsv.exitCode, 0) << tsv.err;
        EXPECT_FALSE(HasRawHiddenCharacter(tsv.out, true)) << tsv.out;
        const std::size_t row = tsv.out.find('\n') + 1;
        const std::size_t prenom = tsv.out.find('\t', row) + 1;
        const std::size_t nom = tsv.out.find('\t', prenom) + 1;
        EXPECT_EQ(UnescapeTsv(std::string_view(tsv.out).substr(prenom, nom - 1 - prenom)),
                  "Du\x1b[0mpont");
        EXPECT_EQ(UnescapeTsv(std::string_view(tsv.out).substr(nom, tsv.out.find('\t', nom) - nom)),
                  name);

        for (const QStringList& arguments :
             {QStringList{"--", FromUtf8Exactly(name), "x"},
              QStringList{"--json", "--explain", "--", FromUtf8Exactly(name), "x"}}) {
            const TRun single = RunCli(arguments);
            EXPECT_EQ(single.exitCode, 0) << single.err;
            EXPECT_FALSE(HasRawHiddenCharacter(single.out, false)) << single.out;
        }
    }
}

TEST(VelmarinCli, ReadsAUtf16BatchWithOrWithoutItsMark) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = QStringLiteral("Hélène\tDupont\r\nJean\tDupont\r\n");
    const auto withoutMark = [&text](bool littleEndian) {
        QByteArray bytes;
        for (const QChar c : text) {
            const auto low = static_cast<char>(c.unicode() & 0xFF);
            const auto high = static_cast<char>(c.unicode() >> 8);
            bytes.append(littleEndian ? low : high);
            bytes.append(littleEndian ? high : low);
        }
        return bytes;
    };
    const std::pair<const char*, QByteArray> cases[] = {
        {"little-endian with its mark", "\xff\xfe" + withoutMark(true)},
        {"big-endian with its mark", "\xfe\xff" + withoutMark(false)},
        {"little-endian without a mark", withoutMark(true)},
        {"big-endian without a mark", withoutMark(false)},
    };
    for (const auto& [label, bytes] : cases) {
        SCOPED_TRACE(label);
        const QString path = dir.filePath(QStringLiteral("noms.tsv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        const TRun run = RunCli({"--batch", "--format", "tsv", path});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("\n1\tHélène\tDupont\t"), std::string::npos);
        EXPECT_NE(run.out.find("\n2\tJean\tDupont\t25\t"), std::string::npos);
    }
}

TEST(VelmarinCli, ReadsAWindows1252BatchAndSaysSoOnceOnStandardError) {
    const TRun run = RunCli({"--batch"}, "H\xe9l\xe8ne\tDupont\r\nJean\tDupont\r\nL\xe9"
                                         "a\tFran\xe7ois\r\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "velmarin-cli : entrée standard : pas du texte UTF-8 : lu en Windows-1252 "
                       "(--encoding iso-8859-15 ou --encoding macintosh pour un fichier dans l'un "
                       "de ces codages)\n");
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3);
    EXPECT_NE(run.out.find(R"({"ligne":3,"prenom":"Léa","nom":"François",)"), std::string::npos);
    // Given, the encoding is not said.
    const TRun given = RunCli({"--batch", "--encoding=windows-1252"}, "L\xe9"
                                                                      "a\tx\n");
    EXPECT_EQ(given.err, "");
}

// The spreadsheet's own reading of the companion's CSV: Python's csv module and LibreOffice's
// headless converter give every row whole and the names back as text, formulas included, and
// the numbers of a carried column back as numbers.
TEST(VelmarinCli, WritesCsvThatSpreadsheetsReadBackWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString input = dir.filePath(QStringLiteral("clients.csv"));
    QFile file(input);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Prénom;Nom;Ville;Solde\r\n=1+2;\"Le \"\"Grand\"\" Jo\";Paris;-12.5\r\n"
               "\"Anne\r\nMarie\";-Dupont;@Lyon;+3\r\nZoé;Martin;;-\r\n"
               // A formula behind a tab, and an address from a CR-only export.
               "\"\t=1+2\";Petit;\"1 rue Haute\r75000 Paris\";\r\n");
    file.close();
    const QString output = dir.filePath(QStringLiteral("lectures.csv"));
    const TRun batch =
        RunShell(QStringLiteral("\"$0\" --batch --format csv \"%1\" > \"%2\"").arg(input, output));
    ASSERT_EQ(batch.exitCode, 0) << batch.err;

    // Python's csv module, with the defaults and the semicolon.
    const TRun python = RunShell(
        QStringLiteral("python3 -c 'import csv,sys\n"
                       "rows = list(csv.reader(open(sys.argv[1], encoding=\"utf-8-sig\", "
                       "newline=\"\"), delimiter=\";\"))\n"
                       "for r in rows: print(len(r), r[0].replace(\"\\r\\n\", \"|\"), r[1], "
                       "r[4], r[5], sep=\"#\")' \"%1\"")
            .arg(output));
    ASSERT_EQ(python.exitCode, 0) << python.err;
    // "Ligne" is the row the spreadsheet shows, a cell's line break aside.
    EXPECT_EQ(python.out, "12#Prénom#Nom#Ligne#Velmarin\n"
                          "12#'=1+2#Le \"Grand\" Jo#2#6\n"
                          "12#Anne|Marie#'-Dupont#3#98\n"
                          "12#Zoé#Martin#4#62\n"
                          "12#'\t=1+2#Petit#5#6\n");

    // LibreOffice opens it as a French user would (semicolon, UTF-8) and saves it again: the
    // names come back as text, not as formulas or numbers.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (libreoffice-calc-nogui) is not installed";
    const TRun office = RunShell(
        QStringLiteral("cd \"%1\" && HOME=\"%1\" \"%2\" --headless --infilter="
                       "\"CSV:59,34,76,1,,0,false,true\" --convert-to "
                       "\"csv:Text - txt - csv (StarCalc):9,34,76,1,,0,true,true,false,false\" "
                       "--outdir out lectures.csv >/dev/null 2>&1 && cat out/lectures.csv")
            .arg(dir.path(), soffice));
    ASSERT_EQ(office.exitCode, 0) << office.err;
    // Saved as tab-separated text, every text cell quoted: a formula would come back as its
    // result, 3, unquoted; the balances come back as the numbers they were, unquoted.
    EXPECT_NE(office.out.find("\n\"'=1+2\"\t\"Le \"\"Grand\"\" Jo\"\t\"Paris\"\t-12.5\t2\t6\t"),
              std::string::npos)
        << office.out;
    EXPECT_NE(office.out.find("\n\"Anne\nMarie\"\t\"'-Dupont\"\t\"'@Lyon\"\t3\t3\t98\t"),
              std::string::npos);
    EXPECT_NE(office.out.find("\n\"Zoé\"\t\"Martin\"\t\t\"-\"\t4\t62\t"), std::string::npos);
}

namespace {

// The companion started with its standard input from inputFd, its standard output into a pipe
// that the test reads (non-blocking on the companion's side if asked), and its standard error
// into a file.
struct TChild {
    pid_t pid = -1;
    int out = -1;
};

TChild Spawn(const std::vector<std::string>& arguments, int inputFd, const std::string& errPath,
             bool nonBlockingOutput = false) {
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    if (nonBlockingOutput) {
        EXPECT_EQ(::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<char*> argv;
    std::string program = VELMARIN_CLI_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The signals' default actions, as a terminal's foreground job has them, whatever started the
    // tests: a script's background job ignores SIGINT, and the companion keeps it ignored.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    TChild child;
    EXPECT_EQ(posix_spawn(&child.pid, program.c_str(), &actions, &attributes, argv.data(), environ),
              0);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    child.out = ends[0];
    return child;
}

// Appends what one read of the pipe gives; false at the end of the output.
bool ReadSome(int fd, std::string& out) {
    char buffer[65536];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count <= 0)
        return false;
    out.append(buffer, static_cast<std::size_t>(count));
    return true;
}

int Finish(TChild& child, std::string& out) {
    while (ReadSome(child.out, out)) {
    }
    ::close(child.out);
    int status = 0;
    EXPECT_EQ(::waitpid(child.pid, &status, 0), child.pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The bytes a process has taken in through read() and its kin so far (rchar in /proc/PID/io).
std::int64_t BytesRead(pid_t pid) {
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = io.readAll();
    const qsizetype from = text.indexOf("rchar: ");
    return from < 0 ? 0 : text.mid(from + 7, text.indexOf('\n', from) - from - 7).toLongLong();
}

std::string ReadFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().toStdString();
}

// Checks that out is whole records of lines 1, 2, ... n, and gives n.
std::int64_t CountWholeRecords(const std::string& out, bool tsv) {
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(out.back(), '\n') << "the output ends inside a record";
    std::int64_t records = 0;
    std::size_t from = tsv ? out.find('\n') + 1 : 0;
    for (std::size_t end; (end = out.find('\n', from)) != std::string::npos; from = end + 1) {
        const std::string_view line = std::string_view(out).substr(from, end - from);
        ++records;
        if (tsv) {
            EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 12);
            EXPECT_EQ(line.substr(0, line.find('\t')), std::to_string(records));
        } else {
            const QJsonObject object =
                QJsonDocument::fromJson(
                    QByteArray(line.data(), static_cast<qsizetype>(line.size())))
                    .object();
            EXPECT_EQ(object.value("ligne").toInteger(), records);
            EXPECT_EQ(object.value("textes").toObject().size(), 4);
        }
        if (testing::Test::HasFailure())
            break;
    }
    return records;
}

} // namespace

TEST(VelmarinCli, EndsABatchAtAWholeRecordOnSigintOrSigterm) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string input = dir.filePath(QStringLiteral("noms.tsv")).toStdString();
    const std::string errPath = dir.filePath(QStringLiteral("err")).toStdString();
    {
        QFile file(QString::fromStdString(input));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray lines = QByteArray("Jean\tDupont\nÉlodie\tLefèvre\n").repeated(100000);
        file.write(lines);
    }
    struct TCase {
        int signal;
        const char* name;
        int exitCode;
    };
    for (const TCase c : {TCase{SIGINT, "SIGINT", 130}, TCase{SIGTERM, "SIGTERM", 143},
                          TCase{SIGHUP, "SIGHUP", 129}}) {
        for (const bool tsv : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (tsv ? ", tsv" : ", json"));
            // In the middle of the output: the test reads nothing more until the signal is sent,
            // so the companion is blocked in a write, or computing the next block.
            const int inputFd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(inputFd, 0);
            TChild child = Spawn(tsv ? std::vector<std::string>{"--batch", "--format", "tsv"}
                                     : std::vector<std::string>{"--batch"},
                                 inputFd, errPath);
            ::close(inputFd);
            std::string out;
            ASSERT_TRUE(ReadSome(child.out, out));
            ::kill(child.pid, c.signal);
            EXPECT_EQ(Finish(child, out), c.exitCode);
            const std::int64_t records = CountWholeRecords(out, tsv);
            EXPECT_LT(records, 200000);
            EXPECT_EQ(ReadFile(errPath), "velmarin-cli : entrée standard : interrompu par " +
                                             std::string(c.name) + " : " + std::to_string(records) +
                                             (records <= 1 ? " ligne lue\n" : " lignes lues\n"));
        }
    }

    // Waiting for input at a pipe, with half a line typed: the line is dropped.
    int inputEnds[2];
    ASSERT_EQ(::pipe2(inputEnds, O_CLOEXEC), 0);
    TChild child = Spawn({"--batch"}, inputEnds[0], errPath);
    ::close(inputEnds[0]);
    const std::string typed = "Jean\tDupont\nMarie\tCu";
    ASSERT_EQ(::write(inputEnds[1], typed.data(), typed.size()),
              static_cast<ssize_t>(typed.size()));
    std::string out;
    ASSERT_TRUE(ReadSome(child.out, out));
    ::kill(child.pid, SIGINT);
    EXPECT_EQ(Finish(child, out), 130);
    ::close(inputEnds[1]);
    EXPECT_EQ(CountWholeRecords(out, false), 1);
    EXPECT_EQ(ReadFile(errPath),
              "velmarin-cli : entrée standard : interrompu par SIGINT : 1 ligne lue\n");

    // Reading a line that never ends, past the longest line: the signal still ends the read.
    const int zeroFd = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(zeroFd, 0);
    TChild endless = Spawn({"--batch"}, zeroFd, errPath);
    ::close(zeroFd);
    // A mebibyte read is more than starting takes (its libraries): the batch is under way, its
    // handlers set. The bound is for a loaded machine, never reached when all goes well.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (BytesRead(endless.pid) < (1 << 20) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(BytesRead(endless.pid), 1 << 20)
        << "velmarin-cli read no mebibyte of /dev/zero within 2 minutes";
    ::kill(endless.pid, SIGINT);
    std::string nothing;
    EXPECT_EQ(Finish(endless, nothing), 130);
    EXPECT_EQ(nothing, "");
    EXPECT_EQ(ReadFile(errPath),
              "velmarin-cli : entrée standard : interrompu par SIGINT : 0 ligne lue\n");
}

// A shell starts a background job with SIGINT ignored, so that Ctrl-C stops only the foreground:
// the batch keeps it ignored.
TEST(VelmarinCli, KeepsIgnoredTheSignalsIgnoredWhenItStarted) {
    QProcess process;
    process.start(QStringLiteral("/bin/sh"),
                  {"-c", R"sh(trap '' INT; exec "$0" --batch)sh", VELMARIN_CLI_PATH});
    ASSERT_TRUE(process.waitForStarted());
    process.write("Jean\tDupont\n"); // its record shows that the batch is under way
    ASSERT_TRUE(process.waitForReadyRead(kRunWait)) << "no record within 5 minutes";
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    EXPECT_FALSE(process.waitForFinished(500));
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(kRunWait)) << "SIGTERM did not end the batch";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 143);
    EXPECT_EQ(process.readAllStandardError().toStdString(),
              "velmarin-cli : entrée standard : interrompu par SIGTERM : 1 ligne lue\n");
}

// A full disk: the message says how many records arrived whole, and a file ends on the last of
// them. A limit on the size of files (its signal ignored) stands for the full disk.
TEST(VelmarinCli, SaysHowManyRecordsArrivedWholeWhenTheOutputIsFull) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString input = dir.filePath(QStringLiteral("noms.tsv"));
    {
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("Élodie\tLefèvre\n").repeated(5000));
    }
    for (const bool tsv : {false, true}) {
        SCOPED_TRACE(tsv ? "tsv" : "json");
        const QString output = dir.filePath(QStringLiteral("sortie"));
        const TRun run = RunShell(
            QStringLiteral(R"sh(trap '' XFSZ; ulimit -f 64; "$0" --batch %1 '%2' > '%3')sh")
                .arg(tsv ? "--format tsv" : "", input, output));
        EXPECT_EQ(run.exitCode, 2);
        const std::int64_t records = CountWholeRecords(ReadFile(output.toStdString()), tsv);
        EXPECT_GT(records, 10);
        EXPECT_EQ(run.err, "velmarin-cli : impossible d'écrire la sortie : fichier trop grand ; " +
                               std::to_string(records) +
                               " enregistrements écrits en entier, le fichier s'arrête après le "
                               "dernier\n");
    }
    // Records larger than the output's blocks: the explanation, and a name of 300,000 letters.
    {
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("Élodie\tLefèvre\n").repeated(400));
        file.write(QByteArray(300000, 'x') + "\tY\n" + QByteArray("Zoé\tMartin\n").repeated(50));
    }
    for (const char* format : {"json", "tsv", "csv"}) {
        SCOPED_TRACE(format);
        for (const char* explain : {"--explain", ""}) {
            const QString output = dir.filePath(QStringLiteral("sortie"));
            const TRun run = RunShell(
                QStringLiteral(
                    R"sh(trap '' XFSZ; ulimit -f 256; "$0" --batch --format %1 %2 '%3' > '%4')sh")
                    .arg(format, explain, input, output));
            EXPECT_EQ(run.exitCode, 2);
            // What the file holds: its whole records, and nothing after the last of them.
            const std::string out = ReadFile(output.toStdString());
            const bool csv = std::string_view(format) == "csv";
            const std::string_view end = csv ? "\r\n" : "\n";
            ASSERT_TRUE(out.ends_with(end));
            std::int64_t records = -(std::string_view(format) != "json"); // the header
            for (std::size_t at = 0; (at = out.find(end, at)) != std::string::npos;
                 at += end.size())
                ++records;
            EXPECT_GT(records, 0);
            EXPECT_EQ(run.err,
                      "velmarin-cli : impossible d'écrire la sortie : fichier trop grand ; " +
                          std::to_string(records) +
                          " enregistrements écrits en entier, le fichier s'arrête après le "
                          "dernier\n");
        }
    }
    const TRun full = RunShell(QStringLiteral(R"sh("$0" --batch '%1' > /dev/full)sh").arg(input));
    EXPECT_EQ(full.exitCode, 2);
    EXPECT_EQ(full.err, "velmarin-cli : impossible d'écrire la sortie : plus de place sur le "
                        "périphérique ; 0 enregistrement écrit en entier\n");
}

// At a terminal (a pseudo-terminal that script(1) opens): the explanation breaks its lines at
// spaces within the terminal's width, and a quote typed open closes at the line end.
TEST(VelmarinCli, WrapsAndClosesQuotesAtATerminal) {
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        GTEST_SKIP() << "script(1) (bsdutils) is not installed";
    const TRun wrapped = RunShell(
        QStringLiteral(R"sh(script -qec "stty cols 40; '$0' --explain Jean Dupont" /dev/null)sh"));
    ASSERT_EQ(wrapped.exitCode, 0) << wrapped.err;
    const QStringList lines = QString::fromStdString(wrapped.out).remove('\r').split('\n');
    for (const QString& line : lines)
        EXPECT_LE(line.size(), 40) << line.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("  forme normalisée : dupont, valeur 4 +")));
    EXPECT_TRUE(lines.contains(QStringLiteral("    21 + 16 + 15 + 14 + 20 = 90")));
    // Not at a terminal, the same report is as it always was.
    const TRun piped = RunCli({"--explain", "Jean", "Dupont"});
    EXPECT_NE(
        piped.out.find("\n  forme normalisée : dupont, valeur 4 + 21 + 16 + 15 + 14 + 20 = 90\n"),
        std::string::npos);

    const TRun typed =
        RunShell(QStringLiteral(R"sh(script -qec "'$0' --batch --format tsv" /dev/null)sh"),
                 "Jean;\"Dupont\nZoé;Martin\n\x04");
    EXPECT_NE(typed.out.find("\n1\t\t\t\t\t\t\t\t\t\t\t\tguillemet jamais fermé"),
              std::string::npos)
        << typed.out;
    EXPECT_NE(typed.out.find("\n2\tZoé\tMartin\t33\t"), std::string::npos) << typed.out;
}

// --encoding names the encoding used, in either byte order for utf-16.
TEST(VelmarinCli, ReadsUtf16InTheOrderGivenOrFound) {
    const QByteArray greek = QStringLiteral("Γιάννης\tΠαπαδόπουλος\n").toUtf8();
    struct TCase {
        const char* encoding;
        QByteArray input;
    };
    const auto encode = [&greek](QStringConverter::Encoding encoding, bool mark) {
        QStringEncoder encoder(encoding, mark ? QStringConverter::Flag::WriteBom
                                              : QStringConverter::Flag::Default);
        return QByteArray(encoder(QString::fromUtf8(greek)));
    };
    const TCase cases[] = {
        {"utf-16", encode(QStringConverter::Utf16BE, false)},
        {"utf-16", encode(QStringConverter::Utf16LE, false)},
        {"utf-16be", encode(QStringConverter::Utf16BE, true)},
        {"utf-16le", encode(QStringConverter::Utf16LE, false)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.encoding);
        const TRun run = RunCli({"--batch", "--format", "tsv", "--encoding", c.encoding}, c.input);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("\n1\tΓιάννης\tΠαπαδόπουλος\t"), std::string::npos) << run.out;
    }
    const TRun wrong =
        RunCli({"--batch", "--encoding", "utf-16le"}, encode(QStringConverter::Utf16BE, true));
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err, "velmarin-cli : entrée standard : la marque d'ordre des octets au début "
                         "du fichier dit UTF-16BE, --encoding dit UTF-16LE : donnez le bon codage, "
                         "ou aucun\n");
}

TEST(VelmarinCli, WaitsOnANonBlockingStandardOutputUntilASlowReaderTakesEveryRecord) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string input = dir.filePath(QStringLiteral("noms.tsv")).toStdString();
    const std::string errPath = dir.filePath(QStringLiteral("err")).toStdString();
    {
        QFile file(QString::fromStdString(input));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("Jean\tDupont\nÉlodie\tLefèvre\n").repeated(1500));
    }
    for (const bool tsv : {false, true}) {
        SCOPED_TRACE(tsv ? "tsv" : "json");
        const int inputFd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(inputFd, 0);
        TChild child = Spawn(tsv ? std::vector<std::string>{"--batch", "--format", "tsv"}
                                 : std::vector<std::string>{"--batch"},
                             inputFd, errPath, true);
        ::close(inputFd);
        // A reader slower than the writer: the pipe is full most of the time.
        std::string out;
        for (int reads = 0; ReadSome(child.out, out); ++reads)
            if (reads % 8 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(Finish(child, out), 0);
        EXPECT_EQ(ReadFile(errPath), "");
        EXPECT_EQ(CountWholeRecords(out, tsv), 3000);
    }
}
