#pragma once
// The one error type of the program: a run-time error number and its description, as the
// standard error report shows them. Everything in store/ and toolkit/ reports failures this way.
#include <exception>
#include <string>

struct RunError : std::exception {
  long number = 0;
  std::wstring description;

  RunError(long number, std::wstring description);
  const char* what() const noexcept override;  // the description in UTF-8

 private:
  std::string utf8_;
};

namespace store {
// Numbers the program raises.
inline constexpr long errTypeMismatch = 13;
inline constexpr long errSubscriptOutOfRange = 9;
inline constexpr long errOverflow = 6;
inline constexpr long errProvider = -2147467259;          // 0x80004005, the database's own failures
inline constexpr long errItemNotFound = 3265;             // a field name the row does not have
inline constexpr long errNotUpdatable = 3251;             // write through a read-only recordset
inline constexpr long errNoCurrentRecord = 3021;          // field access at EOF
inline constexpr long errObjectClosed = 3704;             // use of a closed connection/recordset
inline constexpr long errObjectOpen = 3705;               // Open on what is open already

[[noreturn]] void raiseTypeMismatch();
}  // namespace store
