#pragma once
// A parsed content value (the JSON data model) that headers can use without
// pulling in the JSON parser. Scene files, prefabs and Tiled properties are
// read into Values and authored fields are set from them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Result.hpp"

namespace engine {

class Value {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    Value() = default;
    static Value Bool(bool b) { Value v; v.type_ = Type::Bool; v.bool_ = b; return v; }
    static Value Number(double d) { Value v; v.type_ = Type::Number; v.num_ = d; return v; }
    static Value String(std::string s) { Value v; v.type_ = Type::String; v.str_ = std::move(s); return v; }
    static Value Array() { Value v; v.type_ = Type::Array; return v; }
    static Value Object() { Value v; v.type_ = Type::Object; return v; }

    Type type() const { return type_; }
    bool IsNull() const { return type_ == Type::Null; }
    bool IsBool() const { return type_ == Type::Bool; }
    bool IsNumber() const { return type_ == Type::Number; }
    bool IsString() const { return type_ == Type::String; }
    bool IsArray() const { return type_ == Type::Array; }
    bool IsObject() const { return type_ == Type::Object; }
    const char* TypeName() const;

    bool AsBool() const { return bool_; }
    double AsNumber() const { return num_; }
    const std::string& AsString() const { return str_; }

    // Arrays.
    size_t size() const { return type_ == Type::Array ? items_.size() : members_.size(); }
    const Value& operator[](size_t i) const { return items_[i]; }
    const std::vector<Value>& items() const { return items_; }
    void Push(Value v) { items_.push_back(std::move(v)); }

    // Objects (members keep their file order).
    const Value* Find(const std::string& key) const;
    const std::vector<std::pair<std::string, Value>>& members() const { return members_; }
    void Set(const std::string& key, Value v);

    /// Parses JSON text; a failure is placed at its "line L, column C".
    static Result<Value> ParseJson(const std::string& text);
    std::string ToJson() const;

private:
    Type type_ = Type::Null;
    bool bool_ = false;
    double num_ = 0.0;
    std::string str_;
    std::vector<Value> items_;
    std::vector<std::pair<std::string, Value>> members_;
};

}  // namespace engine
