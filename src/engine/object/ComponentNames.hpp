#pragma once
// The names component types go by in content files and logs. The scene's
// ComponentRegistry names each type as it registers it; Component::TypeName
// reads the name back here (the object layer cannot see the registry).

#include <string>
#include <typeinfo>

namespace engine {

class ComponentNames {
public:
    /// Names `type`. The first name a type is given stays (answered pointers
    /// stay valid); a later, different one is ignored (content knows it as
    /// an alias of the registry).
    static void Set(const std::type_info& type, const std::string& name);
    /// The name given to `type`, else its C++ name without namespaces
    /// ("engine::BoxCollider2D" reads "BoxCollider2D"). Valid for the
    /// program's life.
    static const char* Of(const std::type_info& type);
    /// Whether `type` was given a name.
    static bool Has(const std::type_info& type);
};

/// The C++ name of `type` as written in code, without namespaces.
std::string UnqualifiedTypeName(const std::type_info& type);

}  // namespace engine
