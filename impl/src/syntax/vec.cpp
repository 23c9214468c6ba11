/*
 * Growth, handover and freeing of a raw buffer, with the element size passed in by the caller
 * because the buffer does not record it; the same size must be given each time, since it also sets
 * the byte count released.
 */
#include "syntax/vec.hpp"

#include "syntax/cstd.hpp"

namespace faultline {

void VecBuffer::grow_bytes(std::size_t at_least, std::size_t elem) {
    std::size_t capacity = capacity_ < 4 ? 4 : capacity_ * 2;
    if (capacity < at_least) capacity = at_least;
    // Dividing keeps the check itself from overflowing, as `capacity * elem` could.
    if (capacity > std::size_t(-1) / elem) out_of_memory();
    // Here rather than through `try_regrow`: the commonest growth then costs one call less.
    void* fresh = allocate(capacity * elem);
    if (size_ != 0) cstd::memcpy(fresh, data_, size_ * elem);
    if (data_) release(data_, capacity_ * elem);
    data_ = fresh;
    capacity_ = capacity;
}

void* VecBuffer::end_slot(std::size_t elem) {
    if (size_ == capacity_) grow_bytes(size_ + 1, elem);
    return static_cast<char*>(data_) + size_ * elem;
}

void VecBuffer::move_bytes(VecBuffer& other, std::size_t elem) {
    // Without this, a self-move would free the buffer and its elements' bytes.
    if (this == &other) return;
    free_bytes(elem);
    take_bytes(other);
}

void* VecBuffer::push_slot(std::size_t elem) {
    void* at = end_slot(elem);
    ++size_;
    return at;
}

// Overwrites this buffer's fields without freeing, so whatever it held must already be released.
void VecBuffer::take_bytes(VecBuffer& other) {
    *this = other;
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
}

void VecBuffer::free_destroying(void (*destroy)(void*), std::size_t elem) {
    while (size_ > 0) destroy(static_cast<char*>(data_) + --size_ * elem);
    free_bytes(elem);
}

void VecBuffer::free_bytes(std::size_t elem) {
    if (data_) release(data_, capacity_ * elem);
    data_ = nullptr;
    size_ = capacity_ = 0;
}

}  // namespace faultline
