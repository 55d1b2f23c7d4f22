/*
 * Holds the parts of the singleton template that do not depend on its type: readable type names
 * and the two log messages used by lookup and duplicate checks.
 */
#include "core/frame/Singleton.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace singleton_detail {

std::string FullTypeName(const std::type_info& t) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter. If it fails,
    // the raw name is returned; with GCC-style names, "11GameManager" would become "GameManager".
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && d ? std::string(d.get()) : std::string(t.name());
}

// The lines name the singleton's class where a class logger names its own.
void LogMissing(const std::string& typeName) {
    Hob::LogSystem::detail::WriteLine(Hob::LogSystem::detail::Severity::Warning, typeName,
                                      "[Singleton] Could not find instance of singleton:" + typeName +
                                          " and will not create a new one! Fix this now!");
}

// InitSingleton passes true and then returns null; Awake passes false and then destroys the newly
// woken object, which is why that case is only a warning.
void LogDuplicate(const std::string& typeName, bool isError) {
    using Hob::LogSystem::detail::Severity;
    if (isError)
        Hob::LogSystem::detail::WriteLine(Severity::Error, typeName,
                                          "[Singleton] There is more than one instance of the type:" + typeName +
                                              "! - Fix this now!");
    else
        Hob::LogSystem::detail::WriteLine(Severity::Warning, typeName,
                                          "[Singleton] There is more than one instance of the type:" + typeName +
                                              "! - probrably cause it's loading again, will destroy this new one...");
}

}  // namespace singleton_detail
