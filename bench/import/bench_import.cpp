// What bringing an Access file of 10,000 reminders over costs at the start: the read of the
// file (its pages, the catalog, the table and its rows), and the whole import (the read, the
// new file written, the copy, the rename), beside the floor of reading the file's bytes.
// Each figure is the median of its runs; the runs of the three alternate.
//
//   bench_import [FILE.mdb] [RUNS]   prints "import <what> <rows> rows <median ms> <floor ms>"
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/RunError.h"
#include "base/Text.h"
#include "store/AccessImport.h"
#include "store/jet/JetFile.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::vector<std::uint8_t> readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path file = argc > 1 ? fs::path(argv[1]) : fs::path(NW_JET_FIXTURES) / "nw_v2000_large.mdb";
  const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 9;
  if (!fs::exists(file)) {
    std::printf("error: %s is not there\n", file.c_str());
    return 1;
  }
  std::string pattern = (fs::temp_directory_path() / "nudgewell-bench-import-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const fs::path dir = pattern;
  std::vector<double> floor, read, whole;
  std::size_t rows = 0;
  try {
    for (int i = 0; i < runs; ++i) {
      auto t0 = Clock::now();
      std::vector<std::uint8_t> bytes = readFile(file);
      auto t1 = Clock::now();
      floor.push_back(ms(t1 - t0));

      t0 = Clock::now();
      const store::jet::File jet(readFile(file));
      rows = jet.readTable(L"reminder_master").rows.size();
      t1 = Clock::now();
      read.push_back(ms(t1 - t0));

      fs::remove_all(dir / "run");
      fs::create_directory(dir / "run");
      fs::copy_file(file, dir / "run" / "Nudgewell.mdb");
      t0 = Clock::now();
      const store::ImportResult r = store::importAccessFile(fromUtf8((dir / "run").string()));
      t1 = Clock::now();
      if (!r.imported || r.rows != rows) throw RunError(0, L"the import did not bring the rows over");
      whole.push_back(ms(t1 - t0));
    }
  } catch (const std::exception& e) {
    std::printf("error: %s\n", e.what());
    fs::remove_all(dir);
    return 1;
  }
  fs::remove_all(dir);
  std::printf("import read %zu rows %.3f %.3f\n", rows, median(read), median(floor));
  std::printf("import whole %zu rows %.3f %.3f\n", rows, median(whole), median(floor));
  return 0;
}
