#pragma once
// The switch of entity culling: while `cull` is off, no entity culler hides
// what it watches. The cullers themselves are not built yet.

class EntityCuller {
public:
    static inline bool cull = true;
};
