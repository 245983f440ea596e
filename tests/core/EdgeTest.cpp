// SPDX-License-Identifier: GPL-3.0-or-later
// The Unicode edge shared by the window and the command line: NFC, then Windows-1252.
#include "core/Edge.h"

#include "core/Cp1252.h"
#include "core/Format.h"
#include "core/UUtil.h"

#include <QChar>
#include <QList>
#include <QString>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace UUtil;

namespace {

TEST(Edge, ComposesBeforeMapping) {
    const struct {
        const char* label;
        QString typed;
        std::string cp1252;
        std::string normalized;
    } kCases[] = {
        {"decomposed e acute folds to e", QString::fromUtf16(u"E\u0301lodie"), "\xC9lodie",
         "elodie"},
        {"decomposed A ring is dropped", QString::fromUtf16(u"A\u030Asa"), "\xC5sa", "sa"},
        {"combining mark without base", QString::fromUtf16(u"\u0301a"), "a", "a"},
        {"Polish and Turkish letters dropped", QString::fromUtf16(u"Łódź Işık"),
         "\xF3"
         "d Ik",
         "odik"},
        {"emoji and right-to-left mark dropped", QString::fromUtf16(u"Jean😀\u200F"), "Jean",
         "jean"},
        {"high block kept", QString::fromUtf16(u"Œdipe’s €"),
         "\x8C"
         "dipe\x92s \x80",
         "dipes"},
        {"lone surrogate dropped", QString(QChar(0xD800)) + "x", "x", "x"},
        // Not byte order marks: a leading U+FFFE must not swap what follows.
        {"leading U+FFFE",
         QStringView(u"\uFFFE\u0301"
                     "42")
             .toString(),
         "42", "42"},
        {"leading U+FEFF",
         QStringView(u"\uFEFF\u0301"
                     "Jean")
             .toString(),
         "Jean", "jean"},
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

TEST(Edge, ComposedKeepsALeadingZeroWidthNoBreakSpace) {
    // U+FEFF is a character of a name here, not a byte order mark, even where it opens a piece.
    for (const char16_t* text : {u"\uFEFF", u"\uFEFFJean", u"\uFEFFe\u0301", u"\uFEFF\U0001F600"}) {
        const QString name = QStringView(text).toString(); // fromUtf16 drops a leading U+FEFF
        ASSERT_EQ(name.front(), QChar(0xFEFF));
        EXPECT_EQ(Composed(name), name.normalized(QString::NormalizationForm_C));
    }
}

TEST(Edge, LongTextsComposeLikeOneWholeNormalization) {
    // The edge composes long texts piece by piece; pieces must never split what composes, whatever
    // the mix of bases, marks, surrogate pairs and long runs of marks across the cut points.
    const char16_t* const kParts[] = {u"e\u0301",
                                      u"A\u030A",
                                      u"a",
                                      u" ",
                                      u"\u0301",
                                      u"\u0327\u0301",
                                      u"\u00E9",
                                      u"\u4E00",
                                      u"\U0001F600",
                                      u"o\u0308\u0304",
                                      u"\u1100\u1161",
                                      u"\uAC00\u11A8",
                                      u"\u0B47\u0B3E",
                                      u"-"};
    std::uint32_t seed = 12345;
    for (int round = 0; round < 20; ++round) {
        QString text;
        while (text.size() < 3000) {
            seed = seed * 1664525u + 1013904223u;
            const char16_t* part = kParts[(seed >> 16) % std::size(kParts)];
            const int repeat = (seed >> 8) % 7 == 0 ? 300 : 1; // now and then a long run
            for (int k = 0; k < repeat; ++k)
                text += QString::fromUtf16(part);
        }
        const QString whole = text.normalized(QString::NormalizationForm_C);
        const std::u16string_view composed(reinterpret_cast<const char16_t*>(whole.utf16()),
                                           static_cast<std::size_t>(whole.size()));
        ASSERT_EQ(ToWindows1252(text), Cp1252FromUtf16(composed)) << round;
        ASSERT_EQ(Composed(text), whole) << round;
    }
}

} // namespace

namespace {

// Every canonical pair whose second character has combining class 0 (Indic and other length and
// vowel marks, Hangul vowels and final consonants) composes across the edge's pieces exactly as a
// whole normalization does: this checks the edge's own list of such characters against Qt's data.
TEST(Edge, EveryPairOfStartersComposesLikeAWholeNormalization) {
    // Hangul syllables compose by rule rather than from the data: a leading and a medial jamo,
    // then that syllable and a final one, at the ends of both ranges.
    std::vector<std::u32string> pairs = {U"\u1100\u1161", U"\u1112\u1175", U"\uAC00\u11A8",
                                         U"\uD788\u11C2"};
    for (char32_t cp = 0x00C0; cp <= 0x10FFFF; ++cp) {
        if (QChar::decompositionTag(cp) != QChar::Canonical)
            continue;
        const QList<uint> parts = QChar::decomposition(cp).toUcs4();
        if (parts.size() == 2 && QChar::combiningClass(parts[1]) == 0)
            pairs.push_back({static_cast<char32_t>(parts[0]), static_cast<char32_t>(parts[1])});
    }
    ASSERT_GT(pairs.size(), 100u);
    for (const std::u32string& pair : pairs) {
        // Long enough that the edge composes it in more than one piece.
        QString text = QString(300, QLatin1Char('x')) +
                       QString::fromUcs4(pair.data(), static_cast<qsizetype>(pair.size()));
        text += text;
        ASSERT_EQ(Composed(text), text.normalized(QString::NormalizationForm_C))
            << "U+" << std::hex << static_cast<unsigned>(pair[0]) << " U+"
            << static_cast<unsigned>(pair[1]);
    }
}

// The characters from U+0300 on that the core converts without composing stand composed as Qt
// composes: each beside every other and beside letters below U+0300, both ways round. A character
// that composed with a neighbour, or that a newer Unicode changed, shows up here.
TEST(Edge, NamesThatStandComposedConvertAsComposedOnes) {
    std::vector<char32_t> taken;
    std::string scratch;
    for (char32_t cp = 0x0300; cp < 0x10000; ++cp) {
        std::string utf8;
        AppendUtf8(utf8, cp);
        std::string_view name;
        if (cp < 0xD800 || cp > 0xDFFF)
            if (CoreNameWithoutComposition(utf8, scratch, name))
                taken.push_back(cp);
    }
    ASSERT_GT(taken.size(), 500u);
    EXPECT_EQ(taken.front(), 0x0386u); // no combining mark
    std::vector<char32_t> neighbours = taken;
    for (const char32_t below : {U'a', U'e', U'E', U'é', U'ł', U'ʼ'})
        neighbours.push_back(below);
    for (const char32_t first : neighbours) {
        for (const char32_t second : taken) {
            for (const std::u32string& pair :
                 {std::u32string{first, second}, std::u32string{second, first}}) {
                const QString text =
                    QString::fromUcs4(pair.data(), static_cast<qsizetype>(pair.size()));
                const QByteArray utf8 = text.toUtf8();
                std::string_view name;
                ASSERT_TRUE(CoreNameWithoutComposition(
                    std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
                    scratch, name));
                ASSERT_EQ(name, ToWindows1252(text))
                    << "U+" << std::hex << static_cast<unsigned>(pair[0]) << " U+"
                    << static_cast<unsigned>(pair[1]);
            }
        }
    }
}

} // namespace

// The core's table of hidden characters (written from Qt's Unicode data) against Qt itself, for
// every code point: a newer Unicode in Qt shows up here.
TEST(Edge, HiddenCharactersAreQtsControlsFormatsAndSeparators) {
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        const QChar::Category category = QChar::category(cp);
        const bool qtHidden = cp < 0x300 ? cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD
                                         : category == QChar::Other_Format ||
                                               category == QChar::Separator_Line ||
                                               category == QChar::Separator_Paragraph;
        ASSERT_EQ(UUtil::IsHiddenCharacter(cp), qtHidden) << std::hex << static_cast<unsigned>(cp);
    }
}
