/*
 * Lets tests compare the order of lifecycle calls as plain text, each line being the component's
 * id, a dot and the handler's name. JSON definitions fill the fields through the names given in
 * Register, and tests clear the log before the part they check.
 */
#pragma once
// A component that writes every lifecycle call it gets into a shared log.

#include <string>
#include <vector>

#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"

namespace testing_support {

// A static inside an inline function is one object for the whole program, however many files
// include this header.
inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

class Recorder : public engine::Component {
public:
    std::string id = "r";
    int number = 0;
    float speed = 1.f;
    engine::Vec2 offset;
    std::vector<int> ids;
    engine::Handle<engine::GameObject> target;
    engine::Handle<Recorder> peer;
    // Silences just the three update handlers; the other handlers log regardless.
    bool logFrames = true;

    void Awake() override { Log().push_back(id + ".Awake"); }
    void OnEnable() override { Log().push_back(id + ".OnEnable"); }
    void Start() override { Log().push_back(id + ".Start"); }
    void FixedUpdate() override {
        if (logFrames) Log().push_back(id + ".FixedUpdate");
    }
    void Update() override {
        if (logFrames) Log().push_back(id + ".Update");
    }
    void LateUpdate() override {
        if (logFrames) Log().push_back(id + ".LateUpdate");
    }
    void OnDisable() override { Log().push_back(id + ".OnDisable"); }
    void OnDestroy() override { Log().push_back(id + ".OnDestroy"); }

    // JSON can set a field only under a name listed here, so a new field needs its own line.
    // Fixtures call this before each test, so registering the same type again has to work.
    static void Register() {
        engine::ComponentRegistry::Get()
            .Register<Recorder>("Recorder")
            .Field("id", &Recorder::id)
            .Field("number", &Recorder::number)
            .Field("speed", &Recorder::speed)
            .Field("offset", &Recorder::offset)
            .Field("ids", &Recorder::ids)
            .Field("target", &Recorder::target)
            .Field("peer", &Recorder::peer)
            .Field("logFrames", &Recorder::logFrames);
    }
};

/// Only Awake: never on the per-step lists.
class Quiet : public engine::Component {
public:
    void Awake() override { Log().push_back("quiet.Awake"); }
};

}  // namespace testing_support
