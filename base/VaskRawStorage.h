// Raw element storage shared by the array-backed container templates: allocation with an
// overflow-checked size, and relocation by move construction followed by destruction.
#ifndef VASK_RAW_STORAGE_H
#define VASK_RAW_STORAGE_H

#include <stddef.h>
#include <stdint.h>

#include <new>
#include <utility>

namespace vaskRawStorage
{

// Room for count elements of T, uninitialised; null when out of memory or too large.
template <typename T> T* Allocate(int64_t count)
{
    if (count <= 0 || static_cast<uint64_t>(count) > SIZE_MAX / sizeof(T)) {
        return nullptr;
    }
    size_t bytes = static_cast<size_t>(count) * sizeof(T);
    if (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
        return static_cast<T*>(::operator new(bytes, std::align_val_t(alignof(T)), std::nothrow));
    }
    return static_cast<T*>(::operator new(bytes, std::nothrow));
}

template <typename T> void Free(T* storage)
{
    if (storage == nullptr) {
        return;
    }
    if (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
        ::operator delete(static_cast<void*>(storage), std::align_val_t(alignof(T)));
    } else {
        ::operator delete(static_cast<void*>(storage));
    }
}

// Moves the element at from into the empty slot to; from is left empty.
template <typename T> void Relocate(T* to, T* from)
{
    ::new (static_cast<void*>(to)) T(std::move(*from));
    from->~T();
}

} // namespace vaskRawStorage

#endif
