/*
 * Plays the game's music on one channel, its looping effects on pooled sources and its one-shots
 * through AudioCenter. A theme request loads its clips first, then cancels a running fade, records
 * the pair in _theme and starts the channel through StartTheme. A fade-out is a coroutine that
 * lowers the channel and then calls PlayMusicTheme itself, while _fadingTo and _fadingToSilence
 * tell the queries where it leads. Start has to run before one-shots can sound, because it fills
 * the id map they are looked up in. Level events stop the area loops before a change and fill a
 * silent channel after a load.
 */
#include "audio/SoundManager.hpp"

#include <algorithm>

#include "audio/AudioCenter.hpp"
#include "audio/EffectSoundSource.hpp"
#include "audio/PoolSystem.hpp"
#include "core/frame/GameSettings.hpp"
#include "core/frame/LevelManager.hpp"
#include "core/frame/LevelScript.hpp"
#include "core/log/HobLog.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/audio/ClipStore.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/object/Scene.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/time/Time.hpp"
#include "engine/tween/Tweens.hpp"

namespace {
const Hob::LogSystem::HobLog<SoundManager> Log{};

// An empty path gives null without asking the store. Music passes false for `preload`; StartTheme
// then loads the loop's samples itself when an intro comes first.
engine::AudioClipPtr Clip(const std::string& path, bool preload = true) {
    return path.empty() ? nullptr : engine::ClipStore::Load(path, preload);
}
}  // namespace

void SoundManager::Register() {
    engine::ComponentRegistry::Get()
        .Register<SoundManager>("SoundManager")
        .Field("themeMusicVolume", &SoundManager::themeMusicVolume)
        .Field("sfxVolume", &SoundManager::sfxVolume);
}

void SoundManager::SingletonAwake() {
    Singleton<SoundManager>::SingletonAwake();
    engine::DontDestroyOnLoad(gameObject());
}

// The callbacks capture `this`, so the connections are kept in members and replaced with empty
// ones in OnDisable.
void SoundManager::OnEnable() {
    _onWillChangeLevel = LevelManager::OnWillChangeLevel.Connect([this] { StopAreaLoops(); });
    _onLevelLoaded = LevelManager::OnLevelLoaded.Connect([this] { PlayLevelThemeIfSilent(); });
}

void SoundManager::OnDisable() {
    _onWillChangeLevel = {};
    _onLevelLoaded = {};
}

void SoundManager::OnApplicationPause(bool paused) {
    // Pause and focus are two separate flags because their events can come in either order. If the
    // application is paused and also unfocused, regaining the focus alone leaves _suspended set,
    // and the sound stays held until both are clear.
    _suspended = paused;
    ApplySuspend();
}

void SoundManager::OnApplicationFocus(bool focused) {
    _unfocused = !focused;
    ApplySuspend();
}

void SoundManager::ApplySuspend() {
    engine::AudioSystem* audio = engine::AudioSystem::Current();
    // Without an audio system only the flags change; the next pause or focus event compares them
    // with the mixer again. That comparison also makes a repeated event harmless, as the mixer is
    // called only when its state differs from the wanted one.
    if (!audio) return;
    // The mixer's hold is apart from each source's own pause, so resuming
    // gives back exactly what was playing and leaves paused what the game
    // paused (the pause menu's held music).
    if (Suspended() && !audio->pausedAll()) {
        Log.Debug("Suspended: all sound held");
        audio->PauseAll();
    } else if (!Suspended() && audio->pausedAll()) {
        Log.Debug("Resumed: sound goes on");
        audio->ResumeAll();
    }
}

void SoundManager::Start() {
    _areaLoops.reserve(32);  // a level's loop areas entered in play add no room
    _theme.Reserve();        // a theme started mid-level copies its names into kept room
    // The stored settings replace the members' defaults of 1 before the channel gets its volume
    // below.
    themeMusicVolume = GameSettings::MusicVolume();
    sfxVolume = GameSettings::SFXVolume();
    LoadAndroidSoundFiles();
    Channel()->SetVolume(themeMusicVolume);
    if (PoolSystem* pool = PoolDictionary::GetInstance(PoolMap::SOUND_MANAGER))
        for (const auto& h : pool->GetList())
            if (engine::GameObject* o = h.Get())
                if (auto* src = o->GetComponent<engine::AudioSource>()) audioSources.emplace_back(src);
}

