// Content names and field readers of the input components.

#include <gtest/gtest.h>

#include "engine/input/TouchButtonControl.hpp"
#include "engine/scene/Reflect.hpp"
#include "player/input/HapticButton.hpp"
#include "player/input/InputButtonResizer.hpp"

using namespace engine;

namespace {

/// Sets one authored field as the loader would; the error as printed
/// (empty when the value was taken).
std::string SetField(Component& c, const char* type, const char* field, const Value& v) {
    // Looks the type up by name, then its field, and runs the field's own setter on the component.
    // The early returns give non-empty texts, so a misspelt type or field fails the checks against
    // an empty string instead of passing as a taken value.
    const ComponentType* t = ComponentRegistry::Get().Find(type);
    if (!t) return "no type";
    const FieldInfo* f = t->FindField(field);
    if (!f) return "no field";
    LoadContext ctx;
    Result<void> r = f->set(c, v, ctx);
    return r ? std::string() : r.error().ToString();
}

TEST(InputComponentRegistration, FieldsReadFromContent) {
    // SetField finds types by name in the registry, so both registrations have to run before the
    // first call.
    RegisterInputComponents();
    RegisterPlayerInputComponents();
    std::string err;

    TouchButtonControl touch;
    EXPECT_EQ(SetField(touch, "TouchButtonControl", "target", Value::String("Action2")), "");
    EXPECT_EQ(touch.target, InputControlType::Action2);
    err = SetField(touch, "TouchButtonControl", "target", Value::String("Action9"));
    EXPECT_EQ(err, "unknown control \"Action9\"");
    // A value of the wrong kind must be refused too; here a part of the message is compared, not
    // the whole text.
    err = SetField(touch, "TouchButtonControl", "target", Value::Number(3));
    ASSERT_NE(err, "");
    EXPECT_NE(err.find("expected a control name"), std::string::npos) << err;

    auto parsed = Value::ParseJson("[12.5, 140]");
    ASSERT_TRUE(parsed) << parsed.error().ToString();
    const Value& v = *parsed;
    InputButtonResizer resizer;
    // The two array elements become x and y in that order.
    EXPECT_EQ(SetField(resizer, "InputButtonResizer", "sixteenByTenXOffsetSize", v), "");
    EXPECT_EQ(resizer.sixteenByTenXOffsetSize, (Vec2{12.5f, 140.f}));

    HapticButton haptic;
    // The number is the enum value itself: 3 reads as ImpactHeavy, and 8 is the first number past
    // the accepted range.
    EXPECT_EQ(SetField(haptic, "HapticButton", "hapticType", Value::Number(3)), "");
    EXPECT_EQ(haptic.hapticType, HapticType::ImpactHeavy);
    err = SetField(haptic, "HapticButton", "hapticType", Value::Number(8));
    EXPECT_EQ(err, "haptic type 8 is not one of 0 to 7");
    EXPECT_EQ(SetField(haptic, "HapticButton", "OnExit", Value::Bool(false)), "");
    EXPECT_FALSE(haptic.OnExit);
}

}  // namespace
