#pragma once
// What the camera reads of the character it follows, besides its transform:
// the vertical velocity and the lower clamp of it (the fast-fall catch-up
// starts at that clamp + 1). The player controller implements it; the camera
// finds it on the followed object.

class ICameraTarget {
public:
    virtual ~ICameraTarget() = default;
    virtual float CameraTargetYVelocity() const = 0;
    virtual float CameraTargetYVelocityMin() const = 0;
};