// Finds the channel's source, adding one to the manager's object if there is none, and caches it
// in the handle. Methods that only ask or pause read musicThemeSource directly instead, so they
// never create a source and must accept null.
engine::AudioSource* SoundManager::Channel() {
    if (engine::AudioSource* s = musicThemeSource.Get()) return s;
    engine::AudioSource* s = GetComponent<engine::AudioSource>();
    if (!s) s = gameObject()->AddComponent<engine::AudioSource>();
    musicThemeSource = s;
    return s;
}

// ---- Effects ------------------------------------------------------------------------

void SoundManager::LoadAndroidSoundFiles() {
    AudioCenter* center = AudioCenter::instance();
    if (!center) return;
    for (const std::string& file : center->ListSoundFiles()) {
        const std::string name = engine::ClipBaseName(file);
        if (androidClipsDictionary.count(name)) {
            // Two files of one name (door.wav, door.ogg): the first stays.
            Log.Warning("Two sound files are named \"{0}\"; \"{1}\" is not loaded", name, file);
            continue;
        }
        // Only ids above 0 are stored. A file that was refused has no entry, so PlayAndDestroy
        // treats its name as unknown and stays silent.
        const int id = center->loadSound(file);
        if (id > 0)
            androidClipsDictionary[name] = id;
        else
            Log.Warning("The one-shot path did not take \"{0}\"; it will not play", file);
    }
}

// The lookup uses the base name, so the folder in `clip` does not matter: "Sounds/SFX/jump" is
// found as "jump". The volume is worked out at the call: sfxVolume 0.5 with a scale of 0.8 plays
// at 0.4.
void SoundManager::PlayAndDestroy(const std::string& clip, float volumeScale) {
    if (clip.empty()) return;
    const std::string name = engine::ClipBaseName(clip);
    auto it = androidClipsDictionary.find(name);
    if (it == androidClipsDictionary.end()) {
        // No id for it: nothing to ask the player for (an id it never gave
        // out would be its guess).
        if (std::find(_warnedClips.begin(), _warnedClips.end(), name) == _warnedClips.end()) {
            // The name is remembered so that an effect triggered again and again logs one warning,
            // not one per call.
            _warnedClips.push_back(name);
            Log.Warning("No sound file for the one-shot \"{0}\"; it is silent", clip);
        }
        return;
    }
    if (AudioCenter* center = AudioCenter::instance()) center->playSound(it->second, sfxVolume * volumeScale);
}

// The object comes out of the pool activated, which marks it as taken. Whoever receives the source
// must give it back through StopSound, or the pool counts it as busy and grows sooner.
EffectSoundSource* SoundManager::GetSoundSource() {
    PoolSystem* pool = PoolDictionary::GetInstance(PoolMap::SOUND_MANAGER);
    if (!pool) return nullptr;
    engine::GameObject* o = pool->GetObject(this);
    if (!o) return nullptr;
    EffectSoundSource* fx = o->GetComponent<EffectSoundSource>();
    if (!fx) pool->ReturnObjectToPool(o);  // a pool of something else: hold nothing
    return fx;
}

EffectSoundSource* SoundManager::PlayAndLoop(const std::string& clip, float volumeScale) {
    engine::AudioClipPtr c = Clip(clip);
    if (!c) return nullptr;  // nothing to play: no source is taken
    EffectSoundSource* fx = GetSoundSource();
    // The source receives the finished product, not a link to sfxVolume.
    if (fx) fx->PlayAndLoop(c, sfxVolume * volumeScale);
    return fx;
}

void SoundManager::Preload(const std::string& clip) {
    // Loaded through the same helper and with the same preload setting as PlayAndLoop, so the
    // later play asks the store for the same path in the same way.
    engine::AudioClipPtr c = Clip(clip);
    if (!c) return;
    if (engine::AudioSystem* audio = engine::AudioSystem::Current()) audio->Retain(c);
}

void SoundManager::StopSound(EffectSoundSource* soundSource) {
    if (soundSource) soundSource->StopSound();
}

