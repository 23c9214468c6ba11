// The special members tree.hpp declares, compiled once.
#include "syntax/tree.hpp"

namespace faultline {
namespace syntax {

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
