/*
 * Stores each action's bindings as text under its own key and turns that text back into bindings
 * for live sets and for display. Rebind validates and writes, ApplyStored reads the text into a
 * set, and BindingsOf answers the same question without a live set. A missing, unreadable or empty
 * entry falls back to the defaults in both readers. Conflicts compares the effective bindings with
 * the defaults to find sharing that a remap introduced.
 */
#include "player/input/Remapping.hpp"

#include <algorithm>

#include "core/frame/Prefs.hpp"
#include "engine/input/InputControl.hpp"
#include "engine/log/Log.hpp"
#include "player/input/GeneralControlActions.hpp"
#include "player/input/InputSettings.hpp"
#include "player/input/PlayerControllerActions.hpp"

namespace Remapping {

namespace {

const char* SetName(ActionSet s) { return s == ActionSet::General ? "General" : "Player"; }

constexpr const char* kAny = "Any key";

// A set with the defaults, made for reading them.
std::vector<engine::InputBinding> DefaultsIn(const engine::InputActionSet& set, const std::string& action) {
    if (const engine::InputAction* a = set.FindAction(action)) return a->Bindings();
    return {};
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

template <class Set>
void Apply(Set& set, ActionSet which) {
    if (!Prefs::HasStore()) return;
    const engine::SettingsStore& store = Prefs::Store();
    for (const auto& a : set.Actions()) {
        const ActionRef ref{which, a->Name()};
        const std::string key = StoreKey(ref);
        if (!store.Has(key)) continue;
        auto parsed = ParseBindings(store.GetString(key));
        // An empty list counts as bad too, since applying it would leave the action with no input
        // at all.
        if (!parsed || parsed->empty()) {
            engine::Log::Warning("Remapping - [WARNING] - the setting " + Quoted(key) + " is not a list of bindings (" +
                                 (parsed ? std::string("it is empty") : parsed.error().ToString()) +
                                 "); the defaults stay");
            continue;
        }
        // The old bindings go only after the whole text has parsed, so a bad part cannot leave the
        // action half bound.
        a->ClearBindings();
        for (const engine::InputBinding& b : *parsed) a->AddBinding(b);
    }
}

}  // namespace

std::vector<ActionRef> Actions() {
    std::vector<ActionRef> v = {{ActionSet::Player, "Move Left"}, {ActionSet::Player, "Move Right"}};
    // The names must match those given to CreateAction exactly, because defaults are looked up by
    // them. The order also decides which action comes first in a Conflict.
    for (const char* n : {"Left button", "Right button", "Pause menu", "Cycle up", "Cycle down", "Confirm", "Cancel", kAny})
        v.push_back({ActionSet::General, n});
    return v;
}

// Move Left gives "Bindings/Player/Move Left". Changing this format would leave existing remaps
// unread.
std::string StoreKey(const ActionRef& a) { return std::string("Bindings/") + SetName(a.set) + "/" + a.action; }

std::vector<engine::InputBinding> Defaults(const ActionRef& a, bool thumbControl) {
    // The temporary set lives until the end of this statement, and DefaultsIn returns the bindings
    // by value, so nothing refers to the set afterwards.
    if (a.set == ActionSet::General) return DefaultsIn(*GeneralControlActions::CreateWithDefaultBindings(), a.action);
    PlayerControllerActions set;
    set.BindDefaults(thumbControl);
    return DefaultsIn(set, a.action);
}

std::vector<engine::InputBinding> BindingsOf(const engine::SettingsStore& store, const ActionRef& a,
                                             bool thumbControl) {
    const std::string key = StoreKey(a);
    // Uses the same acceptance test as Apply but without the warning, so what is shown agrees with
    // what a rebuilt set will use.
    if (store.Has(key))
        if (auto parsed = ParseBindings(store.GetString(key)); parsed && !parsed->empty()) return *parsed;
    return Defaults(a, thumbControl);
}

engine::Result<void> Rebind(engine::SettingsStore& store, const ActionRef& a,
                            const std::vector<engine::InputBinding>& bindings) {
    const auto all = Actions();
    // All checks come before the write, so a refused call leaves the earlier entry in place.
    if (std::find(all.begin(), all.end(), a) == all.end())
        return engine::Error{"remapping", Quoted(a.action) + " is not an action of the " + SetName(a.set) + " set"};
    if (bindings.empty()) return engine::Error{"remapping", Quoted(a.action) + " needs at least one key or control"};
    for (size_t i = 0; i < bindings.size(); ++i)
        for (size_t j = i + 1; j < bindings.size(); ++j)
            if (bindings[i] == bindings[j])
                return engine::Error{"remapping", bindings[i].ToString() + " is given twice for " + Quoted(a.action)};
    store.SetString(StoreKey(a), FormatBindings(bindings));
    store.Flush();
    return {};
}

void ResetAll(engine::SettingsStore& store) {
    // With its key gone an action falls back to its defaults. Sets already built keep their
    // current bindings until they are rebuilt or rebound.
    for (const ActionRef& a : Actions()) store.Delete(StoreKey(a));
    store.Flush();
}

std::string Conflict::ToString() const {
    return binding.ToString() + " is on " + Quoted(first.action) + " and " + Quoted(second.action);
}

std::vector<Conflict> Conflicts(const engine::SettingsStore& store, bool thumbControl) {
    std::vector<Conflict> out;
    const auto all = Actions();
    std::vector<std::vector<engine::InputBinding>> now, defaults;
    for (const ActionRef& a : all) {
        now.push_back(BindingsOf(store, a, thumbControl));
        defaults.push_back(Defaults(a, thumbControl));
    }
    auto has = [](const std::vector<engine::InputBinding>& v, const engine::InputBinding& b) {
        return std::find(v.begin(), v.end(), b) != v.end();
    };
    // Starting j after i visits each pair once. A key shared by three actions can still give three
    // entries, one for each pair.
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) {
            if (all[i].action == kAny || all[j].action == kAny) continue;
            // Sharing is excused only if both actions have the binding by default. Return on Pause
            // and Confirm passes; Return moved onto Cancel is reported twice, against Pause and
            // against Confirm, because Cancel lacks it by default.
            for (const engine::InputBinding& b : now[i])
                if (has(now[j], b) && !(has(defaults[i], b) && has(defaults[j], b))) out.push_back({b, all[i], all[j]});
        }
    return out;
}

engine::Result<std::vector<engine::InputBinding>> ParseBindings(std::string_view text) {
    std::vector<engine::InputBinding> out;
    size_t pos = 0;
    int n = 0;
    // The `<=` allows a last pass at the very end of the text, and the final part sets pos past it
    // to stop. For "key A;" the passes see "key A" and then an empty part, which is skipped.
    while (pos <= text.size()) {
        size_t end = text.find(';', pos);
        std::string_view part = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() + 1 : end + 1;
        // Counted before empty parts are skipped, so in "key A;;key X" an error in the last part
        // names binding 3.
        ++n;
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        if (part.empty()) continue;
        // Only the first space splits, so the rest is passed on whole as the name. A bare "key"
        // has an empty name.
        const size_t space = part.find(' ');
        const std::string_view kind = part.substr(0, space);
        const std::string_view name = space == std::string_view::npos ? std::string_view() : part.substr(space + 1);
        const std::string where = "binding " + std::to_string(n);
        if (kind == "key") {
            auto k = engine::KeyFromName(name);
            if (!k) return engine::Error{where, "unknown key " + Quoted(std::string(name))};
            out.push_back(engine::InputBinding::ForKey(*k));
        } else if (kind == "control") {
            auto c = engine::ControlFromName(name);
            if (!c) return engine::Error{where, "unknown control " + Quoted(std::string(name))};
            out.push_back(engine::InputBinding::ForControl(*c));
        } else {
            return engine::Error{where, Quoted(std::string(part)) + " is neither \"key NAME\" nor \"control NAME\""};
        }
    }
    // Blank text ends here as an empty list, not an error, which is why callers test for empty
    // separately.
    return out;
}

// The inverse of ParseBindings: it relies on ToString giving the "key NAME" or "control NAME" form
// and puts ";" between entries, not after the last.
std::string FormatBindings(const std::vector<engine::InputBinding>& bindings) {
    std::string s;
    for (const engine::InputBinding& b : bindings) s += (s.empty() ? "" : ";") + b.ToString();
    return s;
}

// One overload for each set type ties the set to its store prefix, so a caller cannot mix them up.
void ApplyStored(GeneralControlActions& set) { Apply(set, ActionSet::General); }
void ApplyStored(PlayerControllerActions& set) { Apply(set, ActionSet::Player); }

}  // namespace Remapping
