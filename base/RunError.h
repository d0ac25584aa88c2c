#pragma once
// The one error type of the program: a run-time error number and its description, as the
// standard error report shows them. Every layer reports its failures this way.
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

// Every number the program raises, by the name of the error it stands for.
inline constexpr long errInvalidCall = 5;                 // Invalid procedure call or argument
inline constexpr long errOverflow = 6;
inline constexpr long errOutOfMemory = 7;
inline constexpr long errSubscriptOutOfRange = 9;
inline constexpr long errTypeMismatch = 13;
inline constexpr long errInternal = 51;                   // an exception that is no RunError
inline constexpr long errPathAccess = 75;                 // Path/File access error
inline constexpr long errObjectNotSet = 91;               // a control used before it is created
inline constexpr long errObjectUnloaded = 364;            // a control put on an unloaded form
inline constexpr long errInvalidProperty = 380;           // Invalid property value
inline constexpr long errAlreadyShown = 400;              // modal show of a form that is up
inline constexpr long errInvalidPicture = 481;
inline constexpr long errNoCurrentRecord = 3021;          // field access at EOF
inline constexpr long errNotUpdatable = 3251;             // write through a read-only recordset
inline constexpr long errItemNotFound = 3265;             // a field name the row does not have
inline constexpr long errObjectClosed = 3704;             // use of a closed connection/recordset
inline constexpr long errObjectOpen = 3705;               // Open on what is open already
inline constexpr long errIndexOutOfBounds = 35600;        // a list item that is not there
inline constexpr long errProvider = -2147467259;          // 0x80004005, the database's own failures

[[noreturn]] void raiseTypeMismatch();
