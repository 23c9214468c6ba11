// The one error a fallible step hands up, and the value-or-error result that carries it.
//
// Error styles, by where they are used: a misuse of the derive is a `SyntaxError` in a
// `Result` (or a `Status`), passed up with FAULTLINE_TRY; the recursive parsers return a
// bool and leave the error in an out-parameter, because a `Result` per call would double
// the stack each nesting level costs; the tests' lexer returns its own `LexResult`; a fault
// of the derive itself leaves by `internal_error` (syntax/fault.hpp) to the C entry's guard.
#pragma once

#include "syntax/core.hpp"
#include "syntax/token.hpp"

namespace faultline {

struct SyntaxError {
    using relocatable = void;  // syntax/core.hpp
    Str message;
    Span start = CALL_SITE;
    Span end = CALL_SITE;
};

// Out of line (result.cpp), with a form for the literal messages most errors have: an
// error is built at hundreds of places, and each inlined copy is code to compile.
SyntaxError error_at(Span span, Str message);
SyntaxError error_at(Span span, const char* message);
SyntaxError error_spanned(Span first, Span last, const char* message);

// A string literal token for `value`, escaped so the compiler reads back exactly `value`.
Str quote_string(const Str& value);

// Throws the internal error for reading the value of an error (`wanted_value`) or the
// error of a value.
[[noreturn]] void result_misused(bool wanted_value);

// A tagged union rather than a std::variant: the variant's visitation machinery,
// instantiated for every T, was the largest single cost of compiling the engine. Only the
// side held is ever built, so a failed result of a large model type builds no empty model.
template <typename T>
class [[nodiscard]] Result {
   public:
    Result(T value) : ok_(true) { new (&value_) T(faultline::move(value)); }
    Result(SyntaxError error) : ok_(false) { new (&error_) SyntaxError(faultline::move(error)); }
    Result(Result&& other) noexcept : ok_(other.ok_) {
        if (ok_)
            new (&value_) T(faultline::move(other.value_));
        else
            new (&error_) SyntaxError(faultline::move(other.error_));
    }
    Result(const Result& other) : ok_(other.ok_) {
        if (ok_)
            new (&value_) T(other.value_);
        else
            new (&error_) SyntaxError(other.error_);
    }
    Result& operator=(Result other) noexcept {
        destroy();
        new (this) Result(faultline::move(other));
        return *this;
    }
    ~Result() { destroy(); }

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    // Only on a result that holds what is asked for: reading the other side is an
    // internal error, never a read of storage that was not built.
    T& value() & { return (expect(true), value_); }
    T&& value() && { return (expect(true), faultline::move(value_)); }
    const T& value() const& { return (expect(true), value_); }
    T& operator*() & { return value(); }
    T* operator->() { return &value(); }
    const SyntaxError& error() const& { return (expect(false), error_); }
    SyntaxError&& error() && { return (expect(false), faultline::move(error_)); }

   private:
    void expect(bool ok) const {
        if (ok_ != ok) result_misused(ok);
    }
    void destroy() {
        if (ok_)
            value_.~T();
        else
            error_.~SyntaxError();
    }

    union {
        T value_;
        SyntaxError error_;
    };
    bool ok_;
};

struct Unit {};
using Status = Result<Unit>;
// Only the tests' forms of the engine's steps return a `Status` (tests/support/results.cpp),
// so that no unit of a clean build instantiates one.
Status success();

}  // namespace faultline

// Pass an error up at once: `FAULTLINE_TRY(auto x, parse_thing(c));` declares or assigns
// `x`; `FAULTLINE_TRY_STATUS(check(c));` is one statement wherever a statement may stand.
// FAULTLINE_TRY is two statements and a declaration, so it cannot be the lone body of an
// `if` or a loop: the compiler rejects that use, since its temporary goes out of scope.
#define FAULTLINE_CONCAT_(a, b) a##b
#define FAULTLINE_CONCAT(a, b) FAULTLINE_CONCAT_(a, b)
#define FAULTLINE_TRY(decl, expr) FAULTLINE_TRY_IMPL_(FAULTLINE_CONCAT(faultline_try_, __LINE__), decl, expr)
#define FAULTLINE_TRY_IMPL_(tmp, decl, expr)            \
    auto tmp = (expr);                                  \
    if (!tmp.ok()) return faultline::move(tmp).error(); \
    decl = faultline::move(tmp).value()
#define FAULTLINE_TRY_STATUS(expr)                                                              \
    do {                                                                                        \
        auto faultline_try_status_ = (expr);                                                    \
        if (!faultline_try_status_.ok()) return faultline::move(faultline_try_status_).error(); \
    } while (0)
