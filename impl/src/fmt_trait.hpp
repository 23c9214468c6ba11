// The formatting traits a placeholder's spec asks for.
#pragma once

namespace faultline {

// In the order their bounds sort by.
enum class Trait { Debug, Display, Octal, LowerHex, UpperHex, Pointer, Binary, LowerExp, UpperExp };

}  // namespace faultline
