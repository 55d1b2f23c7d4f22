#include "audio/SoundManager.hpp"

#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"

void SoundManager::Register() { engine::ComponentRegistry::Get().Register<SoundManager>("SoundManager"); }

void SoundManager::SingletonAwake() {
    Singleton<SoundManager>::SingletonAwake();
    engine::DontDestroyOnLoad(gameObject());
}

void SoundManager::PlayAndDestroy(const std::string&, float) {}
EffectSoundSource* SoundManager::PlayAndLoop(const std::string&, float) { return nullptr; }
void SoundManager::StopSound(EffectSoundSource*) {}
void SoundManager::SetSFXVolume(float) {}
void SoundManager::PlayMusicTheme(const std::string&) {}
void SoundManager::PlayMusicTheme(const std::string&, const std::string&) {}
void SoundManager::StopMusicTheme() {}
void SoundManager::FadeOutMusicTheme(const std::string&) {}
void SoundManager::SetMusicVolume(float, bool) {}
void SoundManager::FadeInMusicVolume(float, float, float) {}
std::optional<std::string> SoundManager::CurrentMusicThemeClip() const { return std::nullopt; }
void SoundManager::PauseAll() {}
void SoundManager::UnpauseAll() {}
void SoundManager::StopAllRoutines() { StopAllCoroutines(); }
