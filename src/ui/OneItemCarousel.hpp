#pragma once
// A value picker with left and right: one value of a list shown at a time,
// wrapping at both ends. The on-screen arrows are bound by the content to
// SelectLeft and SelectRight.
//
// Bad set-ups are logged, never thrown: a start index out of range (the
// authored -1 included) selects the first value; a default value that is
// not in the list selects the first value; an empty list selects nothing.

#include <string>
#include <vector>

#include "core/log/HobLog.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/Connection.hpp"
#include "engine/object/Event.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Selectable.hpp"

namespace UI::InteractionsComponent {

class OneItemCarousel : public engine::Component {
public:
    static inline const Hob::LogSystem::HobLog<OneItemCarousel> Log{};

    engine::Handle<engine::ui::Button> LeftButton;
    engine::Handle<engine::ui::Button> RightButton;
    engine::Handle<engine::ui::Text> CurrentText;
    /// Raised with the new value on every selection.
    engine::Event<const std::string&> OnValueChanged;

    void Setup(std::vector<std::string> values, int startIndex);
    void Setup(std::vector<std::string> values, const std::string& defaultValue);
    void Select(int index);
    void SelectLeft();
    void SelectRight();

    int index() const { return _index; }
    const std::vector<std::string>& values() const { return _values; }
    /// The current value, empty when there is none.
    std::string CurrentValue() const;

    void Start() override;
    static void Register();

private:
    engine::Connection _left, _right;
    std::vector<std::string> _values;
    int _index = 0;
};

}  // namespace UI::InteractionsComponent

using UI::InteractionsComponent::OneItemCarousel;
