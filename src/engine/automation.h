#pragma once

// Late-bound automation: objects answer reads, writes and calls by member name, so the
// engine can drive any registered presentation program (the real office or a test fake).

#include "common/ui_host.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pictavo::automation {

class Object;
using ObjectPtr = std::shared_ptr<Object>;
/// A text passed by reference: the callee may write it back.
using TextRef = std::shared_ptr<std::string>;

/// A failed call; the message is the application's own description of the failure.
class AutomationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Variant {
public:
    using Value = std::variant<std::monostate, bool, std::int64_t, double, std::string, TextRef, ObjectPtr>;

    Variant() = default;
    Variant(bool b) : value_(b) {}
    Variant(int i) : value_(std::int64_t{i}) {}
    Variant(std::int64_t i) : value_(i) {}
    Variant(double d) : value_(d) {}
    Variant(const char* s) : value_(std::string(s)) {}
    Variant(std::string s) : value_(std::move(s)) {}
    Variant(TextRef r) : value_(std::move(r)) {}
    Variant(ObjectPtr o) : value_(std::move(o)) {}

    bool isEmpty() const { return std::holds_alternative<std::monostate>(value_); }
    bool isObject() const { return std::holds_alternative<ObjectPtr>(value_) && std::get<ObjectPtr>(value_); }
    const Value& value() const { return value_; }

    /// Conversions as automation does them; a value that does not convert raises AutomationError.
    std::string toText() const;
    std::int64_t toInt() const;
    bool toBool() const;
    /// The object held; raises AutomationError when the value is not an object.
    ObjectPtr toObject() const;

private:
    Value value_;
};

struct NamedArg {
    std::string name;
    Variant value;
};

/// Member names are compared ignoring ASCII letter case.
bool sameMember(std::string_view a, std::string_view b);

class Object {
public:
    virtual ~Object() = default;
    /// Reads a property, or calls a method that needs no arguments; args index a parameterised property.
    virtual Variant get(std::string_view member, const std::vector<Variant>& args = {}) = 0;
    virtual void put(std::string_view member, const Variant& value) = 0;
    /// Positional arguments first, then named ones.
    virtual Variant call(std::string_view member, const std::vector<Variant>& args = {},
                         const std::vector<NamedArg>& named = {}) = 0;
};

/// One registered application: attach to its running instance, or start a new one.
class Server {
public:
    virtual ~Server() = default;
    /// The running instance; raises AutomationError when none is running.
    virtual ObjectPtr attach() = 0;
    /// A newly started instance; raises AutomationError when it cannot start.
    virtual ObjectPtr create() = 0;
    /// From now until unwatchStop, pump says when the run is ending: a call of an instance of this
    /// server that then does not return soon is abandoned. pump is asked from other threads.
    virtual void watchForStop(const MessagePump& /*pump*/) {}
    virtual void unwatchStop(const MessagePump& /*pump*/) {}
};

/// Maps ProgIDs (engine::PresentationProgId) to their servers.
class ServerRegistry {
public:
    /// Makes the server of one more instance of a program, for conversions that run side by side.
    using SlotServerMaker = std::function<std::shared_ptr<Server>(int slot)>;

    void add(const std::string& progId, std::shared_ptr<Server> server);
    /// Registers how the instances beyond the first are made: each one of its own, never shared.
    void addSlotMaker(const std::string& progId, SlotServerMaker maker);
    /// Raises AutomationError when the ProgID is not registered.
    Server& find(const std::string& progId) const;
    /// The registry that one of several side-by-side conversions uses: slot 0 has these very
    /// servers, every other slot the servers its makers give (a program without a maker is shared).
    ServerRegistry forSlot(int slot) const;

private:
    std::map<std::string, std::shared_ptr<Server>> servers_;
    std::map<std::string, SlotServerMaker> slotMakers_;
};

/// What GetOrCreateObject obtained, and whether it had to start a new instance for it.
struct ObtainedObject {
    ObjectPtr object;
    bool created = false;
};

/// The running instance of progId when there is one, else a newly started one.
/// Raises AutomationError (the start's message) when neither works.
ObtainedObject GetOrCreateObject(const ServerRegistry& registry, const std::string& progId);

/// A list of texts as automation hands one over: an object with Count and Item(1 ... Count).
ObjectPtr makeTextList(std::vector<std::string> items);
/// The texts of such a list; an empty value holds none. Raises AutomationError for anything else.
std::vector<std::string> readTextList(const Variant& list);

/// Reads a member path such as "VBE.ActiveVBProject.VBComponents" from an object, one read per name.
ObjectPtr getPath(const ObjectPtr& from, std::string_view dottedPath);

/// A base for objects that answer by a table of members: properties (read, optionally write) and
/// methods with declared parameter names, so named arguments bind the way automation binds them.
/// A method with no required arguments may also be read like a property.
class DispatchObject : public Object {
public:
    /// args are the index arguments of a parameterised property (empty for a plain one).
    using Getter = std::function<Variant(const std::vector<Variant>& args)>;
    using Setter = std::function<void(const Variant& value)>;
    /// args holds one slot per declared parameter, in declaration order; unset ones are empty.
    using Method = std::function<Variant(const std::vector<Variant>& args)>;

    Variant get(std::string_view member, const std::vector<Variant>& args = {}) override;
    void put(std::string_view member, const Variant& value) override;
    Variant call(std::string_view member, const std::vector<Variant>& args = {},
                 const std::vector<NamedArg>& named = {}) override;

protected:
    void addProperty(std::string name, Getter get, Setter put = {});
    void addMethod(std::string name, std::vector<std::string> params, Method fn);

private:
    struct Member {
        std::string name;
        Getter get;
        Setter put;
        bool isMethod = false;
        std::vector<std::string> params;
        Method fn;
    };
    Member& member(std::string_view name);
    Variant invoke(Member& m, const std::vector<Variant>& args, const std::vector<NamedArg>& named);

    std::vector<Member> members_;
};

/// The messages automation gives for calls an object cannot take.
inline constexpr const char* UnknownNameMessage = "Unknown name.";
inline constexpr const char* BadParameterCountMessage = "Invalid number of parameters.";
inline constexpr const char* ReadOnlyMessage = "Member not found.";

}  // namespace pictavo::automation
