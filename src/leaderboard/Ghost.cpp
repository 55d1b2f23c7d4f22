/*
 * Packs a ghost track into bytes and back, and draws one of its points beside the live character.
 * Encode and Decode share a layout that stores level and sprite names only where they change, so
 * points have to be decoded in order with the latest names carried along. GhostFigure keeps a
 * handle to one scene object, which Show creates on demand and updates, and Hide only deactivates.
 * The option functions store and read the setting; Show does not consult it.
 */
#include "leaderboard/Ghost.hpp"

#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/object/GameObject.hpp"
#include "engine/render/ArtLibrary.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "player/PlayerController.hpp"

namespace leaderboard {

namespace {
// Version 2 adds the pose; tracks of version 1 still read (without one).
constexpr char kMagic[8] = {'G', 'V', 'G', 'H', 'O', 'S', 'T', '2'};
// Differs from kMagic in the last byte alone. Decode accepts both; Encode writes kMagic.
constexpr char kMagicV1[8] = {'G', 'V', 'G', 'H', 'O', 'S', 'T', '1'};
}

void SetGhostEnabled(engine::SettingsStore& store, bool on) {
    store.SetInt(kGhostOption, on ? 1 : 0);
    store.Flush();
}

bool GhostEnabled(const engine::SettingsStore& store) { return store.GetInt(kGhostOption, 0) == 1; }

std::string GhostTrack::Encode() const {
    // The header is 20 bytes: 8 of magic, 8 of start frame and 4 of point count, the numbers in
    // the machine's own byte order.
    std::string out(kMagic, sizeof(kMagic));
    auto raw = [&out](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
    raw(&startFrame, sizeof(startFrame));
    const uint32_t n = static_cast<uint32_t>(points.size());
    raw(&n, sizeof(n));
    std::string last, lastSprite;
    // A name is one length byte and its text, cut at 255 bytes to fit that length.
    auto name = [&](const std::string& s) {
        const uint8_t len = static_cast<uint8_t>(std::min<size_t>(s.size(), 255));
        raw(&len, 1);
        raw(s.data(), len);
    };
    for (const GhostPoint& p : points) {
        // The level's and the sprite's names only where they change.
        const uint8_t changed = p.level != last ? 1 : 0;
        const uint8_t pose = p.sprite != lastSprite ? 4 : 0;
        // Bit 1 says a level name follows, 2 means facing left, 4 says a sprite name follows. A
        // first point with both names, facing left, has flags 7; a next point with the same names,
        // facing right, has 0 and takes just 9 bytes.
        const uint8_t flags = static_cast<uint8_t>(changed | (p.facingLeft ? 2 : 0) | pose);
        raw(&flags, 1);
        if (changed) {
            name(p.level);
            last = p.level;
        }
        if (pose) {
            name(p.sprite);
            lastSprite = p.sprite;
        }
        raw(&p.x, sizeof(float));
        raw(&p.y, sizeof(float));
    }
    return out;
}

engine::Result<GhostTrack> GhostTrack::Decode(std::string_view b) {
    size_t at = 0;
    auto take = [&](void* dst, size_t n) {
        // The position never passes the end, so the subtraction cannot wrap, whereas adding n to
        // the position could.
        if (b.size() - at < n) return false;
        std::memcpy(dst, b.data() + at, n);
        at += n;
        return true;
    };
    char magic[8];
    if (!take(magic, 8) || (std::memcmp(magic, kMagic, 8) != 0 && std::memcmp(magic, kMagicV1, 8) != 0))
        return engine::Error{"ghost", "not a ghost track"};
    const bool poses = std::memcmp(magic, kMagic, 8) == 0;
    GhostTrack t;
    uint32_t n = 0;
    if (!take(&t.startFrame, sizeof(t.startFrame)) || !take(&n, sizeof(n))) return engine::Error{"ghost", "cut short"};
    // The smallest point is 9 bytes: one of flags and two floats of 4. The test bounds the count
    // before reserve, so a damaged one cannot ask for a huge allocation.
    if (n > (b.size() - at) / 9) return engine::Error{"ghost", "more points than the file holds"};
    t.points.reserve(n);
    // These live outside the loop because a point without a name flag takes the name of the point
    // before it.
    std::string level, sprite;
    auto name = [&](std::string& into) {
        uint8_t len = 0;
        if (!take(&len, 1) || b.size() - at < len) return false;
        into.assign(b.data() + at, len);
        at += len;
        return true;
    };
    for (uint32_t i = 0; i < n; ++i) {
        GhostPoint p;
        uint8_t flags = 0;
        if (!take(&flags, 1)) return engine::Error{"ghost", "cut short"};
        if ((flags & 1) && !name(level)) return engine::Error{"ghost", "cut short"};
        // In a version 1 track bit 4 is ignored and the sprite stays empty, which Show answers
        // with the live character's frame.
        if (poses && (flags & 4) && !name(sprite)) return engine::Error{"ghost", "cut short"};
        p.level = level;
        p.sprite = sprite;
        p.facingLeft = flags & 2;
        if (!take(&p.x, sizeof(float)) || !take(&p.y, sizeof(float))) return engine::Error{"ghost", "cut short"};
        t.points.push_back(std::move(p));
    }
    return t;
}

engine::Result<GhostTrack> GhostTrack::LoadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return engine::Error{file.string(), "cannot open the ghost track"};
    std::ostringstream ss;
    ss << in.rdbuf();
    auto t = Decode(ss.str());
    if (!t) return std::move(t).error().Within(file.string());
    return t;
}

// Needs a live player for the look and scale, and hides the figure when there is none or when the
// point has no level or another one.
void GhostFigure::Show(const GhostPoint& point, const std::string& currentLevel) {
    PlayerController* player = PlayerController::Live();
    if (!player || point.level.empty() || point.level != currentLevel) return Hide();
    engine::GameObject* o = _object.Get();
    if (!o) {
        o = engine::GameObject::Create(kObjectName);
        o->AddComponent<engine::SpriteRenderer>();
        _object = o;
    }
    o->SetActive(true);
    auto* ghost = o->GetComponent<engine::SpriteRenderer>();
    // The best run's pose of the moment, faint (the live character's own
    // frame where the track has none).
    if (auto* look = player->gameObject()->GetComponentInChildren<engine::SpriteRenderer>(); look && ghost) {
        // There are three cases: no recorded name takes the live sprite, a name equal to the one
        // already shown keeps the current pointer, and a different name leaves null, so that only
        // then the sprite is set by name.
        const engine::Sprite* pose = ghost->sprite();
        if (point.sprite.empty())
            pose = look->sprite();
        else if (!pose || pose->name() != point.sprite)
            pose = nullptr;
        if (pose)
            ghost->SetSprite(pose);
        else
            ghost->SetSprite(point.sprite);
        ghost->SetColor(engine::Color{0.75f, 0.85f, 1.f, 0.35f});
        // Drawn with the character, just behind it.
        if (ghost->sortingLayerName() != look->sortingLayerName()) ghost->SetSortingLayerName(look->sortingLayerName());
        ghost->SetSortingOrder(look->sortingOrder() - 1);
    }
    o->transform().SetPosition({point.x, point.y, 0.f});
    const engine::Vec3 s = player->transform().localScale();
    // The sign of the x scale carries the facing. The live character's own sign is dropped first:
    // with its scale at -1.2 and a point facing right, the ghost gets 1.2.
    const float sx = std::abs(s.x) * (point.facingLeft ? -1.f : 1.f);
    o->transform().SetLocalScale({sx, s.y, s.z});
}

// The object is kept, so the next Show can activate it again instead of making a new one.
void GhostFigure::Hide() {
    if (engine::GameObject* o = _object.Get()) o->SetActive(false);
}

}  // namespace leaderboard
