// SPDX-License-Identifier: GPL-3.0-or-later
// The table of readings that the core's, the window's and the web edition's tests all check
// (tests/readings.tsv), read for the C++ tests. Plain C++: the core's tests have no Qt.
#pragma once

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace VelmarinTests {

// One reading; names and texts in UTF-8, the texts as each field shows them in plain text.
struct TReadingRow {
    std::string tag;
    std::string prenom;
    std::string nom;
    int dieu = 0;
    int guide = 0;
    int voix = 0;
    int velmarin = 0;
    int essence = 0;
    std::string texteDieu;
    std::string texteGuide;
    std::string texteVoix;
    std::string texteEssence;
};

namespace ReadingTableDetail {

inline void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// \n, \t, \\ and \uXXXX, as the table's header describes them.
inline std::string Unescape(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out.push_back(field[i]);
            continue;
        }
        if (++i == field.size())
            throw std::runtime_error("readings.tsv: a field ends with a backslash");
        switch (field[i]) {
        case 'n':
            out.push_back('\n');
            break;
        case 't':
            out.push_back('\t');
            break;
        case '\\':
            out.push_back('\\');
            break;
        case 'u':
            if (i + 4 >= field.size())
                throw std::runtime_error("readings.tsv: \\u needs four hexadecimal digits");
            AppendUtf8(out, static_cast<std::uint32_t>(
                                std::stoul(std::string(field.substr(i + 1, 4)), nullptr, 16)));
            i += 4;
            break;
        default:
            throw std::runtime_error("readings.tsv: unknown escape");
        }
    }
    return out;
}

} // namespace ReadingTableDetail

// The rows of the table at path, in order; throws when the file cannot be read or a row is not
// well-formed, so that a broken table fails the tests instead of thinning them.
inline std::vector<TReadingRow> ReadReadingTable(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::vector<TReadingRow> rows;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab - from));
            if (tab == std::string::npos)
                break;
            from = tab + 1;
        }
        if (fields.size() != 12)
            throw std::runtime_error(path + ": a line without 12 columns: " + line);
        if (header) { // the column names
            header = false;
            continue;
        }
        using ReadingTableDetail::Unescape;
        TReadingRow row;
        row.tag = fields[0];
        row.prenom = Unescape(fields[1]);
        row.nom = Unescape(fields[2]);
        row.dieu = std::stoi(fields[3]);
        row.guide = std::stoi(fields[4]);
        row.voix = std::stoi(fields[5]);
        row.velmarin = std::stoi(fields[6]);
        row.essence = std::stoi(fields[7]);
        row.texteDieu = Unescape(fields[8]);
        row.texteGuide = Unescape(fields[9]);
        row.texteVoix = Unescape(fields[10]);
        row.texteEssence = Unescape(fields[11]);
        rows.push_back(row);
    }
    if (rows.empty())
        throw std::runtime_error(path + " holds no reading");
    return rows;
}

} // namespace VelmarinTests
