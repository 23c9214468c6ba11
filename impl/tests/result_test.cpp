// The value-or-error result: each side can be read only when it is the one held.
#include "syntax/result.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/testkit.hpp"

namespace faultline {
namespace {

TEST(Result, EachSideReadsWhenHeld) {
    // The result converts implicitly from a plain value and from what `error_at` returns, so a
    // function can return either one directly.
    Result<std::string> fine = std::string("value");
    Result<std::string> failed = error_at(CALL_SITE, "broken");
    ASSERT_TRUE(fine.ok());
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(fine.value(), "value");
    EXPECT_EQ(fine->size(), 5u);
    EXPECT_EQ(failed.error().message, "broken");
}

// Reading the side that is not held must end in an internal error naming the wrong read.
// `value()`, the dereference and the calls on rvalues are tried one by one, since a check in one
// says nothing of the others.
TEST(Result, ReadingTheOtherSideIsAnInternalError) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check is compiled only into debug and test builds";
#else
    Result<std::string> fine = std::string("value");
    Result<std::string> failed = error_at(CALL_SITE, "broken");
    const std::string value_read = "internal error: the value of a failed result was read";
    const std::string error_read = "internal error: the error of a successful result was read";
    EXPECT_EQ(testkit::fault_of([&] { (void)failed.value(); }), value_read);
    EXPECT_EQ(testkit::fault_of([&] { (void)*failed; }), value_read);
    // The move only selects the rvalue overload. The fault comes before anything is taken out, so
    // `failed` still gives its message below.
    EXPECT_EQ(testkit::fault_of([&] { (void)std::move(failed).value(); }), value_read);
    EXPECT_EQ(testkit::fault_of([&] { (void)fine.error(); }), error_read);
    EXPECT_EQ(testkit::fault_of([&] { (void)std::move(fine).error(); }), error_read);
    // Both sides are intact after the faults.
    EXPECT_EQ(fine.value(), "value");
    EXPECT_EQ(failed.error().message, "broken");
#endif
}

}  // namespace
}  // namespace faultline
