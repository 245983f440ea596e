// SPDX-License-Identifier: GPL-3.0-or-later
// The companion's name conversion against the edge's general rule.
#include "cli/NameEdge.h"

#include "core/Cp1252.h"
#include "core/Edge.h"
#include "tests/cli/TsvText.h"

#include <QString>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace VelmarinCli;
using VelmarinTest::Utf8Of;

namespace {

// The first code points of each kind the conversion must tell apart: ASCII, C1 controls, Latin-1,
// Latin Extended (Œ, Š, Ÿ, ƒ have Windows-1252 codes), the last before the combining marks.
const char32_t kSampleCodePoints[] = {0x00,  0x09,  0x41,  0x7F,  0x80,  0x81,  0x8D,  0x9F,
                                      0xA0,  0xC9,  0xE9,  0xFF,  0x100, 0x152, 0x153, 0x160,
                                      0x178, 0x17D, 0x192, 0x1C4, 0x2C6, 0x2DC, 0x2FF};

} // namespace

TEST(CoreName, AgreesWithTheEdgeConversion) {
    std::vector<std::string> names = {
        "Jean",
        "",
        "Élodie",
        "Œdipe",
        "Ærø",
        "Strauß",
        "Ÿves",
        "Zoë",
        "e\u0301lodie",       // combining acute: composes to é
        "q\u0301",            // nothing to compose with: the mark is dropped
        "\u212Aelvin \u212B", // Kelvin and Ångström signs compose to K and Å
        "Nguyễn",
        "Łukasz",
        "Ελένη",
        "𝄞",
        "\u00C5\u030A",
    };
    for (const char32_t cp : kSampleCodePoints) {
        names.push_back(Utf8Of(cp));
        // followed by a combining mark
        names.push_back(std::string("a").append(Utf8Of(cp)).append("\u0301"));
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string scratch;
        EXPECT_EQ(CoreName(name, scratch), UUtil::ToWindows1252(QString::fromUtf8(
                                               name.data(), static_cast<qsizetype>(name.size()))));
    }
}

TEST(CoreName, PassesAsciiThroughWithoutCopying) {
    const std::string name = "Jean-Pierre";
    std::string scratch;
    EXPECT_EQ(CoreName(name, scratch).data(), name.data());
}