// Only stores the value. Effects started afterwards use it; loops already playing keep the volume
// they were started with.
void SoundManager::SetSFXVolume(float sFXVolume) { sfxVolume = sFXVolume; }

// ---- Music ---------------------------------------------------------------------------

void SoundManager::CancelFade() {
    // The handle, the target theme and the silence flag are reset together. If one stayed behind,
    // the queries would go on reporting a fade that no longer runs. The channel's volume is left
    // where the fade had brought it.
    if (_fade) _fade.Stop();
    _fade = {};
    _fadingTo.reset();
    _fadingToSilence = false;
}

// The address of the musicThemeSource member serves as the tween's key. FadeInMusicVolume tags its
// tween with the same address, and the two must stay equal for the kill to find it.
void SoundManager::KillVolumeTweens() { engine::tween::Kill(engine::TweenTarget(&musicThemeSource)); }

// `loop` must not be null; both PlayMusicTheme overloads check it first. `intro` may be null, and
// the loop then starts at once.
void SoundManager::StartTheme(const engine::AudioClipPtr& intro, const engine::AudioClipPtr& loop) {
    engine::AudioSource* ch = Channel();
    // An interrupted fade can leave the channel at any lower level, so each theme start sets the
    // volume anew.
    ch->SetVolume(themeMusicVolume);
    if (intro) {
        loop->LoadAudioData();  // the loop's samples must be in memory before the seam
        ch->PlayIntroThenLoop(intro, loop);
    } else {
        ch->SetClip(loop);
        ch->SetLoop(true);
        ch->Play();
    }
}

void SoundManager::PlayMusicTheme(const std::string& loop) {
    engine::AudioClipPtr l = Clip(loop, false);
    // Checked before anything is cancelled: a missing clip leaves the current theme and a running
    // fade as they were.
    if (!l) return;
    CancelFade();
    _theme.Set("", loop);
    StartTheme(nullptr, l);
}

void SoundManager::PlayMusicTheme(const std::string& intro, const std::string& loop) {
    engine::AudioClipPtr i = Clip(intro, false), l = Clip(loop, false);
    // Both clips are needed before anything changes; a missing loop also keeps the intro from
    // playing.
    if (!i || !l) return;
    CancelFade();
    // This overload takes the volume from the settings again, replacing what SetMusicVolume or
    // FadeInMusicVolume stored. The single-clip overload keeps the stored value.
    themeMusicVolume = GameSettings::MusicVolume();
    _theme.Set(intro, loop);
    StartTheme(i, l);
}

void SoundManager::StopMusicTheme() {
    CancelFade();
    _theme.Set("", "");
    engine::AudioSource* ch = Channel();
    ch->Stop();
    // Dropping the clip as well leaves the channel with nothing to resume when UnpauseAll runs.
    ch->SetClip(nullptr);
}

void SoundManager::FadeOutMusicTheme(const std::string& nextMusic) {
    // An earlier fade must end before the new one starts, or two coroutines would lower the same
    // volume and each start its own theme.
    StopAllCoroutines();
    CancelFade();
    // A theme still on its intro stays on it: the fade must not end in its loop.
    Channel()->CancelPendingLoop();
    // A fade-in still running (a pickup's) would lift the volume the fade lowers.
    KillVolumeTweens();
    std::string intro, loop;
    if (!nextMusic.empty()) {
        // "Sounds/Level/level2intro" gives that intro and the loop "Sounds/Level/level2loop". A
        // name with another ending is itself the loop and has no intro.
        if (auto l = LoopNameOf(nextMusic)) {
            intro = nextMusic;
            loop = *l;
        } else {
            loop = nextMusic;
        }
        _fadingTo = Theme{intro, loop};
    } else {
        _fadingToSilence = true;
    }
    // FadeOut takes its strings by value, so the coroutine keeps its own copies after these locals
    // are gone.
    _fade = engine::RoutineScheduler::Get().StartOwned(*this, FadeOut(this, intro, loop));
}

