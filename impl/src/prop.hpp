// Which field plays which role: source, backtrace, `From`.
#pragma once

#include <vector>

#include "ast.hpp"

namespace faultline {

const Field* from_field(const std::vector<Field>& fields);
const Field* source_field(const std::vector<Field>& fields);
const Field* backtrace_field(const std::vector<Field>& fields);
const Field* distinct_backtrace_field(const Field& backtrace, const Field* from);
bool type_is_backtrace(const Type& ty);

}  // namespace faultline
