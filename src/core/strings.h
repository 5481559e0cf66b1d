#pragma once
// The string functions the handlers use. Strings are UTF-8 (file names may
// hold other bytes: each byte that is not part of a valid UTF-8 character
// counts as one character).

#include <string>

namespace core {

// The string without its leading and trailing space characters (U+0020).
std::string Trim(const std::string& s);
// The first or last `count` characters.
std::string Left(const std::string& s, std::size_t count);
std::string Right(const std::string& s, std::size_t count);
// The length in characters.
std::size_t Len(const std::string& s);

// The bytes as valid UTF-8: each byte that does not belong to a valid
// character becomes U+FFFD, so that a name can always be shown.
std::string ValidUtf8(const std::string& s);

}  // namespace core
