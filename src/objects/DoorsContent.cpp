// Content registration of the doors and switches: their authored fields
// under the names prefabs and Tiled maps use.
//
// A switch's doors: "doorsToOpen" is an array of object paths in a prefab
// or scene file; a Tiled map, whose object references are single, names
// the first door with "doorsToOpen" and the next ones with "doorsToOpen2",
// "doorsToOpen3" and "doorsToOpen4".

#include <algorithm>
#include <string>

#include "engine/scene/Reflect.hpp"
#include "objects/Doors.hpp"

namespace {

using engine::ComponentRegistry;
using engine::Error;
using engine::FieldTraits;
using engine::LoadContext;
using engine::Result;
using engine::TypeBuilder;
using engine::Value;
using DoorHandle = engine::Handle<DoorLockedBaseBehaviour>;

template <class T>
TypeBuilder<T>& DoorFields(TypeBuilder<T>& b) {
    return b.template Field<float>("openTime", &DoorBehaviour::openTime)
        .template Field<int32_t>("doorId", &DoorBehaviour::doorId)
        .template Field<std::string>("DoorOpenClip", &DoorBehaviour::DoorOpenClip);
}

template <class T>
TypeBuilder<T>& LockedDoorFields(TypeBuilder<T>& b) {
    return DoorFields(b)
        .template Field<bool>("isLocked", &DoorLockedBaseBehaviour::isLocked)
        .template Field<float>("tweenDuration", &DoorLockedBaseBehaviour::tweenDuration)
        .template Field<engine::Vec3>("tweenOrientation", &DoorLockedBaseBehaviour::tweenOrientation)
        .template Field<float>("targetOffset", &DoorLockedBaseBehaviour::targetOffset);
}

Result<void> ReadEase(const Value& v, engine::Ease& out) {
    if (v.IsString() && engine::ParseEase(v.AsString().c_str(), out)) return {};
    return Error{"", std::string("expected an ease name such as \"OutQuart\", got ") +
                         (v.IsString() ? "\"" + v.AsString() + "\"" : std::string(v.TypeName()))};
}

/// Room for the four Tiled slots from the start: a reference read now is
/// resolved after the build, so the list must not move in between.
constexpr size_t kDoorSlots = 4;

/// A door reference: the placed object is the door or holds it (a door
/// prefab's root is its doorway sensor, the door its child).
Result<void> ReadDoor(const Value& v, DoorHandle& out, LoadContext& ctx) {
    out = nullptr;
    return engine::detail::DeferReference(v, ctx, [&out](engine::GameObject* go) {
        auto* door = go->GetComponent<DoorLockedBaseBehaviour>();
        if (!door) door = go->GetComponentInChildren<DoorLockedBaseBehaviour>(true);
        out = door;
        return door != nullptr;
    });
}

/// The n-th door of a switch (0 the first), one reference.
template <class T>
auto DoorAt(size_t n) {
    return [n](T& s, const Value& v, LoadContext& ctx) -> Result<void> {
        s.doorsToOpen.reserve(kDoorSlots);
        if (s.doorsToOpen.size() <= n) s.doorsToOpen.resize(n + 1);
        return ReadDoor(v, s.doorsToOpen[n], ctx);
    };
}

template <class T>
TypeBuilder<T>& SwitchFields(TypeBuilder<T>& b) {
    b.template Field<int32_t>("doorId", &DoorSwitch::doorId)
        .template Field<bool>("locked", &DoorSwitch::locked)
        .template Field<std::string>("unlockedSprite", &DoorSwitch::unlockedSprite)
        .template Field<std::string>("doorSwitchClip", &DoorSwitch::doorSwitchClip)
        .Custom("doorsToOpen", "DoorLockedBaseBehaviour[]", [](T& s, const Value& v, LoadContext& ctx) -> Result<void> {
            s.doorsToOpen.reserve(std::max(kDoorSlots, v.IsArray() ? v.size() : 0));
            if (!v.IsArray() && !v.IsNull()) return DoorAt<T>(0)(s, v, ctx);
            s.doorsToOpen.clear();
            if (v.IsNull()) return {};
            s.doorsToOpen.resize(v.size());
            for (size_t i = 0; i < v.size(); ++i)
                if (Result<void> r = ReadDoor(v[i], s.doorsToOpen[i], ctx); !r)
                    return std::move(r).error().Within("item " + std::to_string(i));
            return {};
        });
    b.Custom("doorsToOpen2", "DoorLockedBaseBehaviour", DoorAt<T>(1));
    b.Custom("doorsToOpen3", "DoorLockedBaseBehaviour", DoorAt<T>(2));
    b.Custom("doorsToOpen4", "DoorLockedBaseBehaviour", DoorAt<T>(3));
    return b;
}

}  // namespace

void RegisterDoorComponents() {
    ComponentRegistry& reg = ComponentRegistry::Get();
    reg.Register<DoorCheckPlayer>("DoorCheckPlayer");
    reg.Register<HideSprite>("HideSprite");
    {
        auto b = reg.Register<DoorBehaviour>("DoorBehaviour");
        DoorFields(b);
    }
    {
        auto b = reg.Register<DoorLockedBehaviour>("DoorLockedBehaviour");
        LockedDoorFields(b);
    }
    {
        auto b = reg.Register<DoorSeqBehaviour>("DoorSeqBehaviour");
        LockedDoorFields(b);
    }
    {
        auto b = reg.Register<DoorTimedBehaviour>("DoorTimedBehaviour");
        LockedDoorFields(b)
            .template Field<float>("timeOpen", &DoorTimedBehaviour::timeOpen)
            .template Field<std::string>("doorTimerSfx", &DoorTimedBehaviour::doorTimerSfx)
            .template Field<HackedFixPosition>("_hackedFixPosition", &DoorTimedBehaviour::_hackedFixPosition)
            .Custom("openEaseType", "Ease",
                    [](DoorTimedBehaviour& d, const Value& v, LoadContext&) { return ReadEase(v, d.openEaseType); })
            .Custom("closeEaseType", "Ease",
                    [](DoorTimedBehaviour& d, const Value& v, LoadContext&) { return ReadEase(v, d.closeEaseType); });
    }
    {
        auto b = reg.Register<DoorLockedSwitch>("DoorLockedSwitch");
        SwitchFields(b);
    }
    {
        auto b = reg.Register<DoorSeqSwitch>("DoorSeqSwitch");
        SwitchFields(b)
            .template Field<int32_t>("seqOrder", &DoorSeqSwitch::seqOrder)
            .template Field<int32_t>("switchAmount", &DoorSeqSwitch::switchAmount)
            .template Field<std::string>("wrongSwitchAudio", &DoorSeqSwitch::wrongSwitchAudio);
    }
    {
        auto b = reg.Register<DoorTimedSwitch>("DoorTimedSwitch");
        SwitchFields(b);
    }
}
