// The value-or-error result: each side can be read only when it is the one held.
#include "syntax/result.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace faultline {
namespace {

TEST(Result, EachSideReadsWhenHeld) {
    Result<std::string> fine = std::string("value");
    Result<std::string> failed = error_at(CALL_SITE, "broken");
    ASSERT_TRUE(fine.ok());
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(fine.value(), "value");
    EXPECT_EQ(fine->size(), 5u);
    EXPECT_EQ(failed.error().message, "broken");
}

TEST(Result, ReadingTheOtherSideIsAnInternalError) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check is compiled only into debug and test builds";
#else
    Result<std::string> fine = std::string("value");
    Result<std::string> failed = error_at(CALL_SITE, "broken");
    EXPECT_THROW((void)failed.value(), InternalError);
    EXPECT_THROW((void)*failed, InternalError);
    EXPECT_THROW((void)std::move(failed).value(), InternalError);
    EXPECT_THROW((void)fine.error(), InternalError);
    EXPECT_THROW((void)std::move(fine).error(), InternalError);
#endif
}

}  // namespace
}  // namespace faultline
