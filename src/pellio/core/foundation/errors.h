#pragma once

#include <stdexcept>
#include <string>

namespace pellio {

// A value that the user typed or a caller passed is not acceptable.
class InvalidValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Something that must exist (a file, a row) is missing.
class NotFoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A database constraint was violated (duplicate name, dangling reference).
class IntegrityError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace pellio
