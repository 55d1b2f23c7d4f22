// Component type names: the registry's name for the type, else the C++ name
// without namespaces; one type keeps its first name.

#include <gtest/gtest.h>

#include <string>

#include "engine/object/ComponentNames.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/scene/Reflect.hpp"

using namespace engine;

namespace names_test {
// The types differ only in how the test enters them in the registry, so each gives one source for
// the expected name.
struct Registered : Component {};
struct NamedOnly : Component {};
struct Renamed : Component {};
struct Unregistered : Component {};
// Has no entry of its own: the base's registered name must not pass to a derived type.
struct DerivedOfRegistered : Registered {};
// Only the outer namespace is dropped from the C++ name; the template argument keeps its own, as
// in Holder<names_test::Unregistered>.
template <class T>
struct Holder : Component {};
}  // namespace names_test

namespace {
struct InAnonymousNamespace : Component {};
}  // namespace

namespace engine::deeper {
struct Nested : Component {};
}  // namespace engine::deeper

TEST(ComponentNames, TypeNameIsTheRegisteredNameElseTheCppNameWithoutNamespaces) {
    using namespace names_test;
    // All names are entered before any component is made or asked for its name.
    ComponentRegistry& reg = ComponentRegistry::Get();
    reg.Register<Registered>("RegisteredInContent");
    reg.Name<NamedOnly>("NamedForLogs");
    reg.Register<Renamed>("FirstName");
    reg.Register<Renamed>("SecondName");  // a second content name for the same type

    Runtime rt;
    GameObject* go = GameObject::Create("Names");
    struct Case {
        Component* c;
        const char* name;
        bool registered;
    } cases[] = {
        {go->AddComponent<Registered>(), "RegisteredInContent", true},
        {go->AddComponent<NamedOnly>(), "NamedForLogs", true},
        {go->AddComponent<Renamed>(), "FirstName", true},
        {go->AddComponent<Unregistered>(), "Unregistered", false},
        {go->AddComponent<DerivedOfRegistered>(), "DerivedOfRegistered", false},
        {go->AddComponent<Holder<Unregistered>>(), "Holder<names_test::Unregistered>", false},
        {go->AddComponent<InAnonymousNamespace>(), "InAnonymousNamespace", false},
        {go->AddComponent<engine::deeper::Nested>(), "Nested", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_STREQ(k.c->TypeName(), k.name);
        // Component has virtual functions, so typeid of the dereferenced pointer gives the type of
        // the object itself and not Component.
        EXPECT_EQ(ComponentNames::Has(typeid(*k.c)), k.registered);
        // On two const char* EXPECT_EQ compares addresses, while EXPECT_STREQ above compares the
        // text.
        EXPECT_EQ(k.c->TypeName(), k.c->TypeName()) << "the same pointer every time";
    }
    EXPECT_NE(reg.Find("RegisteredInContent"), nullptr);
    // Name gives a type a name to print but nothing to look up, unlike Register.
    EXPECT_EQ(reg.Find("NamedForLogs"), nullptr) << "a name for the logs is no content entry";
    EXPECT_NE(reg.Find("SecondName"), nullptr) << "content still finds the type by its second name";
}
