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
    static Value Bool(bool b) { Value v; v._type = Type::Bool; v._bool = b; return v; }
    static Value Number(double d) { Value v; v._type = Type::Number; v._num = d; return v; }
    static Value String(std::string s) { Value v; v._type = Type::String; v._str = std::move(s); return v; }
    static Value Array() { Value v; v._type = Type::Array; return v; }
    static Value Object() { Value v; v._type = Type::Object; return v; }

    Type type() const { return _type; }
    bool IsNull() const { return _type == Type::Null; }
    bool IsBool() const { return _type == Type::Bool; }
    bool IsNumber() const { return _type == Type::Number; }
    bool IsString() const { return _type == Type::String; }
    bool IsArray() const { return _type == Type::Array; }
    bool IsObject() const { return _type == Type::Object; }
    const char* TypeName() const;

    bool AsBool() const { return _bool; }
    double AsNumber() const { return _num; }
    const std::string& AsString() const { return _str; }

    // Arrays.
    size_t size() const { return _type == Type::Array ? _items.size() : _members.size(); }
    const Value& operator[](size_t i) const { return _items[i]; }
    const std::vector<Value>& items() const { return _items; }
    void Push(Value v) { _items.push_back(std::move(v)); }

    // Objects (members keep their file order).
    const Value* Find(const std::string& key) const;
    const std::vector<std::pair<std::string, Value>>& members() const { return _members; }
    void Set(const std::string& key, Value v);

    /// Parses JSON text; a failure is placed at its "line L, column C".
    static Result<Value> ParseJson(const std::string& text);
    std::string ToJson() const;

private:
    Type _type = Type::Null;
    bool _bool = false;
    double _num = 0.0;
    std::string _str;
    std::vector<Value> _items;
    std::vector<std::pair<std::string, Value>> _members;
};

}  // namespace engine
