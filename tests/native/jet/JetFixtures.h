/*
 * Turns a parsed Access table into lines of tab-separated text, and reads the matching lines from
 * a fixture's .expected.tsv, so that a test can compare two plain vectors of strings. tsvRows
 * joins the cells that tsvCell writes, while expectedRows splits its file at line feeds and
 * decodes nothing. The escapes in the file must therefore be exactly those of tsvCell.
 */
#pragma once
// The shared Access files and the rows each must read back as.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/Text.h"
#include "store/jet/JetFile.h"

namespace nwtest {

inline std::filesystem::path jetFixtures() { return std::filesystem::path(NW_JET_FIXTURES); }

inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// A cell as the fixtures' .expected.tsv writes it: \N for NULL, escapes in texts, YYYY-MM-DD.
inline std::string tsvCell(const store::jet::Cell& c) {
  using K = store::jet::Cell::Kind;
  switch (c.kind) {
    case K::Null:
      return "\\N";
    case K::Integer:
    case K::Boolean:
      return std::to_string(c.integer);
    case K::DateTime: {
      store::jet::CivilDate d;
      // A day number that has no civil date becomes a marker, not an exception, so it shows up as
      // a differing row.
      if (!store::jet::jetDateToCivil(c.real, d)) return "(no day)";
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
      return buf;
    }
    case K::Text: {
      std::string out;
      // Going byte by byte is sound in UTF-8: the bytes of a multi-byte character are all above
      // 0x7F and cannot match an escape.
      for (char ch : toUtf8(c.text)) {
        switch (ch) {
          case '\\':
            out += "\\\\";
            break;
          case '\t':
            out += "\\t";
            break;
          case '\n':
            out += "\\n";
            break;
          case '\r':
            out += "\\r";
            break;
          default:
            out += ch;
        }
      }
      return out;
    }
    default:
      return "(other)";
  }
}

inline std::vector<std::string> tsvRows(const store::jet::Table& t) {
  std::vector<std::string> out;
  for (const auto& row : t.rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) line += (i ? "\t" : "") + tsvCell(row[i]);
    out.push_back(line);
  }
  return out;
}

inline std::vector<std::string> expectedRows(const std::string& name) {
  std::ifstream in(jetFixtures() / (name + ".expected.tsv"), std::ios::binary);
  if (!in) throw std::runtime_error("no expected rows for " + name);
  std::vector<std::string> out;
  // getline drops the line feed, and a last line feed adds no empty row.
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace nwtest
