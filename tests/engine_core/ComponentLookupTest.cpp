// Component lookups by type answer as dynamic_cast would, also once the
// answers for a pair of types are remembered.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/object/GameObject.hpp"
#include "engine/object/World.hpp"
#include "engine/runtime/Runtime.hpp"

using namespace engine;

namespace {

class Shape : public Component {};
class Square : public Shape {};
class Circle : public Shape {};
class Label : public Component {};
/// Not a component: looked up across from one.
struct Tagged {
    virtual ~Tagged() = default;
    int tagValue = 7;
};
/// The component is not its first base: the lookup must adjust the pointer.
class TaggedCircle : public Tagged, public Circle {};

template <int N>
class Many : public Component {};

template <int... N>
void AddMany(GameObject* go, std::integer_sequence<int, N...>) {
    (go->AddComponent<Many<N>>(), ...);
}

TEST(ComponentLookup, LookupsByTypeAnswerLikeACastEveryTime) {
    Runtime rt;
    GameObject* a = GameObject::Create("a");
    Label* label = a->AddComponent<Label>();
    Square* square = a->AddComponent<Square>();
    GameObject* b = GameObject::Create("b");
    TaggedCircle* tc = b->AddComponent<TaggedCircle>();
    for (int round = 0; round < 3; ++round) {  // the first asks the casts, the next the table
        SCOPED_TRACE(round);
        EXPECT_EQ(a->GetComponent<Shape>(), square);
        EXPECT_EQ(a->GetComponent<Square>(), square);
        EXPECT_EQ(a->GetComponent<Circle>(), nullptr);
        EXPECT_EQ(a->GetComponent<Label>(), label);
        EXPECT_EQ(a->GetComponent<Component>(), label);
        EXPECT_EQ(b->GetComponent<Shape>(), static_cast<Shape*>(tc));
        EXPECT_EQ(b->GetComponent<Circle>(), static_cast<Circle*>(tc));
        EXPECT_EQ(b->GetComponent<Square>(), nullptr);
        ASSERT_NE(b->GetComponent<Tagged>(), nullptr);
        EXPECT_EQ(b->GetComponent<Tagged>()->tagValue, 7);
        std::vector<Shape*> shapes;
        a->GetComponents<Shape>(shapes);
        b->GetComponents<Shape>(shapes);
        EXPECT_EQ(shapes, (std::vector<Shape*>{square, tc}));
        EXPECT_EQ(FindObjectOfType<Circle>(), static_cast<Circle*>(tc));
    }
}

TEST(ComponentLookup, MoreTypesThanTheTableHoldsStillAnswerRight) {
    Runtime rt;
    GameObject* go = GameObject::Create("crowd");
    AddMany(go, std::make_integer_sequence<int, 48>{});
    Square* square = go->AddComponent<Square>();  // after 48 types the table has no room left
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(go->GetComponent<Shape>(), square);
        EXPECT_EQ(go->GetComponent<Circle>(), nullptr);
        EXPECT_NE(go->GetComponent<Many<40>>(), nullptr);
        std::vector<Many<3>*> threes;
        go->GetComponents<Many<3>>(threes);
        EXPECT_EQ(threes.size(), 1u);
    }
}

}  // namespace
