#pragma once
// A read-only reader of Microsoft Access (Jet 3 and Jet 4) database files, for what bringing
// reminders over from one needs: the catalog, one table's definition and its rows. The file
// comes from outside and is read as hostile input: every page number, offset and length is
// checked before it is used, and anything that does not hold together raises JetError with a
// sentence saying what, never a crash, a hang or a read outside the file.
//
// Not read: indexes, memo and OLE contents (their cells come back as LongValue), encrypted or
// password-protected files, Access 2007 and later (ACE) files.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace store::jet {

// What went wrong, as a sentence that can follow "could not be read: ".
class JetError : public std::runtime_error {
 public:
  explicit JetError(std::wstring message);
  const std::wstring& message() const noexcept { return message_; }

 private:
  std::wstring message_;
};

enum class Version { Jet3, Jet4 };

// The column types a table definition names.
enum class ColumnType : std::uint8_t {
  Boolean = 0x01,
  Byte = 0x02,
  Integer = 0x03,
  Long = 0x04,
  Currency = 0x05,
  Single = 0x06,
  Double = 0x07,
  DateTime = 0x08,
  Binary = 0x09,
  Text = 0x0A,
  Ole = 0x0B,
  Memo = 0x0C,
  Guid = 0x0F,
  Numeric = 0x10,
};

struct Column {
  std::wstring name;
  ColumnType type{};
  int number = 0;       // its bit in a row's null mask
  int varIndex = 0;     // its place among the variable-length columns
  int fixedOffset = 0;  // where a fixed-length column starts in a row's fixed part
  int size = 0;         // the declared length in bytes
  bool fixed = false;
};

struct Cell {
  enum class Kind { Null, Boolean, Integer, Real, DateTime, Currency, Text, Bytes, LongValue };
  Kind kind = Kind::Null;
  long long integer = 0;            // Boolean (0/1), Byte, Integer, Long; Currency in ten-thousandths
  double real = 0;                  // Single, Double; DateTime as days since 1899-12-30
  std::wstring text;                // Text
  std::vector<std::uint8_t> bytes;  // Binary, Guid, Numeric, and a memo's or OLE's raw field

  bool isNull() const { return kind == Kind::Null; }
};

struct Table {
  std::vector<Column> columns;          // in the order of their numbers
  std::vector<std::vector<Cell>> rows;  // each row's cells in the order of columns
  std::uint32_t declaredRows = 0;       // what the table's definition says it holds

  // The index of the column with this name (names compare without case), or -1.
  int columnIndex(std::wstring_view name) const;
};

class File {
 public:
  // Whether the bytes start as an Access database file does (a cheap look at the first page);
  // Access 2007's and later ones too, which the constructor then refuses by name.
  static bool looksLikeJet(const std::uint8_t* data, std::size_t size) noexcept;

  // Takes the whole file; raises JetError when its header is not one this reader reads.
  explicit File(std::vector<std::uint8_t> bytes);

  Version version() const noexcept { return version_; }
  std::size_t pageSize() const noexcept { return pageSize_; }
  std::uint16_t codePage() const noexcept { return codePage_; }

  // The user tables the catalog lists, in its order.
  std::vector<std::wstring> tableNames() const;
  // Every live row of the named table (compared without case); JetError when there is no such
  // table, when anything on its pages does not hold together, or when the rows found are not
  // as many as its definition says. The empty name reads the catalog (MSysObjects) itself.
  Table readTable(std::wstring_view name) const;
  // The page of the named table's definition as the catalog lists it; 0 when there is none.
  std::uint32_t tablePage(std::wstring_view name) const;

 private:
  struct Page;
  const std::uint8_t* page(std::uint32_t number) const;
  std::vector<std::uint8_t> definitionBytes(std::uint32_t first) const;
  Table readDefinition(std::uint32_t page) const;
  std::vector<std::uint32_t> dataPages(const std::vector<std::uint8_t>& tdef, std::uint32_t tdefPage) const;
  void readRows(Table& table, std::uint32_t tdefPage, const std::vector<std::uint32_t>& pages) const;
  std::vector<Cell> crackRow(const Table& table, const std::uint8_t* row, std::size_t size) const;
  std::wstring text(const std::uint8_t* p, std::size_t n) const;
  // Finds row `slot` of a page: its bytes, whether deleted, whether it points elsewhere.
  bool rowAt(std::uint32_t page, unsigned slot, const std::uint8_t*& start, std::size_t& size,
             std::uint16_t& flags) const;

  std::vector<std::uint8_t> bytes_;
  Version version_ = Version::Jet4;
  std::size_t pageSize_ = 4096;
  std::uint32_t pageCount_ = 0;
  std::uint16_t codePage_ = 0;
};

// A date-and-time as Jet keeps it (days since 1899-12-30, the fraction the time of day; before
// that day the whole days count back and the fraction still counts forward) as a calendar day.
// False when the value is no day of the years 0100-9999 (or not a number).
struct CivilDate {
  int year = 0, month = 0, day = 0;
};
bool jetDateToCivil(double value, CivilDate& out) noexcept;

}  // namespace store::jet
