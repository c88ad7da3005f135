// The one error type of the program: a reason, the message a user reads (UTF-8), and Result<T>,
// a value or the reason there is none. Lower layers return these; only src/app/ turns a reason
// into a message box, a stderr line or a line of a run report.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace lp {

struct Reason {
  std::string message;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Reason reason) : v_(std::move(reason)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Reason& reason() const { return std::get<1>(v_); }

 private:
  std::variant<T, Reason> v_;
};

// An operation with no value: success, or the reason it failed.
struct Done {};
using Status = Result<Done>;
inline Status ok() { return Done{}; }

}  // namespace lp
