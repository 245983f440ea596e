// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built velmarin-cli as a user would and checks its exact output, messages and exit
// codes.
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct TRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

TRun RunCli(const QStringList& arguments, const QByteArray& input = {},
         const QString& program = QStringLiteral(VELMARIN_CLI_PATH))
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

} // namespace

TEST(VelmarinCli, WritesTheJsonObjectOfJeanDupont)
{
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

TEST(VelmarinCli, WritesTextWithoutEscapesWhenNotATerminal)
{
    const TRun run = RunCli({"--", "", "Dupont"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.out.rfind("Dieu Intérieur\n  Désolé, aucun Dieu ne correspond.\n", 0), 0u);
    EXPECT_NE(run.out.find("\nEssence du Velmarin\n  Justice\n"), std::string::npos);
}

TEST(VelmarinCli, GoesOnPastAMalformedBatchLineAndExitsWithOne)
{
    const TRun run = RunCli({"--batch"}, "Jean\tDupont\r\nJean Dupont\n\t\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "velmarin-cli : entrée standard, ligne 2 : aucune tabulation : attendu « "
              "prénom<TAB>nom »\n"
              "velmarin-cli : entrée standard : 1 ligne mal formée sur 3 lues\n");
    const std::size_t first = run.out.find('\n');
    const std::size_t second = run.out.find('\n', first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(run.out.rfind(R"({"ligne":1,"prenom":"Jean","nom":"Dupont","dieu":25,)", 0), 0u);
    EXPECT_EQ(run.out.substr(first + 1, second - first),
              "{\"ligne\":2,\"erreur\":\"aucune tabulation : attendu « prénom<TAB>nom »\"}\n");
    EXPECT_EQ(run.out.substr(second + 1, 31), R"({"ligne":3,"prenom":"","nom":"")");
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3);
}

TEST(VelmarinCli, ReadsABatchFileAsTsv)
{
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

TEST(VelmarinCli, RefusesBadUsageWithAFrenchMessageAndExitCodeTwo)
{
    struct TCase {
        QStringList arguments;
        std::string message;
    };
    const TCase cases[] = {
        {{"--inconnue", "Jean", "Dupont"}, "option inconnue « --inconnue »"},
        {{"Jean"}, "il manque le nom"},
        {{}, "il manque le prénom et le nom"},
        {{"Jean", "Pierre", "Dupont"}, "trop d'arguments"},
        {{"--format", "xml", "Jean", "Dupont"}, "format inconnu « xml »"},
        {{"--format", "tsv", "Jean", "Dupont"}, "--format tsv ne s'emploie qu'avec --batch"},
        {{"--batch", "/nonexistent/noms.tsv"},
         "impossible de lire le fichier « /nonexistent/noms.tsv » : fichier ou dossier introuvable"},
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

TEST(VelmarinCli, RefusesAnArgumentThatIsNotUtf8)
{
    // QProcess passes arguments as text; the shell passes the raw byte.
    const TRun run = RunCli({"-c", R"sh("$0" Jean "$(printf 'Dupon\377')")sh", VELMARIN_CLI_PATH}, {},
                         QStringLiteral("/bin/sh"));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("velmarin-cli : l'argument n° 2 n'est pas du texte UTF-8 valide\n", 0), 0u)
        << run.err;
}

TEST(VelmarinCli, AnswersHelpAndVersion)
{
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
TRun RunShell(const QString& line, const QByteArray& input = {})
{
    return RunCli({"-c", line, VELMARIN_CLI_PATH}, input, QStringLiteral("/bin/sh"));
}

} // namespace

TEST(VelmarinCli, SaysInFrenchWhichStandardStreamIsClosed)
{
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

TEST(VelmarinCli, OpensABatchFileWhoseNameIsNotUtf8)
{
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
    const TRun missing = RunShell(QStringLiteral("\"$0\" --batch \"$(printf '/nulle/part\\377')\""));
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "velmarin-cli : impossible de lire le fichier « /nulle/part\\xFF » : "
                           "fichier ou dossier introuvable\n");
    const TRun name = RunShell(QStringLiteral("\"$0\" --json \"$(printf 'J\\377')\" x"));
    EXPECT_EQ(name.exitCode, 2);
    EXPECT_EQ(name.err.rfind("velmarin-cli : l'argument n° 2 n'est pas du texte UTF-8 valide\n", 0),
              0u);
}

TEST(VelmarinCli, EchoesArgumentsExactlyAsGivenAndDropsAByteOrderMarkOnlyAtABatchsStart)
{
    // Built from QChar: a const char* would go through QString::fromUtf8, which drops the U+FEFF.
    const QChar mark(0xFEFF);
    const TRun single = RunCli({"--json", mark + QStringLiteral("Jean"),
                                QStringLiteral("Du") + mark + QStringLiteral("pont")});
    EXPECT_EQ(single.exitCode, 0);
    EXPECT_EQ(single.out.rfind("{\"prenom\":\"\xEF\xBB\xBFJean\",\"nom\":\"Du\xEF\xBB\xBFpont\",", 0),
              0u);

    const TRun batch = RunCli({"--batch"}, "\xEF\xBB\xBFJean\tDupont\n\n\xEF\xBB\xBF\tx\n");
    EXPECT_EQ(batch.exitCode, 0);
    EXPECT_EQ(batch.err, "");
    const std::size_t second = batch.out.find('\n') + 1;
    EXPECT_EQ(batch.out.rfind(R"({"ligne":1,"prenom":"Jean","nom":"Dupont",)", 0), 0u);
    EXPECT_EQ(batch.out.substr(second, 35), "{\"ligne\":3,\"prenom\":\"\xEF\xBB\xBF\",\"nom\":\"x\"");
}

TEST(VelmarinCli, AnswersALineTooLargeForTheMemoryWithAnErrorRecordAndGoesOn)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here allows";
#else
    // 200 MB of address space; the middle line needs well over that to be read whole.
    const TRun run = RunShell(QStringLiteral(
        "ulimit -v 200000 && { printf 'a\\tb\\n'; head -c 120000000 /dev/zero | tr '\\0' x; "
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
