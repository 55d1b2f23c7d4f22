/*
 * Teaches the content loader to fill in an AudioSource from its fields. Each field has a handler
 * that checks the value's type, returns an error on a mismatch and otherwise goes through the
 * source's own setter, so loaded content obeys the same rules as calls from code.
 */
#include "engine/audio/AudioComponents.hpp"

#include "engine/audio/AudioSource.hpp"
#include "engine/audio/ClipStore.hpp"
#include "engine/scene/Reflect.hpp"

namespace engine {

void RegisterAudioComponents() {
    ComponentRegistry::Get()
        .Register<AudioSource>("AudioSource")
        .Custom("clip", "clip path",
                [](AudioSource& s, const Value& v, LoadContext&) -> Result<void> {
                    // Null leaves the source's clip untouched and isn't an error; an empty string
                    // goes on to set no clip.
                    if (v.IsNull()) return {};
                    if (!v.IsString()) return Error{"", "expected a clip's resource path"};
                    // A missing clip is none (warned once by the store); the source stays silent.
                    s.SetClip(v.AsString().empty() ? nullptr : ClipStore::Load(v.AsString(), false));
                    return {};
                })
        .Custom("loop", "bool",
                [](AudioSource& s, const Value& v, LoadContext&) -> Result<void> {
                    if (!v.IsBool()) return Error{"", "expected true or false"};
                    s.SetLoop(v.AsBool());
                    return {};
                })
        .Custom("volume", "float",
                [](AudioSource& s, const Value& v, LoadContext&) -> Result<void> {
                    if (!v.IsNumber()) return Error{"", "expected a number from 0 to 1"};
                    // Numbers outside the range are accepted and clamped by SetVolume, so 1.5
                    // loads as 1.
                    s.SetVolume(float(v.AsNumber()));
                    return {};
                })
        .Custom("ignoreListenerPause", "bool", [](AudioSource& s, const Value& v, LoadContext&) -> Result<void> {
            if (!v.IsBool()) return Error{"", "expected true or false"};
            s.SetIgnoreListenerPause(v.AsBool());
            return {};
        });
}

}  // namespace engine
