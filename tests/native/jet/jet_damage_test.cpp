// Damaged copies of a small file: bytes changed in the catalog, the table's definition and its
// rows, and the file cut at every page. Each read ends in a JetError or in a whole table (as
// many rows as its definition says, each with all its cells); the sanitizers watch for reads
// outside the file and the test's timeout for a hang.
#include <gtest/gtest.h>

#include "JetFixtures.h"

namespace {

using nwtest::jetFixtures;

struct Outcome {
  int failures = 0, reads = 0;
};

// Reads the reminder table from the bytes; a table read back must hold together.
void readOnce(std::vector<std::uint8_t> bytes, Outcome& o) {
  try {
    const store::jet::File file(std::move(bytes));
    const store::jet::Table t = file.readTable(L"reminder_master");
    ASSERT_EQ(t.rows.size(), t.declaredRows);
    for (const auto& row : t.rows) ASSERT_EQ(row.size(), t.columns.size());
    ++o.reads;
  } catch (const store::jet::JetError& e) {
    ASSERT_FALSE(e.message().empty());
    ++o.failures;
  }
}

// The pages of a kind: 2 the definitions (the catalog's is page 2), 1 the rows.
std::vector<std::size_t> pagesOfType(const std::vector<std::uint8_t>& b, std::uint8_t type) {
  std::vector<std::size_t> out;
  for (std::size_t p = 1; p < b.size() / 4096; ++p)
    if (b[p * 4096] == type) out.push_back(p);
  return out;
}

TEST(Damage, ChangedBytesInDefinitionsCatalogAndRows) {
  const auto original = nwtest::readBytes(jetFixtures() / "nw_v2000_basic.mdb");
  Outcome o;
  std::vector<std::size_t> pages = pagesOfType(original, 2);
  for (std::size_t p : pagesOfType(original, 1)) pages.push_back(p);
  ASSERT_GE(pages.size(), 4u);
  for (std::size_t p : pages) {
    // Every byte of a definition, every third of a page of rows.
    const std::size_t step = original[p * 4096] == 2 ? 1 : 3;
    for (std::size_t at = 0; at < 4096; at += step) {
      for (std::uint8_t v : {std::uint8_t{0xFF}, std::uint8_t(original[p * 4096 + at] ^ 0x11)}) {
        if (original[p * 4096 + at] == v) continue;
        auto copy = original;
        copy[p * 4096 + at] = v;
        readOnce(std::move(copy), o);
        if (HasFatalFailure()) FAIL() << "page " << p << " byte " << at << " set to " << int(v);
      }
    }
  }
  EXPECT_GT(o.failures, 100);  // the checks do catch damage
  EXPECT_GT(o.reads, 1000);    // and most bytes are texts or unused
}

TEST(Damage, CutAtEveryPage) {
  const auto original = nwtest::readBytes(jetFixtures() / "nw_v2000_basic.mdb");
  const auto expected = nwtest::expectedRows("nw_v2000_basic");
  for (std::size_t pages = 0; pages < original.size() / 4096; ++pages) {
    for (std::size_t extra : {std::size_t{0}, std::size_t{1000}}) {
      std::vector<std::uint8_t> cut(original.begin(), original.begin() + pages * 4096 + extra);
      try {
        const store::jet::File file(std::move(cut));
        EXPECT_EQ(nwtest::tsvRows(file.readTable(L"reminder_master")), expected) << pages << " pages";
      } catch (const store::jet::JetError&) {
      }
    }
  }
}

TEST(Damage, PagesInALoopAndPointersOutside) {
  auto bytes = nwtest::readBytes(jetFixtures() / "nw_v2000_basic.mdb");
  const std::vector<std::size_t> defs = {2, store::jet::File(bytes).tablePage(L"reminder_master")};
  struct Case {
    const char* what;
    std::size_t offset;
    std::uint32_t value;
  };
  for (std::size_t def : defs) {
    const Case cases[] = {
        {"definition naming itself as its next page", 4, static_cast<std::uint32_t>(def)},
        {"definition's next page past the end", 4, 0x00FFFFFF},
        {"usage map row on a page past the end", 55, 0xFFFFFF00},
        {"usage map row on the header page", 55, 0x00000000},
        {"a row count far beyond the rows", 16, 0x7FFFFFFF},
        {"one row more than there are", 16, def == 2 ? 0u : 17u},
    };
    for (const Case& c : cases) {
      if (c.value == 0 && c.offset == 16) continue;
      auto copy = bytes;
      for (int k = 0; k < 4; ++k)
        copy[def * 4096 + c.offset + k] = static_cast<std::uint8_t>(c.value >> (8 * k));
      try {
        store::jet::File(std::move(copy)).readTable(L"reminder_master");
        ADD_FAILURE() << c.what << " on page " << def << " was read as if whole";
      } catch (const store::jet::JetError& e) {
        EXPECT_FALSE(e.message().empty());
      }
    }
  }
}

TEST(Damage, AccessFilesOfLaterVersionsAreRefusedByName) {
  auto bytes = nwtest::readBytes(jetFixtures() / "nw_v2000_basic.mdb");
  for (auto [magic, version] : {std::pair{"Standard ACE DB", 2}, std::pair{"Standard Jet DB", 3}}) {
    auto copy = bytes;
    std::copy(magic, magic + 15, copy.begin() + 4);
    copy[0x14] = static_cast<std::uint8_t>(version);
    EXPECT_TRUE(store::jet::File::looksLikeJet(copy.data(), copy.size()));
    try {
      store::jet::File{copy};
      ADD_FAILURE() << magic << " " << version << " was taken";
    } catch (const store::jet::JetError& e) {
      EXPECT_NE(e.message().find(L"after 2003"), std::wstring::npos) << toUtf8(e.message());
    }
  }
}

TEST(Damage, NotAJetFile) {
  for (std::vector<std::uint8_t> bytes : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(20, 0),
                                          std::vector<std::uint8_t>{'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                                                    'o', 'r', 'm', 'a', 't', ' ', '3', 0}}) {
    EXPECT_FALSE(store::jet::File::looksLikeJet(bytes.data(), bytes.size()));
    EXPECT_THROW(store::jet::File{bytes}, store::jet::JetError);
  }
}

}  // namespace
