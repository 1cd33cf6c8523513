#include "engine/automation.h"

#include <cctype>
#include <charconv>

namespace pictavo::automation {

namespace {
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

std::string typeMismatch() { return "Type mismatch"; }
}  // namespace

std::string Variant::toText() const {
    return std::visit(Overloaded{
                          [](std::monostate) { return std::string(); },
                          // True is -1 in automation, and reads back as "True".
                          [](bool b) { return std::string(b ? "True" : "False"); },
                          [](std::int64_t i) { return std::to_string(i); },
                          [](double d) {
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

bool Variant::toBool() const {
    if (auto b = std::get_if<bool>(&value_)) return *b;
    return toInt() != 0;
}

ObjectPtr Variant::toObject() const {
    if (auto o = std::get_if<ObjectPtr>(&value_); o && *o) return *o;
    throw AutomationError("Object required");
}

bool sameMember(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

void ServerRegistry::add(const std::string& progId, std::shared_ptr<Server> server) {
    servers_[progId] = std::move(server);
}

Server& ServerRegistry::find(const std::string& progId) const {
    auto it = servers_.find(progId);
    if (it == servers_.end()) throw AutomationError("Invalid class string");
    return *it->second;
}

}  // namespace pictavo::automation
