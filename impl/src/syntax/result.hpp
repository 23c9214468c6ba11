// The one error a fallible step hands up, and the value-or-error result that carries it.
#pragma once

#include <string>
#include <utility>
#include <variant>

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

// `::core::compile_error! { "message" }`: the path and `!` at the start span, the brace
// group and the literal at the end span, so the compiler underlines start..end.
TokenStream to_compile_error(const SyntaxError& error);

// A string literal token for `value`, escaped so the compiler reads back exactly `value`.
std::string quote_string(const std::string& value);

template <typename T>
class [[nodiscard]] Result {
   public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(SyntaxError error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    const T& value() const& { return std::get<0>(v_); }
    T& operator*() & { return value(); }
    T* operator->() { return &value(); }
    const SyntaxError& error() const& { return std::get<1>(v_); }
    SyntaxError&& error() && { return std::get<1>(std::move(v_)); }

   private:
    std::variant<T, SyntaxError> v_;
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
