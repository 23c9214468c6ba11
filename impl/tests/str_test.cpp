#include "syntax/str.hpp"

#include <gtest/gtest.h>
#include <malloc.h>

#include <string>

#include "support/testkit.hpp"
#include "syntax/vec.hpp"

namespace faultline {
namespace {

// Lengths on both sides of the inline buffer, and far past it.
const std::size_t LENGTHS[] = {0, 1, 14, 15, 16, 17, 31, 32, 100, 1000};

std::string pattern(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

TEST(Str, CopiesMovesAndAssignsKeepTheBytes) {
    for (std::size_t n : LENGTHS) {
        const std::string want = pattern(n);
        Str a(want.data(), want.size());
        ASSERT_EQ(a.size(), n);
        EXPECT_EQ(std::string(a.c_str()), want) << n;  // terminated
        Str copy = a;
        EXPECT_EQ(copy, want) << n;
        Str moved = std::move(copy);
        EXPECT_EQ(moved, want) << n;
        EXPECT_TRUE(copy.empty()) << n;
        copy = moved;  // a moved-from string is usable again
        EXPECT_EQ(copy, want) << n;
        Str other("x");
        other = std::move(moved);
        EXPECT_EQ(other, want) << n;
        Str& same = other;
        other = same;
        EXPECT_EQ(other, want) << n;
        other = "short";
        EXPECT_EQ(other, "short") << n;
    }
}

TEST(Str, AppendsGrowAcrossTheInlineBufferAndFromItself) {
    for (std::size_t n : LENGTHS) {
        Str s;
        std::string want;
        for (std::size_t i = 0; i < n; ++i) {
            s += static_cast<char>('0' + i % 10);
            want += static_cast<char>('0' + i % 10);
        }
        EXPECT_EQ(s, want);
        s.append(s.data(), s.size());  // the source lies inside the string that grows
        want += want;
        EXPECT_EQ(s, want) << n;
        EXPECT_EQ(s.c_str()[s.size()], '\0');
    }
}

// A Vec moves strings, and trees holding them, by copying their bytes when it grows: both
// inline and heap texts must come through every regrowth intact, and stay writable.
TEST(Str, StringsAndTreesComeThroughTheirVecGrowing) {
    Vec<Str> strs;
    Vec<TokenTree> trees;
    for (std::size_t i = 0; i < 600; ++i) {
        strs.push_back(Str(pattern(LENGTHS[i % 10]).c_str()));
        trees.push_back(make_ident(Str(pattern(LENGTHS[(i + 3) % 10]).c_str()), CALL_SITE, false));
    }
    for (std::size_t i = 0; i < 600; ++i) {
        ASSERT_EQ(std::string(strs[i]), pattern(LENGTHS[i % 10])) << i;
        ASSERT_EQ(std::string(trees[i].text), pattern(LENGTHS[(i + 3) % 10])) << i;
        strs[i] += "!";
        ASSERT_EQ(std::string(strs[i]), pattern(LENGTHS[i % 10]) + "!") << i;
    }
}

TEST(Str, ConcatenatesComparesAndSearches) {
    Str a = "alpha";
    EXPECT_EQ("[" + a + "]", "[alpha]");
    EXPECT_EQ(a + '!' + std::string(" beta"), "alpha! beta");
    EXPECT_TRUE(Str("abc") < Str("abd"));
    EXPECT_TRUE(Str("ab") < Str("abc"));
    EXPECT_FALSE(Str("abc") < Str("abc"));
    EXPECT_TRUE(Str("") < Str("a"));
    EXPECT_NE(Str("abc"), "ab");
    EXPECT_EQ(Str("a\"b\"c").rfind('"'), 3u);
    EXPECT_EQ(Str("abc").rfind('x'), Str::npos);
    EXPECT_EQ(Str("a}b}").find('}'), 1u);
    EXPECT_EQ(Str("a}b}").find('}', 2), 3u);
    EXPECT_EQ(Str("abcabd").find("abd"), 3u);
    EXPECT_EQ(Str("ab").find("abc"), Str::npos);
    EXPECT_EQ(Str("abcdef").substr(2, 3), "cde");
    EXPECT_EQ(Str("abc").substr(1), "bc");
    EXPECT_EQ(Str("abc").substr(5), "");  // past the end: empty, no fault
    EXPECT_EQ(Str(3, '#'), "###");
    EXPECT_TRUE(Str("r#type").starts_with("r#"));
    EXPECT_FALSE(Str("r").starts_with("r#"));
}

TEST(Str, MeetsTheStandardStringsBothWays) {
    std::string from = Str("engine");
    EXPECT_EQ(from, "engine");
    Str back = std::string(40, 'z');
    EXPECT_EQ(back.size(), 40u);
    EXPECT_EQ(std::string("lib") + Str("rary"), "library");
}

TEST(StrView, SlicesAndFinds) {
    StrView v = "{name:?}";
    EXPECT_EQ(v.find(':'), 5u);
    EXPECT_EQ(v.find('x'), StrView::npos);
    EXPECT_EQ(v.substr(1, 4), "name");
    EXPECT_EQ(v.substr(100), "");
    v.remove_prefix(6);
    EXPECT_EQ(v, "?}");
    EXPECT_EQ(v.front(), '?');
    EXPECT_EQ(v.back(), '}');
}

TEST(Str, DecimalDigits) {
    const struct {
        std::uint64_t value;
        const char* text;
    } cases[] = {
        {0, "0"}, {7, "7"}, {10, "10"}, {4294967295u, "4294967295"}, {18446744073709551615u, "18446744073709551615"}};
    for (const auto& c : cases) EXPECT_EQ(decimal(c.value), c.text);
}

TEST(Fault, ReachesTheInnermostGuardWithItsMessage) {
    EXPECT_EQ(testkit::fault_of([] { internal_error(Str("internal error: ") + "something"); }),
              "internal error: something");
    EXPECT_EQ(testkit::fault_of([] { internal_error("internal error: literal"); }), "internal error: literal");
    EXPECT_EQ(testkit::fault_of([] {}), "");
    // A long message is cut to what the fault's buffer holds, never overrun.
    std::string cut = testkit::fault_of([] { internal_error(Str(pattern(5000).c_str())); });
    EXPECT_EQ(cut, pattern(5000).substr(0, 1023));
    // An inner guard catches its own fault; the outer body then goes on and returns.
    std::string inner;
    int after = 0;
    std::string outer = testkit::fault_of([&] {
        inner = testkit::fault_of([] { internal_error("internal error: inner"); });
        after = 1;
    });
    EXPECT_EQ(inner, "internal error: inner");
    EXPECT_EQ(after, 1);
    EXPECT_EQ(outer, "");
    // After an inner guard returns, a fault goes to the outer one.
    outer = testkit::fault_of([&] {
        inner = testkit::fault_of([] {});
        internal_error("internal error: outer");
    });
    EXPECT_EQ(inner, "");
    EXPECT_EQ(outer, "internal error: outer");
}

// What malloc holds for the program now, in bytes.
std::size_t malloc_in_use() { return mallinfo2().uordblks; }

TEST(Arena, FreesEverythingWhenItEnds_AFaultsLeftoversToo) {
#ifdef FAULTLINE_TEST_LSAN
    GTEST_SKIP() << "under AddressSanitizer the arena stands aside so that every block stays checked";
#else
    auto derive_that_faults = [] {
        ArenaScope arena;
        std::string fault = testkit::fault_of([] {
            Vec<Str> kept;
            for (int i = 0; i < 20000; ++i) kept.push_back(Str(pattern(i % 300).c_str()));
            Vec<std::uint8_t> big(100000);
            internal_error("internal error: midway");
        });
        EXPECT_EQ(fault, "internal error: midway");
        // Token streams dropped inside the arena leave their trees to it, shared groups too.
        {
            TokenStream shared = testkit::tokens("a (b [c {d}]) \"a literal longer than inline\"");
            for (int i = 0; i < 500; ++i) {
                TokenStream nested;
                nested.push(make_group(Delimiter::Parenthesis, shared, CALL_SITE));
                nested.append(shared);
                shared = nested;
            }
        }
        // A size its link header would wrap is exhaustion.
        EXPECT_EQ(testkit::fault_of([] { (void)allocate(std::size_t(-1) - 8); }),
                  "internal error: out of memory in the derive");
        // A block given back is the next one of its size handed out.
        void* a = allocate(40);
        release(a, 40);
        EXPECT_EQ(allocate(33), a);
        // Above 512 bytes the classes are powers of two, up to 8 KB.
        void* medium = allocate(3000);
        release(medium, 3000);
        EXPECT_EQ(allocate(2100), medium);
        void* top = allocate(8192);
        release(top, 8192);
        EXPECT_NE(allocate(8193), top);
        EXPECT_EQ(allocate(4097), top);
        // Large blocks are freed on the spot, or when the arena ends.
        std::size_t held = malloc_in_use();
        void* big = allocate(1 << 20);
        release(big, 1 << 20);
        EXPECT_LT(malloc_in_use(), held + 4096);
        (void)allocate(1 << 20);
        EXPECT_GT(malloc_in_use(), held + (1 << 20));
    };
    derive_that_faults();  // first-use allocations of the runtime and the test framework
    std::size_t before = malloc_in_use();
    derive_that_faults();
    EXPECT_EQ(malloc_in_use(), before);
#endif
}

TEST(Fault, ExhaustedMemoryIsAFault) {
    EXPECT_EQ(testkit::fault_of([] { (void)allocate_array(std::size_t(-1) / 2, 4); }),
              "internal error: out of memory in the derive");
    Vec<std::uint64_t> v;
    EXPECT_EQ(testkit::fault_of([&] { v.reserve(std::size_t(-1) / 4); }),
              "internal error: out of memory in the derive");
    EXPECT_TRUE(v.empty());
    Str s;
    EXPECT_EQ(testkit::fault_of([&] { s.reserve(std::size_t(-1) / 2); }),
              "internal error: out of memory in the derive");
}

}  // namespace
}  // namespace faultline
