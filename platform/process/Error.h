// A failure of the system or of a file as a value: the errno that says which kind it was, for a
// caller that decides on it ("the folder is gone", "the disk is full", "in use"), and the text
// an operator reads. ErrorOr<T> holds either the result or the error; it is shaped like
// std::expected (has_value, value, error, *, ->, value_or), so the day the project moves to
// C++23 it is a change of names.
#pragma once

#include <cassert>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <variant>

struct Error {
  // The errno of the failure; every failure carries the nearest one, also a refusal of the
  // program's own (EINVAL for the wrong kind of file, EFBIG for one too large).
  int code = 0;
  std::string text;

  // The system's own words for `code`.
  static Error FromErrno(int code) { return {code, std::strerror(code)}; }
};

template <class T>
class [[nodiscard]] ErrorOr {
 public:
  ErrorOr(T value) : held_(std::in_place_index<0>, std::move(value)) {}
  ErrorOr(Error error) : held_(std::in_place_index<1>, std::move(error)) {}

  bool has_value() const { return held_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & {
    assert(has_value() && "the value of a failure was asked for");
    return std::get<0>(held_);
  }
  const T& value() const& {
    assert(has_value() && "the value of a failure was asked for");
    return std::get<0>(held_);
  }
  T&& value() && {
    assert(has_value() && "the value of a failure was asked for");
    return std::get<0>(std::move(held_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  template <class U>
  T value_or(U&& otherwise) const& {
    return has_value() ? std::get<0>(held_) : static_cast<T>(std::forward<U>(otherwise));
  }

  const Error& error() const {
    assert(!has_value() && "the error of a success was asked for");
    return std::get<1>(held_);
  }

  // Equal to a value when it holds one equal to it; a failure equals no value.
  template <class U>
  friend bool operator==(const ErrorOr& held, const U& other) {
    return held.has_value() && held.value() == other;
  }

 private:
  std::variant<T, Error> held_;
};

// A step that gives nothing back but may fail.
template <>
class [[nodiscard]] ErrorOr<void> {
 public:
  ErrorOr() = default;
  ErrorOr(Error error) : error_(std::move(error)) {}

  bool has_value() const { return !error_; }
  explicit operator bool() const { return has_value(); }

  const Error& error() const {
    assert(error_ && "the error of a success was asked for");
    return *error_;
  }

 private:
  std::optional<Error> error_;
};