engine::Routine SoundManager::FadeOut(SoundManager* self, std::string nextIntro, std::string nextLoop) {
    engine::AudioSource* ch = self->Channel();
    // At 0.25 a second a volume of 1 takes 4 s and 0.5 takes 2 s. Clamping at 0 gives the loop its
    // exact end, and a frame time of 0 merely makes the fade wait.
    while (ch->volume() > 0.f) {
        ch->SetVolume(std::max(0.f, ch->volume() - 0.25f * engine::Time::deltaTime()));
        co_await engine::WaitForNextFrame{};
    }
    ch->Stop();
    ch->SetVolume(GameSettings::MusicVolume());
    // The handle is cleared before PlayMusicTheme is called below. That method runs CancelFade,
    // which would otherwise stop the very coroutine that is calling it.
    self->_fade = {};
    self->_fadingTo.reset();
    self->_fadingToSilence = false;
    if (nextLoop.empty()) {
        // A fade to silence ends here, with the channel stopped but its volume already restored.
        self->_theme.Set("", "");
        co_return;
    }
    ch->SetVolume(self->themeMusicVolume);
    if (nextIntro.empty())
        self->PlayMusicTheme(nextLoop);
    else
        self->PlayMusicTheme(nextIntro, nextLoop);
}

void SoundManager::SetMusicVolume(float volume, bool temp) {
    Channel()->SetVolume(volume);
    // A temporary volume lasts until the next theme start, which goes back to themeMusicVolume.
    if (!temp) themeMusicVolume = volume;
}

void SoundManager::FadeInMusicVolume(float endVal, float duration, float delay) {
    engine::AudioSource* ch = Channel();
    // The target is fixed at the call, before the delay: endVal 0.5 with a theme volume of 0.8
    // aims at 0.4. On completion that value becomes the theme volume, so later starts keep it.
    const float target = endVal * themeMusicVolume;
    // The tween can outlast the source. Through the handle it then reads 0 and writes nothing.
    engine::Handle<engine::AudioSource> h = ch;
    engine::tween::FloatTo([h] { return h.Get() ? h.Get()->volume() : 0.f; },
                           [h](float v) {
                               if (engine::AudioSource* s = h.Get()) s->SetVolume(v);
                           },
                           target, duration, engine::TweenTarget(&musicThemeSource))
        .SetDelay(delay)
        .SetEase(engine::Ease::InSine)
        .OnComplete([this, target] { themeMusicVolume = target; });
}

std::optional<std::string> SoundManager::CurrentMusicThemeClip() const {
    // During a fade to another theme the answer is already the coming one, its intro if it has
    // one, otherwise its loop. During a fade to silence the old clip is still named until the
    // channel stops.
    if (_fadingTo) {
        const std::string& first = _fadingTo->intro.empty() ? _fadingTo->loop : _fadingTo->intro;
        return engine::ClipBaseName(first);
    }
    engine::AudioSource* ch = musicThemeSource.Get();
    // Held music counts as current, so a paused game still reports its theme.
    if (!ch || !(ch->isPlaying() || ch->isPaused())) return std::nullopt;
    engine::AudioClipPtr c = ch->currentClip();
    if (!c) return std::nullopt;
    return c->name();
}

bool SoundManager::IsCurrentTheme(const std::string& intro, const std::string& loop) const {
    // Full paths are compared as they were asked for, and a single loop has an empty intro. While
    // a fade runs its target alone decides, so the theme being faded out is no longer current.
    if (_fadingTo) return _fadingTo->intro == intro && _fadingTo->loop == loop;
    if (_fadingToSilence) return false;
    engine::AudioSource* ch = musicThemeSource.Get();
    if (!ch || !(ch->isPlaying() || ch->isPaused())) return false;
    return _theme.intro == intro && _theme.loop == loop;
}

bool SoundManager::IsThemePlayingOrPending() const {
    // The fade flags come before the channel, which is still audible during a fade and would
    // answer true even when silence follows.
    if (_fadingTo) return true;
    if (_fadingToSilence) return false;
    engine::AudioSource* ch = musicThemeSource.Get();
    return ch && (ch->isPlaying() || ch->isPaused());
}

