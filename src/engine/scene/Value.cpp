#include "engine/scene/Value.hpp"

#include <nlohmann/json.hpp>

namespace engine {

const char* Value::TypeName() const {
    switch (_type) {
        case Type::Null: return "null";
        case Type::Bool: return "boolean";
        case Type::Number: return "number";
        case Type::String: return "string";
        case Type::Array: return "array";
        case Type::Object: return "object";
    }
    return "?";
}

const Value* Value::Find(const std::string& key) const {
    for (const auto& [k, v] : _members)
        if (k == key) return &v;
    return nullptr;
}

void Value::Set(const std::string& key, Value v) {
    _type = Type::Object;
    for (auto& [k, old] : _members)
        if (k == key) {
            old = std::move(v);
            return;
        }
    _members.emplace_back(key, std::move(v));
}

namespace {
Value FromJson(const nlohmann::ordered_json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null: return {};
        case nlohmann::json::value_t::boolean: return Value::Bool(j.get<bool>());
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float: return Value::Number(j.get<double>());
        case nlohmann::json::value_t::string: return Value::String(j.get<std::string>());
        case nlohmann::json::value_t::array: {
            Value v = Value::Array();
            for (const auto& e : j) v.Push(FromJson(e));
            return v;
        }
        case nlohmann::json::value_t::object: {
            Value v = Value::Object();
            for (auto it = j.begin(); it != j.end(); ++it) v.Set(it.key(), FromJson(it.value()));
            return v;
        }
        default: return {};
    }
}

nlohmann::ordered_json ToJ(const Value& v) {
    switch (v.type()) {
        case Value::Type::Null: return nullptr;
        case Value::Type::Bool: return v.AsBool();
        case Value::Type::Number: return v.AsNumber();
        case Value::Type::String: return v.AsString();
        case Value::Type::Array: {
            auto a = nlohmann::ordered_json::array();
            for (const auto& e : v.items()) a.push_back(ToJ(e));
            return a;
        }
        case Value::Type::Object: {
            auto o = nlohmann::ordered_json::object();
            for (const auto& [k, e] : v.members()) o[k] = ToJ(e);
            return o;
        }
    }
    return nullptr;
}
}  // namespace

Result<Value> Value::ParseJson(const std::string& text) {
    try {
        return FromJson(nlohmann::ordered_json::parse(text));
    } catch (const nlohmann::json::parse_error& e) {
        // e.byte is the 1-based offset of the failure; turn it into line:column.
        size_t line = 1, col = 1;
        for (size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        std::string what = e.what();
        auto p = what.find("parse error");
        return Error{"line " + std::to_string(line) + ", column " + std::to_string(col),
                     p != std::string::npos ? what.substr(p) : what};
    }
}

std::string Value::ToJson() const { return ToJ(*this).dump(); }

}  // namespace engine
