/*
 * Keeps a list of strings with a current index and shows the chosen string in a text element. Both
 * Setup overloads replace the list and the arrow methods step through it, but they all finish in
 * Select, so text, index and event change in one place. The arrows respond only once Start has
 * connected them.
 */
#include "ui/OneItemCarousel.hpp"

#include "core/utils/MathUtils.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"

namespace UI::InteractionsComponent {

void OneItemCarousel::Start() {
    // The arrows are the content's buttons; binding them here keeps the
    // content from having to name the two methods.
    if (engine::ui::Button* l = LeftButton.Get()) _left = l->onClick.Connect([this] { SelectLeft(); });
    if (engine::ui::Button* r = RightButton.Get()) _right = r->onClick.Connect([this] { SelectRight(); });
}

void OneItemCarousel::Select(int index) {
    if (_values.empty()) {
        Log.Warning("{0} has no values to select", gameObject()->name());
        return;
    }
    // Checked before the cast to size_t, which would turn a negative index into a huge one. With
    // three values, -1 and 3 both end up as 0.
    if (index < 0 || index >= int(_values.size())) {
        Log.Warning("{0}: index {1} is outside the {2} values; selecting the first", gameObject()->name(), index,
                    int(_values.size()));
        index = 0;
    }
    const std::string& value = _values[size_t(index)];
    if (engine::ui::Text* t = CurrentText.Get()) t->SetText(value);
    // Stored before the event is raised, so a listener that reads index() or CurrentValue()
    // already gets the new selection.
    _index = index;
    if (OnValueChanged.HasListeners()) OnValueChanged.Raise(value);
}

void OneItemCarousel::SelectLeft() {
    if (_values.empty()) return;
    Select(MathUtils::CycleIndex(int(_values.size()), _index, -1));
}

void OneItemCarousel::SelectRight() {
    if (_values.empty()) return;
    Select(MathUtils::CycleIndex(int(_values.size()), _index, +1));
}

void OneItemCarousel::Setup(std::vector<std::string> values, int startIndex) {
    _values = std::move(values);
    Select(startIndex);
}

// The first match wins: for a, b, b with default b, index 1 is selected.
void OneItemCarousel::Setup(std::vector<std::string> values, const std::string& defaultValue) {
    _values = std::move(values);
    for (size_t i = 0; i < _values.size(); ++i)
        if (_values[i] == defaultValue) {
            Select(int(i));
            return;
        }
    Log.Error("Could not find default value! Object:{0}", gameObject()->name());
    if (!_values.empty()) Select(0);
}

std::string OneItemCarousel::CurrentValue() const {
    // _index is 0 even before the first Setup, while the list is still empty, so the range has to
    // be checked here.
    return _index >= 0 && _index < int(_values.size()) ? _values[size_t(_index)] : std::string();
}

void OneItemCarousel::Register() {
    engine::ComponentRegistry::Get()
        .Register<OneItemCarousel>("OneItemCarousel")
        .Field("LeftButton", &OneItemCarousel::LeftButton)
        .Field("RightButton", &OneItemCarousel::RightButton)
        .Field("CurrentText", &OneItemCarousel::CurrentText);
}

}  // namespace UI::InteractionsComponent
