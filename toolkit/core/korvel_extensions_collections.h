#pragma once
// Picking, shuffling, membership and queue helpers on collections, and child collection.
// KorvelExtensions is a namespace other headers add to (scene and math helpers, the state
// table builders), so calls read KorvelExtensions::Shuffle(...).
//
// Two random sources, on purpose:
//   - Rand, RandToEnd, Rand(Vector2), RandomBetween and RandomRotateY draw from the shared
//     engine::Random, so they follow the run's seed and advance it;
//   - Shuffle builds its own engine::Prng on every call: with `mix` false it is seeded with
//     `seed`, so the same seed and length always give the same permutation, on every call
//     and in every run; with `mix` true it is seeded from the clock.
//
// Arrays and lists: the array form of Shuffle works in place on a span (or a std::array, or
// a built-in array); the list form takes a const std::vector and returns a shuffled copy.
// A vector that stands for a fixed array is shuffled in place with Shuffle(std::span(v)).
//
// Nothing is checked beyond what a container would check: an index with no element behind
// it throws std::out_of_range and changes nothing.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <ranges>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/scene/game_object.h"

namespace Korvel::KorvelExtensions {

namespace detail {

template <class R>
concept Indexable = std::ranges::random_access_range<R> && std::ranges::sized_range<R>;

template <Indexable R>
std::ranges::range_value_t<R> At(R& list, int index, const char* who) {
    const auto count = static_cast<int64_t>(std::ranges::size(list));
    if (index < 0 || index >= count)
        throw std::out_of_range(std::string(who) + ": index " + std::to_string(index) +
                                " is out of range for " + std::to_string(count) + " elements");
    return std::ranges::begin(list)[index];
}

// Different on every call, even two in the same clock tick.
uint64_t ClockSeed();

template <Indexable R>
void ShuffleInPlace(R& array, int seed, bool mix) {
    const int n = static_cast<int>(std::ranges::size(array));
    if (n < 2) return;
    engine::Prng prng(mix ? ClockSeed() : static_cast<uint64_t>(static_cast<uint32_t>(seed)));
    const auto first = std::ranges::begin(array);
    for (int i = 0; i < n - 1; ++i) std::ranges::iter_swap(first + i, first + prng.Range(i, n));
}

}  // namespace detail

// -- random picks from the shared source --

// An element at an index drawn from [start, count). A `start` at or past the count has no
// element to give and throws std::out_of_range.
template <detail::Indexable R>
std::ranges::range_value_t<R> Rand(R&& list, int start = 0) {
    const int count = static_cast<int>(std::ranges::size(list));
    if (start >= count) start = count;
    return detail::At(list, engine::Random::Range(start, count), "Rand");
}

// An element at an index drawn from [0, end), `end` lowered to the count; with `end` 0
// (the default) always the first element. Throws std::out_of_range on an empty list.
template <detail::Indexable R>
std::ranges::range_value_t<R> RandToEnd(R&& list, int end = 0) {
    const int count = static_cast<int>(std::ranges::size(list));
    if (end >= count) end = count;
    return detail::At(list, engine::Random::Range(0, end), "RandToEnd");
}

// A float between v2.x and v2.y, both ends included; x may be the larger.
float Rand(engine::Vector2 v2);
float RandomBetween(engine::Vector2 vec);

// Turns the object about its own up axis by a random 0..360 degrees.
void RandomRotateY(engine::Transform& tran);

// -- shuffles --

// In place; returns the same array.
template <class T, std::size_t Extent>
std::span<T, Extent> Shuffle(std::span<T, Extent> array, int seed = 1987, bool mix = false) {
    detail::ShuffleInPlace(array, seed, mix);
    return array;
}
template <class T, std::size_t N>
std::array<T, N>& Shuffle(std::array<T, N>& array, int seed = 1987, bool mix = false) {
    detail::ShuffleInPlace(array, seed, mix);
    return array;
}
template <class T, std::size_t N>
auto Shuffle(T (&array)[N], int seed = 1987, bool mix = false) -> T (&)[N] {
    detail::ShuffleInPlace(array, seed, mix);
    return array;
}

// A shuffled copy, permuted exactly as the array form would permute it; `list` is left as
// it was.
template <class T, class A>
std::vector<T, A> Shuffle(const std::vector<T, A>& list, int seed = 1987, bool mix = false) {
    std::vector<T, A> copy = list;
    detail::ShuffleInPlace(copy, seed, mix);
    return copy;
}
// The same permutation of `list` written into `out`, in the room `out` already has: for
// callers that shuffle often. `out` must not be `list`.
template <class T, class A>
void Shuffle(const std::vector<T, A>& list, std::vector<T, A>& out, int seed = 1987,
             bool mix = false) {
    out.assign(list.begin(), list.end());
    detail::ShuffleInPlace(out, seed, mix);
}

// -- membership --

// The elements of `list` that are not in `withOut`, in order, repeats kept.
template <std::ranges::input_range R>
std::vector<std::ranges::range_value_t<R>> RandWithOut(
    R&& list, const std::vector<std::ranges::range_value_t<R>>& withOut) {
    std::vector<std::ranges::range_value_t<R>> out;
    for (auto&& item : list)
        if (std::find(withOut.begin(), withOut.end(), item) == withOut.end()) out.push_back(item);
    return out;
}

template <class T, std::ranges::input_range R>
bool Inside(const T& type, R&& list) {
    for (auto&& item : list)
        if (item == type) return true;
    return false;
}
template <class T>
bool Inside(const T& type, std::initializer_list<T> list) {
    return std::find(list.begin(), list.end(), type) != list.end();
}

template <class T, std::ranges::input_range R>
bool Outside(const T& type, R&& list) {
    return !Inside(type, list);
}
template <class T>
bool Outside(const T& type, std::initializer_list<T> list) {
    return !Inside(type, list);
}

// -- queues --

// The head of the queue is the list's first element.
template <class T, class A>
std::deque<T> ListToQueue(const std::vector<T, A>& list) {
    return std::deque<T>(list.begin(), list.end());
}
// A missing list gives an empty queue.
template <class T, class A>
std::deque<T> ListToQueue(const std::vector<T, A>* list) {
    return list ? ListToQueue(*list) : std::deque<T>{};
}

// A round-robin step: the head moves to the tail and is returned. Throws std::out_of_range
// on an empty queue.
template <class T, class A>
T GetToLast(std::deque<T, A>& q) {
    if (q.empty()) throw std::out_of_range("GetToLast: the queue is empty");
    T head = std::move(q.front());
    q.pop_front();
    q.push_back(head);
    return head;
}
template <class T, class A>
T LastOne(std::deque<T, A>& q) {
    return GetToLast(q);
}

// Takes out the last element (for a list with repeats, the first element equal to it) and
// returns it. Throws std::out_of_range on an empty list.
template <class T, class A>
T GetOutLast(std::vector<T, A>& list) {
    if (list.empty()) throw std::out_of_range("GetOutLast: the list is empty");
    T last = list.back();
    list.erase(std::find(list.begin(), list.end(), last));
    return last;
}

// -- children --

// The T of each direct child, in child order, nullptr for a child without one. With
// `alive`, only children whose own active flag is on (their parents' flags do not matter).
// T may also be engine::Transform or engine::GameObject.
template <class T>
std::vector<T*> AllChildren(engine::Transform& tran, bool alive = false) {
    std::vector<T*> out;
    out.reserve(static_cast<size_t>(tran.childCount()));
    for (int i = 0; i < tran.childCount(); ++i) {
        engine::Transform& child = tran.GetChild(i);
        if (alive && !child.gameObject().activeSelf()) continue;
        if constexpr (std::is_same_v<T, engine::Transform>) {
            out.push_back(&child);
        } else if constexpr (std::is_same_v<T, engine::GameObject>) {
            out.push_back(&child.gameObject());
        } else {
            out.push_back(child.gameObject().template GetComponent<T>());
        }
    }
    return out;
}

}  // namespace Korvel::KorvelExtensions
