#include "world/WorldServices.hpp"

#include <algorithm>

#include "camera/CameraController.hpp"
#include "core/frame/GameServices.hpp"


namespace {
RecordingWorldCamera gCameraStandIn;
RecordingWorldSound gSoundStandIn;
IWorldCamera* gCamera = &gCameraStandIn;

/// The camera controller, when one has registered with the game frame.
struct CameraControllerLink : IWorldCamera {
    // Null until Camera() fills it in, which it does just before handing out the link.
    CameraController* cc = nullptr;
    void CenterCamera(engine::Vec3 p) override { cc->CenterCamera(p); }
    void ResetCamera() override { cc->ResetCamera(); }
    void SetHaltX(bool halt) override { cc->SetHaltX(halt); }
    void SetCameraOffsetX(float x) override { cc->cameraOffset.x = x; }
    CameraStateData GetCameraStateData() const override { return cc->cameraStateData; }
    void SetCameraStateData(const CameraStateData& s) override { cc->cameraStateData = s; }
};
CameraControllerLink gCameraLink;
IWorldSound* gSound = &gSoundStandIn;

// Shortens a number for the log: 1.5 prints as "1.500000" and becomes "1.5", and 2 becomes "2."
// and then "2". The decimal point stops the stripping, so 10 keeps its zero.
std::string F(float v) {
    std::string s = std::to_string(v);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}
}  // namespace

IWorldCamera& WorldServices::Camera() {
    if (gCamera != &gCameraStandIn) return *gCamera;
    if (auto* cc = dynamic_cast<CameraController*>(GameServices::Camera())) {
        gCameraLink.cc = cc;
        return gCameraLink;
    }
    return gCameraStandIn;
}
IWorldSound& WorldServices::Sound() { return *gSound; }
void WorldServices::SetCamera(IWorldCamera* c) { gCamera = c ? c : &gCameraStandIn; }
void WorldServices::SetSound(IWorldSound* s) { gSound = s ? s : &gSoundStandIn; }
void WorldServices::ResetToStandIns() {
    gCameraStandIn = RecordingWorldCamera{};
    gSoundStandIn = RecordingWorldSound{};
    gCamera = &gCameraStandIn;
    gSound = &gSoundStandIn;
}

// Camera and sound share this log, which keeps the order of calls across both.
std::vector<std::string>& WorldStandIns::Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// Compares whole entries, arguments included: "CameraController.HaltX=true" does not count a call
// with false.
int WorldStandIns::Count(const std::string& call) {
    return static_cast<int>(std::count(Calls().begin(), Calls().end(), call));
}

// Only x and y enter the entry; z is dropped.
void RecordingWorldCamera::CenterCamera(engine::Vec3 p) {
    WorldStandIns::Calls().push_back("CameraController.CenterCamera(" + F(p.x) + "," + F(p.y) + ")");
}
void RecordingWorldCamera::ResetCamera() { WorldStandIns::Calls().push_back("CameraController.ResetCamera"); }
void RecordingWorldCamera::SetHaltX(bool halt) {
    WorldStandIns::Calls().push_back(std::string("CameraController.HaltX=") + (halt ? "true" : "false"));
}
void RecordingWorldCamera::SetCameraOffsetX(float x) {
    WorldStandIns::Calls().push_back("CameraController.cameraOffset.x=" + F(x));
}
void RecordingWorldCamera::SetCameraStateData(const CameraStateData& s) {
    // The state itself is kept here, as the log entry carries none of its values.
    state = s;
    WorldStandIns::Calls().push_back("CameraController.cameraStateData");
}

void RecordingWorldSound::PlayMusicTheme(const std::string& intro, const std::string& loop) {
    WorldStandIns::Calls().push_back("SoundManager.PlayMusicTheme(" + intro + "," + loop + ")");
}
void RecordingWorldSound::PlayMusicTheme(const std::string& clip) {
    WorldStandIns::Calls().push_back("SoundManager.PlayMusicTheme(" + clip + ")");
}
void RecordingWorldSound::PlayOneShot(const std::string& clip) {
    WorldStandIns::Calls().push_back("SoundManager.PlayOneShot(" + clip + ")");
}
