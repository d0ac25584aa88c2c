#pragma once
// Making a fresh database file from schema.sql. The build's database maker and the tests use
// this, and the start when it brings reminders over from an Access file (under a temporary
// name); the program never creates its file otherwise.
#include <string>

namespace store {
// The schema text, as built into the program.
const char* schemaSql();
// Creates the file with the table; raises RunError if the file exists already or cannot be made.
void createDatabase(const std::wstring& path);
}  // namespace store
