// A value, or the reason it could not be had: what every operation of the
// core and of the tools that can fail returns. The reason is in words for
// the user ("No space left on device", "6000 bytes, a program template has
// 6573"); whoever shows the failure decides how.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace calcfile {

// Why something failed.
struct Error {
  std::string reason;
};

inline Error Fail(std::string reason) {
  return Error{std::move(reason)};
}

// Marked [[nodiscard]]: a result is used, or discarded visibly with a reason.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() {
    assert(ok());
    return std::get<0>(state_);
  }
  const T& value() const {
    assert(ok());
    return std::get<0>(state_);
  }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const std::string& reason() const {
    assert(!ok());
    return std::get<1>(state_).reason;
  }
  const Error& error() const {
    assert(!ok());
    return std::get<1>(state_);
  }

 private:
  std::variant<T, Error> state_;
};

// Success without a value, or the reason of the failure.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : failed_(true), error_(std::move(error)) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }

  const std::string& reason() const {
    assert(failed_);
    return error_.reason;
  }
  const Error& error() const {
    assert(failed_);
    return error_;
  }

 private:
  bool failed_ = false;
  Error error_;
};

using Status = Result<void>;

}  // namespace calcfile
