// The special members and the few functions tree.hpp declares, compiled once.
#include "syntax/tree.hpp"

namespace faultline {
namespace syntax {

bool Attribute::is(const char* name) const {
    // A raw `r#name` does not match `name`, because its text is stored without the `r#`.
    return !leading_colon && path.size() == 1 && !path[0].raw && path[0].text == name;
}

const Type& peel_groups(const Type& ty) {
    // The result refers to `ty` itself or to a node it keeps alive, so it must not outlive `ty`. A
    // group with no `elem` is returned as it stands.
    const Type* t = &ty;
    while (t->kind == TypeKind::Group && t->elem) t = t->elem.get();
    return *t;
}

// Lifetime and const parameters do not count: `<'a, const N: usize>` gives false.
bool Generics::has_type_params() const {
    for (const auto& p : params)
        if (p.kind == GenericParamKind::Type) return true;
    return false;
}

Attribute::Attribute() = default;
Attribute::~Attribute() = default;

Type::Type() = default;
Type::~Type() = default;

GenericParam::GenericParam() = default;
GenericParam::~GenericParam() = default;

Field::Field() = default;
Field::~Field() = default;

Variant::Variant() = default;
Variant::~Variant() = default;

DeriveInput::DeriveInput() = default;
DeriveInput::~DeriveInput() = default;

}  // namespace syntax
}  // namespace faultline
