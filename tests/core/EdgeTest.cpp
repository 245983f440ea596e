// The Unicode edge shared by the window and the command line: NFC, then Windows-1252.
#include "core/Edge.h"
#include "core/UUtil.h"

#include <gtest/gtest.h>

using namespace UUtil;

namespace {

TEST(Edge, ComposesBeforeMapping) {
    const struct {
        const char* label;
        QString typed;
        std::string cp1252;
        std::string normalized;
    } kCases[] = {
        {"decomposed e acute folds to e", QString::fromUtf16(u"E\u0301lodie"), "\xC9lodie", "elodie"},
        {"decomposed A ring is dropped", QString::fromUtf16(u"A\u030Asa"), "\xC5sa", "sa"},
        {"combining mark without base", QString::fromUtf16(u"\u0301a"), "a", "a"},
        {"Polish and Turkish letters dropped", QString::fromUtf16(u"Łódź Işık"), "\xF3" "d Ik", "odik"},
        {"emoji and right-to-left mark dropped", QString::fromUtf16(u"Jean😀\u200F"), "Jean", "jean"},
        {"high block kept", QString::fromUtf16(u"Œdipe’s €"), "\x8C" "dipe\x92s \x80", "dipes"},
        {"lone surrogate dropped", QString(QChar(0xD800)) + "x", "x", "x"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const std::string converted = ToWindows1252(c.typed);
        EXPECT_EQ(converted, c.cp1252);
        EXPECT_EQ(NormalizeName(converted), c.normalized);
    }
}

TEST(Edge, TableTextsComeBackAsUnicode) {
    EXPECT_EQ(FromWindows1252(EssenceText(72)), QString::fromUtf8("Renaître"));
    EXPECT_EQ(FromWindows1252(kNoAngel), QString::fromUtf8("Désolé, aucun Dieu ne correspond."));
    EXPECT_EQ(FromWindows1252("l\x92univers \x80"), QString::fromUtf8("l’univers €"));
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(ToWindows1252(FromWindows1252(all)), all);
}

} // namespace
