/*
 * Collects the names a component passes to a visitor and leaves every value untouched: each
 * callback hands its name to Note, which appends to a single vector, so the vector keeps the order
 * of the calls.
 */
#pragma once
// The names a component declares to a field visitor, in order: what a content file may set.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/fields.h"

namespace engine::test {

struct FieldNames : engine::FieldVisitor {
    std::vector<std::string> names;
    // Copies the name into a string of its own, since a view need not outlive the call. Repeated
    // names are kept.
    void Note(std::string_view n) { names.emplace_back(n); }
    void Visit(std::string_view n, bool&) override { Note(n); }
    void Visit(std::string_view n, int32_t&) override { Note(n); }
    void Visit(std::string_view n, float&) override { Note(n); }
    void Visit(std::string_view n, std::string&) override { Note(n); }
    void Visit(std::string_view n, engine::Vector2&) override { Note(n); }
    void Visit(std::string_view n, engine::Vector3&) override { Note(n); }
    void Visit(std::string_view n, engine::Color&) override { Note(n); }
    void VisitEnum(std::string_view n, int32_t&, std::span<const std::string_view>) override {
        Note(n);
    }
    void VisitObjectRef(std::string_view n, engine::ObjectRefSlot&) override { Note(n); }
    void VisitAssetRef(std::string_view n, engine::AssetRefSlot&) override { Note(n); }
    void VisitList(std::string_view n, engine::ListSlot&) override { Note(n); }
    // The callback is never invoked, so a record adds its own name and nothing of what lies inside
    // it.
    void VisitRecord(std::string_view n,
                     const std::function<void(engine::FieldVisitor&)>&) override {
        Note(n);
    }
};

}  // namespace engine::test
