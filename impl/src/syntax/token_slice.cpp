/*
 * Slices share one counted stream and point into its trees, so making one copies no tokens; a
 * partial run is copied out only when asked for as a stream.
 */
#include "syntax/token_slice.hpp"

namespace faultline {

FAULTLINE_TOKEN_INSTANCES()

TokenSlice::TokenSlice(TokenStream stream) : TokenSlice(make_rc<const TokenStream>(faultline::move(stream)), 0, 0) {
    trees.end_ = trees.begin_ + source_->size();
}

TokenSlice::TokenSlice(Rc<const TokenStream> source, std::size_t begin, std::size_t end)
    : source_(faultline::move(source)) {
    if (!source_) return;
    // Out-of-range bounds shrink to an empty run: with 5 trees, [7, 9) becomes [5, 5).
    if (end > source_->size()) end = source_->size();
    if (begin > end) begin = end;
    trees.begin_ = source_->trees.data() + begin;
    trees.end_ = source_->trees.data() + end;
}

const TokenStream& TokenSlice::stream() const {
    if (source_ && trees.size() == source_->size()) return *source_;
    if (!copy_) {
        TokenStream copy;
        copy.trees.append(trees.begin(), trees.end());
        copy_ = make_rc<const TokenStream>(faultline::move(copy));
    }
    return *copy_;
}

}  // namespace faultline
