// Content names and field readers of the input components.

#include <gtest/gtest.h>

#include "engine/input/TouchButtonControl.hpp"
#include "engine/scene/Reflect.hpp"
#include "player/input/HapticButton.hpp"
#include "player/input/InputButtonResizer.hpp"

using namespace engine;

namespace {

bool SetField(Component& c, const char* type, const char* field, const Value& v, std::string& err) {
    const ComponentType* t = ComponentRegistry::Get().Find(type);
    if (!t) {
        err = "no type";
        return false;
    }
    const FieldInfo* f = t->FindField(field);
    if (!f) {
        err = "no field";
        return false;
    }
    LoadContext ctx;
    return f->set(c, v, ctx, err);
}

TEST(InputComponentRegistration, FieldsReadFromContent) {
    RegisterInputComponents();
    RegisterPlayerInputComponents();
    std::string err;

    TouchButtonControl touch;
    EXPECT_TRUE(SetField(touch, "TouchButtonControl", "target", Value::String("Action2"), err)) << err;
    EXPECT_EQ(touch.target, InputControlType::Action2);
    EXPECT_FALSE(SetField(touch, "TouchButtonControl", "target", Value::String("Action9"), err));
    EXPECT_EQ(err, "unknown control \"Action9\"");
    EXPECT_FALSE(SetField(touch, "TouchButtonControl", "target", Value::Number(3), err));
    EXPECT_NE(err.find("expected a control name"), std::string::npos) << err;

    Value v;
    ASSERT_TRUE(Value::ParseJson("[12.5, 140]", v, err)) << err;
    InputButtonResizer resizer;
    EXPECT_TRUE(SetField(resizer, "InputButtonResizer", "sixteenByTenXOffsetSize", v, err)) << err;
    EXPECT_EQ(resizer.sixteenByTenXOffsetSize, (Vec2{12.5f, 140.f}));

    HapticButton haptic;
    EXPECT_TRUE(SetField(haptic, "HapticButton", "hapticType", Value::Number(3), err)) << err;
    EXPECT_EQ(haptic.hapticType, HapticType::ImpactHeavy);
    EXPECT_FALSE(SetField(haptic, "HapticButton", "hapticType", Value::Number(8), err));
    EXPECT_EQ(err, "haptic type 8 is not one of 0 to 7");
    EXPECT_TRUE(SetField(haptic, "HapticButton", "OnExit", Value::Bool(false), err)) << err;
    EXPECT_FALSE(haptic.OnExit);
}

}  // namespace
