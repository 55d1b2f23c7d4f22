#pragma once
// The interface language and its texts. A singleton component on the
// application object. The texts are not built yet: until they are,
// ResetLanguage is silent and keeps nothing.

#include "core/frame/Singleton.hpp"

class LocalizationManager : public Singleton<LocalizationManager> {
public:
    /// Takes the stored language (or the device's) and loads its texts.
    virtual void ResetLanguage() {}

    static void Register();

protected:
    void SingletonAwake() override;
};
