/*
 * Gives the engine late-bound access to automation objects. Variant carries a value and converts
 * it by automation rules, raising AutomationError when it cannot. ServerRegistry maps ProgIDs to
 * servers, and GetOrCreateObject uses it to attach to a running instance or start a new one.
 * DispatchObject answers get, put and call from a table of members, which subclasses fill in their
 * constructors and which is searched ignoring letter case. TextList and readTextList build and
 * read the Count/Item list shape on top of that table.
 */
#include "engine/automation.h"

#include "common/ascii_case.h"

#include <cctype>
#include <charconv>

namespace pictavo::automation {

namespace {
// Merges several lambdas into one visitor, so each std::visit below handles every Variant
// alternative in one place.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

// The one message every failed conversion in this file raises.
std::string typeMismatch() { return "Type mismatch"; }
}  // namespace

// A double is written in std::to_chars' shortest round-tripping form, so 0.5 gives "0.5". An empty
// value and a null TextRef both give "". Only an object fails.
std::string Variant::toText() const {
    return std::visit(Overloaded{
                          [](std::monostate) { return std::string(); },
                          // True is -1 in automation, and reads back as "True".
                          [](bool b) { return std::string(b ? "True" : "False"); },
                          [](std::int64_t i) { return std::to_string(i); },
                          [](double d) {
                              // Has more than enough room for the shortest form of any double, so
                              // to_chars does not run out of space here.
                              char buf[64];
                              auto res = std::to_chars(buf, buf + sizeof buf, d);
                              return std::string(buf, res.ptr);
                          },
                          [](const std::string& s) { return s; },
                          [](const TextRef& r) { return r ? *r : std::string(); },
                          [](const ObjectPtr&) -> std::string { throw AutomationError(typeMismatch()); },
                      },
                      value_);
}

// True becomes -1 and a double is truncated toward zero, so 2.9 gives 2 and -2.9 gives -2. A text
// converts only if the whole of it is a decimal integer that fits in 64 bits. "12" converts, while
// "", " 12", "+12" and "12a" all raise Type mismatch.
std::int64_t Variant::toInt() const {
    return std::visit(Overloaded{
                          [](std::monostate) -> std::int64_t { return 0; },
                          [](bool b) -> std::int64_t { return b ? -1 : 0; },
                          [](std::int64_t i) { return i; },
                          [](double d) { return static_cast<std::int64_t>(d); },
                          [](const std::string& s) -> std::int64_t {
                              std::int64_t v = 0;
                              auto res = std::from_chars(s.data(), s.data() + s.size(), v);
                              if (res.ec != std::errc() || res.ptr != s.data() + s.size())
                                  throw AutomationError(typeMismatch());
                              return v;
                          },
                          [this](const TextRef& r) { return Variant(r ? *r : std::string()).toInt(); },
                          [](const ObjectPtr&) -> std::int64_t { throw AutomationError(typeMismatch()); },
                      },
                      value_);
}

// A real bool is kept as it is. Anything else goes through toInt, so an empty value and "0" are
// false, "5" is true and "yes" raises.
bool Variant::toBool() const {
    if (auto b = std::get_if<bool>(&value_)) return *b;
    return toInt() != 0;
}

// A null ObjectPtr counts as no object at all.
ObjectPtr Variant::toObject() const {
    if (auto o = std::get_if<ObjectPtr>(&value_); o && *o) return *o;
    throw AutomationError("Object required");
}

bool sameMember(std::string_view a, std::string_view b) { return equalsIgnoringAsciiCase(a, b); }

// Registering the same ProgID again replaces the earlier server.
void ServerRegistry::add(const std::string& progId, std::shared_ptr<Server> server) {
    servers_[progId] = std::move(server);
}

void ServerRegistry::addSlotMaker(const std::string& progId, SlotServerMaker maker) {
    slotMakers_[progId] = std::move(maker);
}

// For example, forSlot(2) gives each ProgID that has a maker the result of maker(2), while a
// ProgID without a maker keeps the very same shared server. Only ProgIDs added with add appear in
// the result; a maker on its own adds nothing.
ServerRegistry ServerRegistry::forSlot(int slot) const {
    ServerRegistry registry;
    registry.slotMakers_ = slotMakers_;
    for (const auto& [progId, server] : servers_) {
        auto maker = slotMakers_.find(progId);
        registry.servers_[progId] = slot == 0 || maker == slotMakers_.end() ? server : maker->second(slot);
    }
    return registry;
}

// The reference points into a shared_ptr that the registry owns, so it stays valid only while that
// registry entry lives.
Server& ServerRegistry::find(const std::string& progId) const {
    auto it = servers_.find(progId);
    if (it == servers_.end()) throw AutomationError("Invalid class string");
    return *it->second;
}

// An unknown ProgID raises before anything is tried. A null attach result or an AutomationError
// from attach falls through to create, while exceptions of other types propagate. An
// AutomationError raised by create reaches the caller with its own message.
ObtainedObject GetOrCreateObject(const ServerRegistry& registry, const std::string& progId) {
    Server& server = registry.find(progId);
    try {
        if (ObjectPtr running = server.attach()) return {running, false};
    } catch (const AutomationError&) {
        // Nothing running: start one below.
    }
    ObjectPtr created = server.create();
    if (!created) throw AutomationError("Server execution failed");
    return {created, true};
}

// Each name is read with get, so "VBE.ActiveVBProject" reads VBE and then ActiveVBProject on that
// result. An empty path returns from as it is, even when from is null. A trailing dot ends the
// loop, and every step must yield an object or toObject raises.
ObjectPtr getPath(const ObjectPtr& from, std::string_view dottedPath) {
    ObjectPtr current = from;
    while (!dottedPath.empty()) {
        auto dot = dottedPath.find('.');
        std::string_view name = dottedPath.substr(0, dot);
        if (!current) throw AutomationError("Object required");
        current = current->get(name).toObject();
        dottedPath = dot == std::string_view::npos ? std::string_view() : dottedPath.substr(dot + 1);
    }
    return current;
}

// Members are kept in the order they are added. When two share a name in any letter case, lookup
// finds the earlier one.
void DispatchObject::addProperty(std::string name, Getter get, Setter put) {
    members_.push_back(Member{std::move(name), std::move(get), std::move(put), false, {}, {}});
}

void DispatchObject::addMethod(std::string name, std::vector<std::string> params, Method fn) {
    members_.push_back(Member{std::move(name), {}, {}, true, std::move(params), std::move(fn)});
}

// A linear scan in table order that returns the first case-insensitive match, or raises Unknown
// name.
DispatchObject::Member& DispatchObject::member(std::string_view name) {
    for (auto& m : members_)
        if (sameMember(m.name, name)) return m;
    throw AutomationError(UnknownNameMessage);
}

// A property accepts only positional index arguments. For a method, positional arguments fill the
// first slots and each named argument fills the slot of its parameter, possibly overwriting a
// positional one. For example, with params {Index, Count}, args {5} and a named count=2 give slots
// {5, 2}. Slots that nothing fills stay empty Variants.
Variant DispatchObject::invoke(Member& m, const std::vector<Variant>& args, const std::vector<NamedArg>& named) {
    if (!m.isMethod) {
        if (!named.empty()) throw AutomationError(UnknownNameMessage);
        return m.get(args);
    }
    if (args.size() > m.params.size()) throw AutomationError(BadParameterCountMessage);
    std::vector<Variant> slots(m.params.size());
    for (size_t i = 0; i < args.size(); ++i) slots[i] = args[i];
    for (const auto& arg : named) {
        size_t i = 0;
        while (i < m.params.size() && !sameMember(m.params[i], arg.name)) ++i;
        if (i == m.params.size()) throw AutomationError(UnknownNameMessage);
        slots[i] = arg.value;
    }
    return m.fn(slots);
}

// Because invoke is used, reading a method calls it with the given positional arguments.
Variant DispatchObject::get(std::string_view name, const std::vector<Variant>& args) {
    return invoke(member(name), args, {});
}

void DispatchObject::put(std::string_view name, const Variant& value) {
    Member& m = member(name);
    // Writing a method and writing a property with no setter raise the same message.
    if (m.isMethod || !m.put) throw AutomationError(ReadOnlyMessage);
    m.put(value);
}

Variant DispatchObject::call(std::string_view name, const std::vector<Variant>& args,
                             const std::vector<NamedArg>& named) {
    return invoke(member(name), args, named);
}

namespace {
// A read-only list exposing Count and a one-based Item(Index). Its lambdas capture this, so they
// are valid only for as long as the object lives.
class TextList final : public DispatchObject {
public:
    explicit TextList(std::vector<std::string> items) : items_(std::move(items)) {
        addProperty("Count", [this](const std::vector<Variant>&) { return Variant(static_cast<std::int64_t>(items_.size())); });
        addMethod("Item", {"Index"}, [this](const std::vector<Variant>& args) {
            // An omitted Index is empty, so it reads as 0 and is out of range, just as Count+1
            // would be.
            const std::int64_t index = args[0].toInt();
            if (index < 1 || index > static_cast<std::int64_t>(items_.size()))
                throw AutomationError("Subscript out of range");
            return Variant(items_[static_cast<std::size_t>(index - 1)]);
        });
    }

private:
    std::vector<std::string> items_;
};
}  // namespace

ObjectPtr makeTextList(std::vector<std::string> items) { return std::make_shared<TextList>(std::move(items)); }

// This works with any object that answers Count and Item, not only TextList. A Count of 0 or less
// gives no texts, and a non-empty value that is not an object raises Object required.
std::vector<std::string> readTextList(const Variant& list) {
    if (list.isEmpty()) return {};
    const ObjectPtr items = list.toObject();
    const std::int64_t count = items->get("Count").toInt();
    std::vector<std::string> texts;
    for (std::int64_t i = 1; i <= count; ++i) texts.push_back(items->call("Item", {Variant(i)}).toText());
    return texts;
}

}  // namespace pictavo::automation