void SoundManager::PlayLevelThemeIfSilent() {
    if (IsThemePlayingOrPending()) return;
    LevelManager* lm = LevelManager::Existing();
    engine::World* world = engine::World::Current();
    if (!lm || !world) return;
    std::vector<LevelScript*> scripts;
    world->FindObjectsOfType<LevelScript>(scripts, true);
    // The script whose scene carries the current level's name decides, as scripts from other
    // scenes may be found too. An intro without a loop starts nothing.
    for (LevelScript* s : scripts)
        if (s->gameObject()->scene() && s->gameObject()->scene()->name() == lm->currLevelName) {
            const IntroLoopSoundData& theme = s->levelTheme;
            if (!theme.intro.empty() && !theme.loop.empty())
                PlayMusicTheme(theme.intro, theme.loop);
            else if (!theme.loop.empty())
                PlayMusicTheme(theme.loop);
            return;  // a level without a theme stays as it is
        }
}

std::optional<std::string> SoundManager::LoopNameOf(const std::string& intro) {
    static const std::string kIntro = "intro";
    // The length is compared first, because the unsigned subtraction would wrap for a name shorter
    // than "intro". The match is case-sensitive.
    if (intro.size() < kIntro.size() || intro.compare(intro.size() - kIntro.size(), kIntro.size(), kIntro) != 0)
        return std::nullopt;
    // "cavesintro" has 10 characters: the first 5, "caves", are kept and "loop" is added.
    return intro.substr(0, intro.size() - kIntro.size()) + "loop";
}

bool SoundManager::ClipExists(const std::string& path) const { return engine::ClipStore::Exists(path); }

// ---- All audio --------------------------------------------------------------------------

template <class F>
void SoundManager::ForEachPooledSource(F&& f) {
    // The pool's list is read anew on each call, unlike audioSources, which is filled once in
    // Start. Dead handles and objects without an audio source are skipped. `f` must not add to the
    // pool, since that could move the vector being walked, and it must accept a null
    // EffectSoundSource.
    PoolSystem* pool = PoolDictionary::GetInstance(PoolMap::SOUND_MANAGER);
    if (!pool) return;
    for (const auto& h : pool->GetList())
        if (engine::GameObject* o = h.Get())
            if (auto* src = o->GetComponent<engine::AudioSource>()) f(*src, o->GetComponent<EffectSoundSource>());
}

void SoundManager::PauseAll() {
    if (engine::AudioSource* ch = musicThemeSource.Get()) ch->Pause();
    ForEachPooledSource([](engine::AudioSource& s, EffectSoundSource*) {
        if (s.clip()) s.Pause();
    });
}

void SoundManager::UnpauseAll() {
    if (engine::AudioSource* ch = musicThemeSource.Get()) ch->UnPause();
    ForEachPooledSource([](engine::AudioSource& s, EffectSoundSource*) { s.UnPause(); });
}

// The music is only paused, so UnpauseAll can bring it back, while stopped effects are gone.
// Sources with an EffectSoundSource are stopped through it, which also returns them to the pool.
void SoundManager::StopAllSFX() {
    if (engine::AudioSource* ch = musicThemeSource.Get()) ch->Pause();
    ForEachPooledSource([](engine::AudioSource& s, EffectSoundSource* fx) {
        if (!s.clip()) return;
        if (fx)
            fx->StopSound();
        else
            s.Stop();
    });
}

void SoundManager::StopAllRoutines() {
    StopAllCoroutines();
    // Stopping the coroutines alone would leave the fade flags set, and a theme that never comes
    // would keep PlayLevelThemeIfSilent from acting.
    CancelFade();
}

// ---- Area loops ----------------------------------------------------------------------------

void SoundManager::AddAreaLoop(EffectSoundSource* source) {
    // The lease is stored with the source to recognise later whether it is still the same use of
    // it.
    if (source) _areaLoops.push_back({source, source->lease()});
}

// A loop may have been stopped earlier and its source handed out again. If the stored lease is 3
// and the source now reports 4, it belongs to another effect and is left alone.
void SoundManager::StopAreaLoops() {
    for (const auto& a : _areaLoops)
        if (EffectSoundSource* fx = a.source.Get(); fx && fx->lease() == a.lease) fx->StopSound();
    // Clearing keeps the vector's capacity, so the room reserved in Start serves the next level
    // too.
    _areaLoops.clear();
}
