#pragma once
// Making a fresh database file from schema.sql. Only the build's database maker and the tests
// use this; the program itself never creates its file.
#include <string>

namespace store {
// The schema text, as built into the program.
const char* schemaSql();
// Creates the file with the table; raises RunError if the file exists already or cannot be made.
void createDatabase(const std::wstring& path);
}  // namespace store
