// SPDX-License-Identifier: GPL-3.0-or-later
// The core's batch with a test host: the names it reads are the host's composition of them, the
// host's fast path takes the lines it knows and leaves the others, and the host's explanation
// goes inside each record of every format.
#include "core/ListBatch.h"

#include "core/Cp1252.h"
#include "core/UUtil.h"
#include "tests/MemoryReader.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

using namespace UUtil;

namespace {

struct TRun {
    TBatchResult result;
    std::string out;
    std::string err;
};

// "e" and a combining acute accent as "é": the one composition these tests need.
std::string_view ComposeAcute(std::string_view utf8, std::string& scratch) {
    std::string composed(utf8);
    for (std::size_t at; (at = composed.find("e\xCC\x81")) != std::string::npos;)
        composed.replace(at, 3, "\xC3\xA9");
    scratch = Cp1252FromUtf8(composed);
    return scratch;
}

TRun RunInMemory(const std::string& input, TBatchOptions options, const TBatchHost& host) {
    TRun run;
    options.sourceName = "noms.tsv";
    run.result = RunBatch(
        MemoryReader(input, 5),
        [&run](std::string_view bytes) {
            run.out.append(bytes);
            return true;
        },
        [&run](std::string_view bytes) {
            run.err.append(bytes);
            return true;
        },
        options, host);
    return run;
}

TBatchHost PlainHost() {
    TBatchHost host;
    host.coreName = ComposeAcute;
    return host;
}

// A fast path that knows the lines starting with "F", and writes them as "fast N".
class TFastF final : public TBatchFastPath {
public:
    std::size_t Bound(std::size_t lineSize) const override { return lineSize + 32; }
    char* Write(std::string_view line, std::int64_t ligne, char* out) override {
        if (!line.starts_with("F"))
            return nullptr;
        const std::string record = "fast " + std::to_string(ligne) + "\n";
        return std::copy(record.begin(), record.end(), out);
    }
};

// An explanation of the names as they came, in two blocks.
class TNamesExplainer final : public TBatchExplainer {
public:
    void Prepare(std::string_view prenomUtf8, std::string_view nomUtf8) override {
        prepared.push_back(std::string(prenomUtf8) + "/" + std::string(nomUtf8));
    }
    bool Write(bool json, const TWriteFn& deliver) override {
        return deliver(json ? "{\"de\":\"" : "de \"") && deliver(prepared.back()) &&
               deliver(json ? "\"}" : "\"");
    }
    std::vector<std::string> prepared;
};

} // namespace

TEST(RunBatchWithATestHost, ReadsTheNamesAsTheHostComposesThem) {
    // Decomposed or composed, the same reading: the batch computes on the host's composition and
    // writes the names as they came.
    const TRun run = RunInMemory("Élodie\tDupont\nE\xCC\x81lodie\tDupont\n", {}, PlainHost());
    ASSERT_EQ(run.result.readings, 2);
    const std::string reading = std::to_string(ReadingNumbers("\xC9lodie", "Dupont").dieu);
    const std::size_t second = run.out.find('\n') + 1;
    EXPECT_EQ(run.out.substr(run.out.find(",\"dieu\":")).substr(0, 12),
              run.out.substr(second + run.out.substr(second).find(",\"dieu\":")).substr(0, 12));
    EXPECT_NE(run.out.find(",\"dieu\":" + reading + ","), std::string::npos);
    EXPECT_NE(run.out.find("\"prenom\":\"E\xCC\x81lodie\""), std::string::npos);
}

TEST(RunBatchWithATestHost, TakesTheFastPathForTheLinesItKnowsAndOnlyWithoutExplanation) {
    TFastF fast;
    TNamesExplainer explainer;
    TBatchHost host = PlainHost();
    host.fastPath = &fast;
    host.explainer = &explainer;
    const std::string input = "Fanny\tMartin\nJean\tDupont\n\nFélix\tX\n";
    const struct {
        const char* name;
        bool explain;
        bool fastPath;
        std::vector<std::string> starts; // the start of each record
    } cases[] = {
        {"fast", false, true, {"fast 1", "{\"ligne\":2,", "fast 4"}},
        {"fast path off", false, false, {"{\"ligne\":1,", "{\"ligne\":2,", "{\"ligne\":4,"}},
        {"explained", true, true, {"{\"ligne\":1,", "{\"ligne\":2,", "{\"ligne\":4,"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBatchOptions options;
        options.explain = c.explain;
        options.fastPath = c.fastPath;
        const TRun run = RunInMemory(input, options, host);
        EXPECT_EQ(run.result.readings, 3);
        EXPECT_EQ(run.result.empty, 1);
        std::vector<std::string> starts;
        for (std::size_t from = 0; from < run.out.size(); from = run.out.find('\n', from) + 1)
            starts.push_back(run.out.substr(from, c.starts[starts.size() % 3].size()));
        EXPECT_EQ(starts, c.starts);
    }
    EXPECT_EQ(explainer.prepared,
              (std::vector<std::string>{"Fanny/Martin", "Jean/Dupont", "Félix/X"}));
}

// A fast path that writes into its room before it gives up on a line: it leaves the lines
// starting with "G" to the general path, and runs out of memory on those starting with "M".
class TFastGivingUp final : public TBatchFastPath {
public:
    std::size_t Bound(std::size_t lineSize) const override { return lineSize + 32; }
    char* Write(std::string_view line, std::int64_t, char* out) override {
        std::copy(line.begin(), line.end(), out);
        if (line.starts_with("M"))
            throw std::bad_alloc();
        return nullptr;
    }
};

TEST(RunBatchWithATestHost, KeepsNothingOfARecordTheFastPathGaveUpOn) {
    TFastGivingUp fast;
    TBatchHost host = PlainHost();
    host.fastPath = &fast;
    TBatchOptions options;
    options.format = TBatchFormat::Tsv;
    const TRun run = RunInMemory("Gaston\tDupont\nMarie\tCurie\n", options, host);
    EXPECT_EQ(run.result.readings, 1);
    EXPECT_EQ(run.result.outOfMemory, 1);
    // The header, the general path's record of line 1, and line 2's error record.
    ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3) << run.out;
    EXPECT_NE(run.out.find("\n1\tGaston\tDupont\t"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Marie"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n2\t"), std::string::npos) << run.out;
}

TEST(RunBatchWithATestHost, PutsTheHostsExplanationInsideEachRecord) {
    TNamesExplainer explainer;
    TBatchHost host = PlainHost();
    host.explainer = &explainer;
    const struct {
        TBatchFormat format;
        std::string_view ending; // of the record, where the explanation goes
    } cases[] = {
        {TBatchFormat::JsonLines, ",\"detail\":{\"de\":\"A/B\"}}\n"},
        {TBatchFormat::Tsv, "\tde \"A/B\"\n"},
        {TBatchFormat::Csv, ";\"de \"\"A/B\"\"\"\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        TBatchOptions options;
        options.format = c.format;
        options.explain = true;
        const TRun run = RunInMemory("A\tB\n", options, host);
        EXPECT_EQ(run.result.readings, 1);
        EXPECT_TRUE(run.out.ends_with(c.ending)) << run.out;
    }
}
