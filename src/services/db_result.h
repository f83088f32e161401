/*
 * Holds either a value or an error text; a default instance counts as failed with "not run" until
 * success() or failure() fills it. success() clears the error and failure() never stores an empty
 * one, so a failed result always has text to show and a successful one shows none. The void
 * specialization keeps the same rules with a flag in place of the optional.
 */
#pragma once
// The outcome of one book-database call: a value, or the error text that
// stopped it. Nothing is thrown across the worker boundary.
#include <QString>
#include <optional>
#include <utility>

template <typename T>
class DbResult {
public:
  DbResult() : error_(QStringLiteral("not run")) {}
  static DbResult success(T value) {
    DbResult r;
    r.value_ = std::move(value);
    r.error_.clear();
    return r;
  }
  static DbResult failure(QString error) {
    DbResult r;
    // An empty text is replaced, so error() on a failure is never empty.
    r.error_ = error.isEmpty() ? QStringLiteral("unknown error") : std::move(error);
    return r;
  }
  [[nodiscard]] bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Only meaningful when ok().
  [[nodiscard]] const T &value() const { return *value_; }
  [[nodiscard]] T &value() { return *value_; }
  // The fallback is taken by value and moved out only when no value is held.
  [[nodiscard]] T valueOr(T fallback) const { return value_ ? *value_ : std::move(fallback); }
  [[nodiscard]] const QString &error() const { return error_; }

private:
  std::optional<T> value_;
  QString error_;
};

template <>
class DbResult<void> {
public:
  DbResult() : error_(QStringLiteral("not run")) {}
  static DbResult success() {
    DbResult r;
    r.ok_ = true;
    r.error_.clear();
    return r;
  }
  static DbResult failure(QString error) {
    DbResult r;
    r.error_ = error.isEmpty() ? QStringLiteral("unknown error") : std::move(error);
    return r;
  }
  [[nodiscard]] bool ok() const { return ok_; }
  explicit operator bool() const { return ok(); }
  [[nodiscard]] const QString &error() const { return error_; }

private:
  bool ok_ = false;
  QString error_;
};
