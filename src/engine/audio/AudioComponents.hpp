#pragma once
// Registers the audio components with the content loader:
//   "AudioSource": "clip" (a clip's resource path, "" for none), "loop",
//   "volume" (0..1), "ignoreListenerPause".

namespace engine {
void RegisterAudioComponents();
}
