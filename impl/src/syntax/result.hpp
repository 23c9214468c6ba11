// The one error a fallible step hands up, and the value-or-error result that carries it.
#pragma once

#include <string>
#include <utility>

#include "syntax/token.hpp"

namespace faultline {

struct SyntaxError {
    std::string message;
    Span start = CALL_SITE;
    Span end = CALL_SITE;
};

inline SyntaxError error_at(Span span, std::string message) { return SyntaxError{std::move(message), span, span}; }
inline SyntaxError error_spanned(Span first, Span last, std::string message) {
    return SyntaxError{std::move(message), first, last};
}

// A string literal token for `value`, escaped so the compiler reads back exactly `value`.
std::string quote_string(const std::string& value);

// A plain pair rather than a std::variant: the variant's visitation machinery, instantiated
// for every T, was the largest single cost of compiling the engine.
template <typename T>
class [[nodiscard]] Result {
   public:
    Result(T value) : value_(std::move(value)), ok_(true) {}
    Result(SyntaxError error) : error_(std::move(error)), ok_(false) {}

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    T& value() & { return value_; }
    T&& value() && { return std::move(value_); }
    const T& value() const& { return value_; }
    T& operator*() & { return value_; }
    T* operator->() { return &value_; }
    const SyntaxError& error() const& { return error_; }
    SyntaxError&& error() && { return std::move(error_); }

   private:
    T value_{};
    SyntaxError error_;
    bool ok_;
};

struct Unit {};
using Status = Result<Unit>;
inline Status success() { return Unit{}; }

}  // namespace faultline

// Pass an error up at once: `TRY(auto x, parse_thing(c));` or `TRY_STATUS(check(c));`.
#define FL_CONCAT_(a, b) a##b
#define FL_CONCAT(a, b) FL_CONCAT_(a, b)
#define TRY(decl, expr) TRY_IMPL_(FL_CONCAT(try_result_, __LINE__), decl, expr)
#define TRY_IMPL_(tmp, decl, expr)                   \
    auto tmp = (expr);                               \
    if (!tmp.ok()) return std::move(tmp).error();    \
    decl = std::move(tmp).value()
#define TRY_STATUS(expr)                                               \
    do {                                                               \
        auto try_status_ = (expr);                                     \
        if (!try_status_.ok()) return std::move(try_status_).error(); \
    } while (0)
