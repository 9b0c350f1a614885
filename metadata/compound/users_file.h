// The user list of an information base (usrdef\users.usr): the users with their interface and
// rights profile, and the check of a password typed at login against the stored digest.
//
// The stored digest is the legacy file's own scheme (MD5 of the first ten upper-cased
// characters); it is kept only to read that file and is used for nothing else. The typed
// password is never logged or kept: the check wipes every copy it derives before returning.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pelmora77 {

struct UserRecord {
  std::u16string name;  // the login name
  std::u16string full_name;
  std::u16string optional_text;  // carried along, not interpreted
  std::u16string interface_name;
  std::u16string rights_name;
  std::string password_field;  // kNoPasswordMarker or 32 hexadecimal digits, as stored
  bool valid = false;
  std::u16string page;  // the "Page.N" stream that held the record
};

struct UserList {
  std::vector<UserRecord> users;  // sorted by name
  bool loaded = false;            // true only when the whole file was read
  std::u16string error;           // the failure text, empty on success
  std::string code;               // the failure's "users-file-..." code, empty on success
};

// Never throws for a damaged or missing file: loaded stays false, code names the defect and
// error gives the reader's text.
UserList read_users_file(const std::u16string& path);

// True when the password matches the record; every doubt answers false. Never throws.
bool verify_user_password(const UserRecord& record, const std::u16string& password);

namespace users_file {

// The stored password field of a user without a password: one fixed value of the file format.
inline constexpr const char* kNoPasswordMarker = "000";

// Windows-1251 text; the unassigned byte 0x98 becomes "?".
std::u16string decode_cp1251(const std::string& bytes);

// 32 upper-case hexadecimal digits of the stored digest of a password.
std::string password_digest(const std::u16string& password);

}  // namespace users_file

}  // namespace pelmora77
