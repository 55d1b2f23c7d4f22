#pragma once
// The culling components' content names, and the culling start-up as the
// level loader's ready handler.
void RegisterCullingComponents();
