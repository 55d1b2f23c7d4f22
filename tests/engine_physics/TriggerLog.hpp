#pragma once
// What the physics tests share: the layers they put colliders on and a
// component that records the trigger notifications its object receives.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/object/Component.hpp"
#include "engine/physics/Collider2D.hpp"

namespace physicstest {

constexpr int kSolid = 8;
constexpr int kOther = 9;
constexpr uint32_t kSolidMask = 1u << kSolid;

class TriggerLog : public engine::Component {
public:
    std::vector<std::string> lines;
    void OnTriggerEnter2D(engine::Collider2D& o) override { lines.push_back("enter " + o.name()); }
    void OnTriggerStay2D(engine::Collider2D& o) override { lines.push_back("stay " + o.name()); }
    void OnTriggerExit2D(engine::Collider2D& o) override { lines.push_back("exit " + o.name()); }
};

}  // namespace physicstest
