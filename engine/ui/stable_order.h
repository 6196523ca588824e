#pragma once
// A stable sort that never allocates, for the UI's short per-frame lists (root canvases,
// raycast hits): std::stable_sort asks the heap for a buffer even for one element, and these
// lists are sorted every frame. Insertion sort: linear on an already ordered list, which is
// what a frame usually hands it.

#include <iterator>
#include <utility>

namespace engine {

template <class Iterator, class Less>
void StableOrder(Iterator first, Iterator last, Less less) {
    if (first == last) return;
    for (Iterator i = std::next(first); i != last; ++i) {
        auto value = std::move(*i);
        Iterator j = i;
        for (; j != first && less(value, *std::prev(j)); --j) *j = std::move(*std::prev(j));
        *j = std::move(value);
    }
}

}  // namespace engine
