#pragma once
// One way to answer "it worked, here is the value" or "it failed, here is
// what and where". Every fallible load, parse and write in the engine returns
// a Result; the game's own readers do the same.
//
//   Result<TiledMap> r = LoadMap("levels/Level1.tmj");
//   if (!r) { LogError(r.error().ToString()); return; }
//   TiledMap map = std::move(r).value();
//
// Errors carry their place apart from their text, so a caller that knows an
// enclosing place (the file, the object, the list item) adds it in front with
// Within() instead of pasting strings:
//
//   if (auto r = ReadItem(v[i]); !r) return std::move(r).error().Within("item " + std::to_string(i));
//
// ToString() prints "where: message", the form every message of the game has.
//
// A reader whose places are numbers rather than names (the save codec's byte
// offsets) names its own error type: Result<T, E>, where E has a
// `std::string ToString() const`.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <cassert>

namespace engine {

/// What went wrong and where.
struct Error {
    /// The place: file, object path, field, list item, command-line option...
    /// from the outermost to the innermost, joined by ": ". Empty when the
    /// message stands alone.
    std::string where;
    /// What is wrong there (no trailing punctuation).
    std::string message;

    /// "where: message", or the message alone when there is no place.
    std::string ToString() const { return where.empty() ? message : where + ": " + message; }

    /// The same error seen from an enclosing place: `outer` goes in front of
    /// `where` (an empty `outer` changes nothing).
    Error& Within(std::string_view outer) & {
        if (outer.empty()) return *this;
        where = where.empty() ? std::string(outer) : std::string(outer) + ": " + where;
        return *this;
    }
    Error&& Within(std::string_view outer) && { return std::move(Within(outer)); }

    bool operator==(const Error&) const = default;
};

/// A value of type T, or the error (of type E) that kept it from being made.
template <class T, class E = Error>
class [[nodiscard]] Result {
public:
    Result(T value) : _v(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : _v(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return _v.index() == 0; }
    explicit operator bool() const { return ok(); }

    /// The value; only when ok().
    T& value() & {
        assert(ok() && "Result::value() on an error");
        return std::get<0>(_v);
    }
    const T& value() const& {
        assert(ok() && "Result::value() on an error");
        return std::get<0>(_v);
    }
    T&& value() && {
        assert(ok() && "Result::value() on an error");
        return std::get<0>(std::move(_v));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    /// The error; only when !ok().
    E& error() & {
        assert(!ok() && "Result::error() on a value");
        return std::get<1>(_v);
    }
    const E& error() const& {
        assert(!ok() && "Result::error() on a value");
        return std::get<1>(_v);
    }
    E&& error() && {
        assert(!ok() && "Result::error() on a value");
        return std::get<1>(std::move(_v));
    }

private:
    std::variant<T, E> _v;
};

/// Success with nothing to hand back, or the error. `return {};` is success.
template <class E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(E error) : _error(std::move(error)) {}

    bool ok() const { return !_error.has_value(); }
    explicit operator bool() const { return ok(); }

    /// The error; only when !ok().
    E& error() & {
        assert(!ok() && "Result::error() on success");
        return *_error;
    }
    const E& error() const& {
        assert(!ok() && "Result::error() on success");
        return *_error;
    }
    E&& error() && {
        assert(!ok() && "Result::error() on success");
        return std::move(*_error);
    }

private:
    std::optional<E> _error;
};

}  // namespace engine
