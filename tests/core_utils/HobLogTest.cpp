// The per-class logger and the static logger: exact line formats, levels,
// class names taken from the type, caller prefixes.

#include "core/log/HobLog.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/log/Log.hpp"

using Hob::LogSystem::HobLog;

// A component the way game code declares its logger: a static field of its
// own class, declared while the class is still incomplete.
class DoorBehaviour {
public:
    // DoorBehaviour is incomplete at this point, so instantiating HobLog<T> must not need the size
    // or the members of T. A sizeof(T) in the body of the class template would stop this line from
    // compiling.
    static inline const HobLog<DoorBehaviour> Log{};
    void Bump(int doorId) const { Log.Warning("Door {0} is locked ({1})", doorId, "no key"); }
};

namespace Hob::SaveLoadSystem {
// These types give ClassName something to strip: a namespace, template arguments and an enclosing
// class.
struct SaveHandler {};
template <typename A, typename B>
struct Pool {};
struct Outer {
    struct Inner {};
};
}  // namespace Hob::SaveLoadSystem

namespace {
// Lives in an unnamed namespace, whose demangled name has a prefix with brackets and a space in
// it.
struct Hidden {};

struct PrefixProbe {
    // The location is taken inside this body, so the signature it carries is that of Here, and the
    // prefix must name PrefixProbe and Here.
    static std::string Here() { return HobLog<>::CallerPrefix(1, std::source_location::current()); }
};

// Three lines come from a local logger and the fourth from the static one in DoorBehaviour. They
// share a name because it is taken from the type and not from the instance.
TEST(HobLog, LinesHaveTheClassNameLevelAndText) {
    engine::LogCapture capture(true);
    const HobLog<DoorBehaviour> log;
    log.Debug("opened");
    log.Warning("stuck");
    log.Error("gone");
    DoorBehaviour{}.Bump(3);

    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 4u) << capture.Dump();
    EXPECT_EQ(lines[0].text, "DoorBehaviour - [DEBUG] - opened");
    // Debug lines reach the engine at level Info; only the text says DEBUG.
    EXPECT_EQ(lines[0].level, engine::LogLevel::Info);
    EXPECT_EQ(lines[1].text, "DoorBehaviour - [WARNING] - stuck");
    EXPECT_EQ(lines[1].level, engine::LogLevel::Warning);
    EXPECT_EQ(lines[2].text, "DoorBehaviour - [ERROR] - gone");
    EXPECT_EQ(lines[2].level, engine::LogLevel::Error);
    EXPECT_EQ(lines[3].text, "DoorBehaviour - [WARNING] - Door 3 is locked (no key)");
}

TEST(HobLog, TextWithoutArgumentsIsWrittenAsItStands) {
    engine::LogCapture capture(true);
    // Without arguments the text skips the formatter, so "{{" stays two braces. The formatter
    // would turn it into one.
    DoorBehaviour::Log.Debug("braces {0} and {{ stay");
    DoorBehaviour::Log.Error("{0} - {1}", "a", 2.5f);
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "DoorBehaviour - [DEBUG] - braces {0} and {{ stay");
    EXPECT_EQ(lines[1].text, "DoorBehaviour - [ERROR] - a - 2.5");
}

TEST(HobLog, ClassNameIsTheSimpleNameOfT) {
    EXPECT_EQ(HobLog<DoorBehaviour>::ClassName(), "DoorBehaviour");
    EXPECT_EQ(HobLog<Hob::SaveLoadSystem::SaveHandler>::ClassName(), "SaveHandler");
    // The extra brackets keep the commas of the template arguments from splitting the macro's own
    // arguments.
    EXPECT_EQ((HobLog<Hob::SaveLoadSystem::Pool<int, std::vector<int>>>::ClassName()), "Pool");
    EXPECT_EQ(HobLog<Hob::SaveLoadSystem::Outer::Inner>::ClassName(), "Inner");
    EXPECT_EQ(HobLog<Hidden>::ClassName(), "Hidden");
    EXPECT_EQ(HobLog<int>::ClassName(), "int");
}

// The separator that counts is the last "::" outside angle brackets. In "Hob::Pool<std::map<int,
// Hob::X>, 3>" the last one of all sits inside the arguments and would give "X>, 3>" in place of
// "Pool".
TEST(HobLog, SimpleTypeNameOfDemangledNames) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Door", "Door"},
        {"Hob::A::Door", "Door"},
        {"Hob::Pool<std::map<int, Hob::X>, 3>", "Pool"},
        {"(anonymous namespace)::Hidden", "Hidden"},
        {"Outer<int>::Inner<char>", "Inner"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Hob::LogSystem::SimpleTypeName(c.in), c.out) << c.in;
}

TEST(HobLog, StaticLoggerHasAnEmptyCallerPrefixByDefault) {
    // The expected lines below hold only for index 0, where the prefix is empty. The " - " after
    // it is still written, so each line starts with a space.
    static_assert(HobLog<>::StackIndex == 0);
    engine::LogCapture capture(true);
    HobLog<>::Debug("plain");
    HobLog<>::Warning(std::string("from a string"));
    HobLog<>::Error("{0} failed {1} times", "Load", 2);
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, " - [DEBUG] - plain");
    EXPECT_EQ(lines[1].text, " - [WARNING] - from a string");
    EXPECT_EQ(lines[1].level, engine::LogLevel::Warning);
    EXPECT_EQ(lines[2].text, " - [ERROR] - Load failed 2 times");
    EXPECT_EQ(lines[2].level, engine::LogLevel::Error);
}

TEST(HobLog, CallerPrefixNamesTheCallingTypeAndMethod) {
    EXPECT_EQ(HobLog<>::CallerPrefix(0, std::source_location::current()), "");
    EXPECT_EQ(HobLog<>::CallerPrefix(-1, std::source_location::current()), "");
    EXPECT_EQ(PrefixProbe::Here(), "[PrefixProbe.Here]");
}

// The return type, namespaces, template arguments, parameter list and trailing const all fall
// away. Parameters can hold "::" themselves, as std::vector does in the Foo<int> row, so they must
// not be searched for the method name. A lambda is named after the method around it, and a free
// function has UNKNOWN for its type.
TEST(HobLog, PrefixFromSignatures) {
    struct Case {
        const char* signature;
        const char* prefix;
    } cases[] = {
        {"void Hob::Door::Open(int)", "[Door.Open]"},
        {"static std::string {anonymous}::Probe::Here()", "[Probe.Here]"},
        {"void Foo<int>::Bar(std::vector<int, std::allocator<int> >)", "[Foo.Bar]"},
        {"Foo::Foo()", "[Foo.Foo]"},
        {"const char* Ns::T::Name() const", "[T.Name]"},
        {"Foo::Bar()::<lambda()>", "[Foo.Bar]"},
        {"int main()", "[UNKNOWN.main]"},
        {"void Free(int)", "[UNKNOWN.Free]"},
        {"", "[UNKNOWN.UNKNOWN]"},
    };
    for (const auto& c : cases) EXPECT_EQ(HobLog<>::PrefixFromSignature(c.signature), c.prefix) << c.signature;
}

}  // namespace
