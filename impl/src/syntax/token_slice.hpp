// A run of token trees inside a shared stream: what a syntax node keeps of the tokens it
// was parsed from. A type nested n levels deep would cost O(n^2) if every level copied its
// own tokens; slices of one shared stream keep it O(n).
#pragma once

#include "syntax/cstd.hpp"
#include "syntax/rc.hpp"
#include "syntax/token.hpp"

namespace faultline {

class TokenSlice {
   public:
    using relocatable = void;  // syntax/core.hpp
    // The trees, read in place: `for (const TokenTree& t : slice.trees)`.
    class Trees {
       public:
        const TokenTree* begin() const { return begin_; }
        const TokenTree* end() const { return end_; }
        std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
        bool empty() const { return begin_ == end_; }
        const TokenTree& operator[](std::size_t i) const { return begin_[i]; }
        const TokenTree& front() const { return *begin_; }
        const TokenTree& back() const { return end_[-1]; }

       private:
        friend class TokenSlice;
        const TokenTree* begin_ = nullptr;
        const TokenTree* end_ = nullptr;
    };

    TokenSlice() = default;
    // A slice owning a stream of its own; implicit, so a node's tokens can be assigned
    // from a stream.
    TokenSlice(TokenStream stream);
    // Trees [begin, end) of `source`.
    TokenSlice(Rc<const TokenStream> source, std::size_t begin, std::size_t end);

    Trees trees;

    bool empty() const { return trees.empty(); }
    std::size_t size() const { return trees.size(); }
    // The trees as a stream; copied out once, on first use, unless the slice is a whole
    // stream (an empty slice too gets a stream of its own, which lives as long as it).
    const TokenStream& stream() const;
    operator const TokenStream&() const { return stream(); }

   private:
    Rc<const TokenStream> source_;
    mutable Rc<const TokenStream> copy_;
};

}  // namespace faultline
