#pragma once
// A text element whose words come from the localization file: each time it
// is enabled, and on every change of language while it is enabled (so every
// visible text changes at once), its text becomes the entry of `code` in the
// current language, drawn with that language's face.

#include "engine/object/Component.hpp"
#include "engine/object/Connection.hpp"
#include "localization/HUDTextMap.hpp"

namespace engine::ui {
class Text;
}

class HUDText : public engine::Component {
public:
    HUDTextMap code = HUDTextMap::MENU_TITLE;

    /// Writes the current text now.
    void Refresh();
    /// Makes room in the text element for the entry in any language (done
    /// when a level is ready, so showing the text in play allocates nothing).
    void Prepare();
    /// The defaults a newly authored HUDText gets on its text element: scale
    /// 0.2, size 2000 × 2000, black, centred both ways, wrapping, cut at the
    /// bottom, font size 180, best fit off (range 170 to 190).
    static void ApplyAuthoringDefaults(engine::ui::Text& text);

    void OnEnable() override;
    void OnDisable() override;
    static void Register();

private:
    engine::Connection _languageChanged;
};
