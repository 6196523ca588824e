/*
 * Turns parsed JSON into typed graph Values and words the messages for JSON that does not fit.
 * ValueFromJson picks a reader by the wanted type; lists and pause sequences are read item by
 * item, and Any is settled from the JSON's own kind, mostly by a second call with a concrete type.
 * Readers that can fail part-way build their result in a local and assign `out` last, which is
 * what keeps it untouched on failure.
 */
#include "engine/graph/graph_json.h"

#include <cstdint>

namespace engine::graph {

namespace {

// Integers and floats both count as numbers here, so [1, 2.5, 0] reads as (1, 2.5, 0); two or four
// elements fail.
bool Vector3FromJson(const nlohmann::json& j, Value& out) {
    if (!j.is_array() || j.size() != 3) return false;
    engine::Vector3 v;
    for (int i = 0; i < 3; ++i) {
        if (!j[i].is_number()) return false;
        v[i] = j[i].get<float>();
    }
    out = Value(v);
    return true;
}

// A number of seconds (not negative), or "NextFrame", or "FixedStep".
bool PauseFromJson(const nlohmann::json& j, PauseInstruction& out) {
    if (j.is_number()) {
        const float s = j.get<float>();
        // Written as a negation so that NaN fails too; `s < 0` would let it through. Zero passes.
        if (!(s >= 0)) return false;
        out = PauseInstruction::ForSeconds(s);
        return true;
    }
    // Comparing JSON of another kind with a string is simply false, so no is_string check is
    // needed first.
    if (j == "NextFrame") {
        out = PauseInstruction::NextFrame();
        return true;
    }
    if (j == "FixedStep") {
        out = PauseInstruction::FixedStep();
        return true;
    }
    return false;
}

}  // namespace

bool ValueFromJson(const nlohmann::json& j, ValueType type, Value& out) {
    switch (type) {
        case ValueType::Bool:
            if (!j.is_boolean()) return false;
            out = Value(j.get<bool>());
            return true;
        case ValueType::Int:
            if (!j.is_number_integer() || j.get<int64_t>() < INT32_MIN ||
                j.get<int64_t>() > INT32_MAX)
                return false;
            out = Value(j.get<int32_t>());
            return true;
        // An integer fits as well: 3 reads as a float. The reverse fails, since 3.0 is not an
        // integer to the JSON library.
        case ValueType::Float:
            if (!j.is_number()) return false;
            out = Value(j.get<float>());
            return true;
        case ValueType::String:
            if (!j.is_string()) return false;
            out = Value(j.get<std::string>());
            return true;
        case ValueType::Vector3:
            return Vector3FromJson(j, out);
        // Items are read as Any, so an array inside the list has to be a Vector3: [[1, 2, 3], 4]
        // gives a Vector3 and an Int, while [[1, 2]] fails the whole list.
        case ValueType::List: {
            if (!j.is_array()) return false;
            ValueList list;
            for (const nlohmann::json& item : j) {
                Value v;
                if (!ValueFromJson(item, ValueType::Any, v)) return false;
                list.items.push_back(std::move(v));
            }
            out = Value(std::move(list));
            return true;
        }
        case ValueType::Pause: {
            PauseInstruction p;
            if (!PauseFromJson(j, p)) return false;
            out = Value(p);
            return true;
        }
        // A lone pause is not wrapped here: 0.5 fails, [0.5, "NextFrame"] gives two pauses and []
        // an empty sequence.
        case ValueType::PauseSequence: {
            if (!j.is_array()) return false;
            PauseSequence sequence;
            for (const nlohmann::json& item : j) {
                PauseInstruction p;
                if (!PauseFromJson(item, p)) return false;
                sequence.pauses.push_back(p);
            }
            out = Value(std::move(sequence));
            return true;
        }
        // Objects and routines have no JSON form, so null alone fits. It gives an empty Value,
        // which TryGet later turns into an empty Ref or handle.
        case ValueType::Transform:
        case ValueType::GameObject:
        case ValueType::Routine:
        case ValueType::None:
            if (!j.is_null()) return false;
            out = Value();
            return true;
        // Integers must be tested before numbers in general, because is_number is true for both: 3
        // becomes an Int, 3.0 a Float. An integer such as 3000000000 fails the Int range and is
        // not retried as a Float. What is left can only fit as a Vector3, so objects and other
        // arrays fail.
        case ValueType::Any:
            if (j.is_null()) return ValueFromJson(j, ValueType::None, out);
            if (j.is_boolean()) return ValueFromJson(j, ValueType::Bool, out);
            if (j.is_number_integer()) return ValueFromJson(j, ValueType::Int, out);
            if (j.is_number()) return ValueFromJson(j, ValueType::Float, out);
            if (j.is_string()) return ValueFromJson(j, ValueType::String, out);
            return Vector3FromJson(j, out);
    }
    return false;
}

// Goes by the first letter, not the sound: "int" gives "an int", "Vector3" gives "a Vector3".
std::string WithArticle(std::string_view word) {
    const bool vowel = !word.empty() &&
                       std::string_view("aeiouAEIOU").find(word.front()) != std::string_view::npos;
    return (vowel ? "an " : "a ") + std::string(word);
}

std::string DescribeJson(const nlohmann::json& j) {
    std::string text = j.dump();
    // The result is at most 40 bytes: a text of 41 is cut to 37 plus three dots.
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

}  // namespace engine::graph
