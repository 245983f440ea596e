// SPDX-License-Identifier: GPL-3.0-or-later
// The 72 angels: each row is the angel's name and the rich-text fragment a result pane shows.
//
// The attribute phrases follow the list of the 72 genii with their divine attributes as it has been
// commonly published in French since the early nineteenth century (the cabalistic tradition of the
// Shem ha-Mephorash). Rows 1, 2, 3, 11, 17, 24, 25, 33, 39, 42, 48, 62 and 72 keep the wording the
// program has shown from its first version on, even where the published list words them otherwise.
// Where the published list repeats an attribute beyond the five pairs the program has always shared
// (rows 4/26, 6/57, 8/36, 33/59, 44/55), the later row is worded apart so that no other attribute
// repeats.
//
// Fragment shape, relied on by the rich-text reader and checked by the tests: "{\rtf1\b\f0\fs20 ",
// the name, "\b0\par\par ", the phrase ending with a full stop, "\par}". Only ASCII: accented
// letters are \'xx escapes of their Windows-1252 code, the elision apostrophe is "\rquote ".
#include "core/UUtil.h"

namespace UUtil {
namespace {

// clang-format off
constexpr std::array<TArrayOfString, kLastRow> kAngels = {{
    {"VEHUIAH", R"({\rtf1\b\f0\fs20 VEHUIAH\b0\par\par Dieu \'e9lev\'e9 et exalt\'e9 au-dessus de toute chose.\par})"}, // 1
    {"JELIEL", R"({\rtf1\b\f0\fs20 JELIEL\b0\par\par Dieu secourable.\par})"}, // 2
    {"SITAEL", R"({\rtf1\b\f0\fs20 SITAEL\b0\par\par Dieu, l\rquote esp\'e9rance de toutes les cr\'e9atures.\par})"}, // 3
    {"ELEMIAH", R"({\rtf1\b\f0\fs20 ELEMIAH\b0\par\par Dieu cach\'e9.\par})"}, // 4
    {"MAHASIAH", R"({\rtf1\b\f0\fs20 MAHASIAH\b0\par\par Dieu sauveur.\par})"}, // 5
    {"LELAEL", R"({\rtf1\b\f0\fs20 LELAEL\b0\par\par Dieu louable.\par})"}, // 6
    {"ACHAIAH", R"({\rtf1\b\f0\fs20 ACHAIAH\b0\par\par Dieu bon et patient.\par})"}, // 7
    {"CAHETEL", R"({\rtf1\b\f0\fs20 CAHETEL\b0\par\par Dieu adorable.\par})"}, // 8
    {"HAZIEL", R"({\rtf1\b\f0\fs20 HAZIEL\b0\par\par Dieu de mis\'e9ricorde.\par})"}, // 9
    {"ALADIAH", R"({\rtf1\b\f0\fs20 ALADIAH\b0\par\par Dieu propice.\par})"}, // 10
    {"LAUVIAH", R"({\rtf1\b\f0\fs20 LAUVIAH\b0\par\par Dieu lou\'e9 et exalt\'e9.\par})"}, // 11
    {"HAHAIAH", R"({\rtf1\b\f0\fs20 HAHAIAH\b0\par\par Dieu refuge.\par})"}, // 12
    {"IEZALEL", R"({\rtf1\b\f0\fs20 IEZALEL\b0\par\par Dieu glorifi\'e9 sur toutes choses.\par})"}, // 13
    {"MEBAHEL", R"({\rtf1\b\f0\fs20 MEBAHEL\b0\par\par Dieu conservateur.\par})"}, // 14
    {"HARIEL", R"({\rtf1\b\f0\fs20 HARIEL\b0\par\par Dieu cr\'e9ateur.\par})"}, // 15
    {"HAKAMIAH", R"({\rtf1\b\f0\fs20 HAKAMIAH\b0\par\par Dieu qui \'e9rige l\rquote univers.\par})"}, // 16
    {"LAUVIAH", R"({\rtf1\b\f0\fs20 LAUVIAH\b0\par\par Dieu admirable.\par})"}, // 17
    {"CALIEL", R"({\rtf1\b\f0\fs20 CALIEL\b0\par\par Dieu prompt \'e0 exaucer.\par})"}, // 18
    {"LEUVIAH", R"({\rtf1\b\f0\fs20 LEUVIAH\b0\par\par Dieu qui exauce les p\'e9cheurs.\par})"}, // 19
    {"PAHALIAH", R"({\rtf1\b\f0\fs20 PAHALIAH\b0\par\par Dieu r\'e9dempteur.\par})"}, // 20
    {"NELCHAEL", R"({\rtf1\b\f0\fs20 NELCHAEL\b0\par\par Dieu seul et unique.\par})"}, // 21
    {"YEIAYEL", R"({\rtf1\b\f0\fs20 YEIAYEL\b0\par\par La droite de Dieu.\par})"}, // 22
    {"MELAHEL", R"({\rtf1\b\f0\fs20 MELAHEL\b0\par\par Dieu qui d\'e9livre des maux.\par})"}, // 23
    {"HAEUIAH", R"({\rtf1\b\f0\fs20 HAEUIAH\b0\par\par Dieu bon par lui-m\'eame.\par})"}, // 24
    {"NITH-HAIAH", R"({\rtf1\b\f0\fs20 NITH-HAIAH\b0\par\par Dieu qui donne la sagesse.\par})"}, // 25
    {"HAAIAH", R"({\rtf1\b\f0\fs20 HAAIAH\b0\par\par Dieu cach\'e9.\par})"}, // 26
    {"YERATEL", R"({\rtf1\b\f0\fs20 YERATEL\b0\par\par Dieu qui punit les m\'e9chants.\par})"}, // 27
    {"SEHEIAH", R"({\rtf1\b\f0\fs20 SEHEIAH\b0\par\par Dieu qui gu\'e9rit les malades.\par})"}, // 28
    {"REIYEL", R"({\rtf1\b\f0\fs20 REIYEL\b0\par\par Dieu prompt \'e0 secourir.\par})"}, // 29
    {"OMAEL", R"({\rtf1\b\f0\fs20 OMAEL\b0\par\par Dieu patient.\par})"}, // 30
    {"LECABEL", R"({\rtf1\b\f0\fs20 LECABEL\b0\par\par Dieu inspirateur.\par})"}, // 31
    {"VASARIAH", R"({\rtf1\b\f0\fs20 VASARIAH\b0\par\par Dieu juste.\par})"}, // 32
    {"YEHUIAH", R"({\rtf1\b\f0\fs20 YEHUIAH\b0\par\par Dieu qui conna\'eet toutes choses.\par})"}, // 33
    {"LEHAHIAH", R"({\rtf1\b\f0\fs20 LEHAHIAH\b0\par\par Dieu cl\'e9ment.\par})"}, // 34
    {"CHAVAKIAH", R"({\rtf1\b\f0\fs20 CHAVAKIAH\b0\par\par Dieu qui donne la joie.\par})"}, // 35
    {"MENADEL", R"({\rtf1\b\f0\fs20 MENADEL\b0\par\par Dieu adorable.\par})"}, // 36
    {"ANIEL", R"({\rtf1\b\f0\fs20 ANIEL\b0\par\par Dieu des vertus.\par})"}, // 37
    {"HAAMIAH", R"({\rtf1\b\f0\fs20 HAAMIAH\b0\par\par Dieu, l\rquote esp\'e9rance de tous les enfants de la terre.\par})"}, // 38
    {"REHAEL", R"({\rtf1\b\f0\fs20 REHAEL\b0\par\par Dieu qui re\'e7oit les p\'e9cheurs.\par})"}, // 39
    {"YEIAZEL", R"({\rtf1\b\f0\fs20 YEIAZEL\b0\par\par Dieu qui r\'e9jouit.\par})"}, // 40
    {"HAHAHEL", R"({\rtf1\b\f0\fs20 HAHAHEL\b0\par\par Dieu en trois personnes.\par})"}, // 41
    {"MIKAEL", R"({\rtf1\b\f0\fs20 MIKAEL\b0\par\par Vertu de Dieu, Maison de Dieu, Semblable \'e0 Dieu.\par})"}, // 42
    {"VEULIAH", R"({\rtf1\b\f0\fs20 VEULIAH\b0\par\par Roi dominateur.\par})"}, // 43
    {"YELAHIAH", R"({\rtf1\b\f0\fs20 YELAHIAH\b0\par\par Dieu \'e9ternel.\par})"}, // 44
    {"SEALIAH", R"({\rtf1\b\f0\fs20 SEALIAH\b0\par\par Moteur de toutes choses.\par})"}, // 45
    {"ARIEL", R"({\rtf1\b\f0\fs20 ARIEL\b0\par\par Dieu r\'e9v\'e9lateur.\par})"}, // 46
    {"ASALIAH", R"({\rtf1\b\f0\fs20 ASALIAH\b0\par\par Dieu juste, qui indique la v\'e9rit\'e9.\par})"}, // 47
    {"MIHAEL", R"({\rtf1\b\f0\fs20 MIHAEL\b0\par\par Dieu, p\'e8re secourable.\par})"}, // 48
    {"VEHUEL", R"({\rtf1\b\f0\fs20 VEHUEL\b0\par\par Dieu grand et \'e9lev\'e9.\par})"}, // 49
    {"DANIEL", R"({\rtf1\b\f0\fs20 DANIEL\b0\par\par Le signe des mis\'e9ricordes, l\rquote Ange des confessions.\par})"}, // 50
    {"HAHASIAH", R"({\rtf1\b\f0\fs20 HAHASIAH\b0\par\par Dieu secret et imp\'e9n\'e9trable.\par})"}, // 51
    {"IMAMIAH", R"({\rtf1\b\f0\fs20 IMAMIAH\b0\par\par Dieu \'e9lev\'e9 au-dessus de toutes choses.\par})"}, // 52
    {"NANAEL", R"({\rtf1\b\f0\fs20 NANAEL\b0\par\par Dieu qui abaisse les orgueilleux.\par})"}, // 53
    {"NITHAEL", R"({\rtf1\b\f0\fs20 NITHAEL\b0\par\par Roi des cieux.\par})"}, // 54
    {"MEBAHIAH", R"({\rtf1\b\f0\fs20 MEBAHIAH\b0\par\par Dieu \'e9ternel.\par})"}, // 55
    {"POIEL", R"({\rtf1\b\f0\fs20 POIEL\b0\par\par Dieu qui soutient l\rquote univers.\par})"}, // 56
    {"NEMAMIAH", R"({\rtf1\b\f0\fs20 NEMAMIAH\b0\par\par Dieu louable.\par})"}, // 57
    {"YEIALEL", R"({\rtf1\b\f0\fs20 YEIALEL\b0\par\par Dieu qui exauce les g\'e9n\'e9rations.\par})"}, // 58
    {"HARAHEL", R"({\rtf1\b\f0\fs20 HARAHEL\b0\par\par Dieu qui conna\'eet toutes choses.\par})"}, // 59
    {"MITZRAEL", R"({\rtf1\b\f0\fs20 MITZRAEL\b0\par\par Dieu qui soulage les opprim\'e9s.\par})"}, // 60
    {"UMABEL", R"({\rtf1\b\f0\fs20 UMABEL\b0\par\par Dieu au-dessus de toutes choses.\par})"}, // 61
    {"IAH-HEL", R"({\rtf1\b\f0\fs20 IAH-HEL\b0\par\par Etre supr\'eame.\par})"}, // 62
    {"ANAUEL", R"({\rtf1\b\f0\fs20 ANAUEL\b0\par\par Dieu infiniment bon.\par})"}, // 63
    {"MEHIEL", R"({\rtf1\b\f0\fs20 MEHIEL\b0\par\par Dieu qui vivifie toutes choses.\par})"}, // 64
    {"DAMABIAH", R"({\rtf1\b\f0\fs20 DAMABIAH\b0\par\par Dieu fontaine de sagesse.\par})"}, // 65
    {"MANAKEL", R"({\rtf1\b\f0\fs20 MANAKEL\b0\par\par Dieu qui seconde et entretient toutes choses.\par})"}, // 66
    {"EYAEL", R"({\rtf1\b\f0\fs20 EYAEL\b0\par\par Dieu, d\'e9lices des enfants des hommes.\par})"}, // 67
    {"HABUHIAH", R"({\rtf1\b\f0\fs20 HABUHIAH\b0\par\par Dieu qui donne avec lib\'e9ralit\'e9.\par})"}, // 68
    {"ROCHEL", R"({\rtf1\b\f0\fs20 ROCHEL\b0\par\par Dieu qui voit tout.\par})"}, // 69
    {"JABAMIAH", R"({\rtf1\b\f0\fs20 JABAMIAH\b0\par\par Verbe qui produit toutes choses.\par})"}, // 70
    {"HAIAYEL", R"({\rtf1\b\f0\fs20 HAIAYEL\b0\par\par Dieu ma\'eetre de l\rquote univers.\par})"}, // 71
    {"MUMIAH", R"({\rtf1\b\f0\fs20 MUMIAH\b0\par\par Fin de toutes choses.\par})"}, // 72
}};
// clang-format on

} // namespace

TArrayOfString AngelRow(int n) {
    if (!IsRow(n))
        return {};
    return kAngels[static_cast<std::size_t>(n - kFirstRow)];
}

std::string_view AngelText(int n) {
    return AngelRow(n)[1];
}

} // namespace UUtil
