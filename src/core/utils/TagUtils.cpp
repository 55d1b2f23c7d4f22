/*
 * Answers tag questions by exact, case-sensitive string comparison, and builds object paths by
 * recursing from a transform up to its root. The object and component overloads only find the
 * transform and hand over to that recursion.
 */
#include "core/utils/TagUtils.hpp"

#include "core/utils/TagMap.hpp"
#include "engine/object/GameObject.hpp"

bool TagUtils::Is1wayTile(const engine::Transform& trans) {
    const std::string& t = trans.gameObject()->tag();
    return t == TagMap::ONE_WAY_TILE || t == TagMap::ONE_WAY_TILE_MOVING;
}

bool TagUtils::Is1wayTileMoving(const engine::Transform& trans) {
    return trans.gameObject()->tag() == TagMap::ONE_WAY_TILE_MOVING;
}

std::string BasicHobExtensions::FullName(const engine::Transform& t) {
    // Recursion depth equals nesting depth: for C under B under A the calls return "/A", "/A/B",
    // then "/A/B/C".
    std::string parent = t.parent() ? FullName(*t.parent()) : std::string();
    return parent + "/" + t.gameObject()->name();
}

std::string BasicHobExtensions::FullName(const engine::GameObject& go) { return FullName(go.transform()); }

std::string BasicHobExtensions::FullName(const engine::Component& c) { return FullName(c.gameObject()->transform()); }
