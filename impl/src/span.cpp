// Where generated code that names a field points.
#include "ast.hpp"

namespace faultline {

Span member_span(const Member& member) { return member.named() ? member.ident->span : member.span; }

}  // namespace faultline
