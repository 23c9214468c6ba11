#include "syntax/vec.hpp"

#include <cstring>

namespace faultline {

void* grow_relocatable(void* data, std::size_t size, std::size_t& capacity, std::size_t at_least, std::size_t elem) {
    std::size_t fresh = capacity < 4 ? 4 : capacity * 2;
    if (fresh < at_least) fresh = at_least;
    if (fresh > std::size_t(-1) / elem) out_of_memory();
    // Here rather than through `regrow`: the commonest growth then costs one call less.
    void* out = allocate(fresh * elem);
    if (size != 0) std::memcpy(out, data, size * elem);
    if (data) release(data, capacity * elem);
    capacity = fresh;
    return out;
}

void free_buffer(void* data, std::size_t bytes) {
    if (data) release(data, bytes);
}

void* copy_buffer(const void* data, std::size_t bytes) {
    if (bytes == 0) return nullptr;
    void* out = allocate(bytes);
    std::memcpy(out, data, bytes);
    return out;
}

}  // namespace faultline
