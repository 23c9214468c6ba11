// The syntax nodes' copies and moves, which the engine never makes (syntax/tree.hpp):
// only the tests and tools, which link this, build nodes by hand and pass them around.
// With them the parser's members that only tests call (syntax/cursor.hpp).
#include "syntax/cursor.hpp"
#include "syntax/tree.hpp"

namespace faultline {

SyntaxError Parser::error(Str message) const { return error_at(span(), faultline::move(message)); }

TokenStream Parser::take_rest() {
    TokenStream out;
    while (const TokenTree* t = take_token_tree()) out.trees.push_back(*t);
    return out;
}

}  // namespace faultline

namespace faultline {
namespace syntax {

#define FAULTLINE_NODE_COPIES(Node)               \
    Node::Node(const Node&) = default;            \
    Node::Node(Node&&) noexcept = default;        \
    Node& Node::operator=(const Node&) = default; \
    Node& Node::operator=(Node&&) = default;

FAULTLINE_NODE_COPIES(Attribute)
FAULTLINE_NODE_COPIES(Type)
FAULTLINE_NODE_COPIES(GenericParam)
FAULTLINE_NODE_COPIES(Field)
FAULTLINE_NODE_COPIES(Variant)
FAULTLINE_NODE_COPIES(DeriveInput)

#undef FAULTLINE_NODE_COPIES

}  // namespace syntax
}  // namespace faultline
