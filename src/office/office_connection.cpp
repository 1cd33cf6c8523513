#include "office/office_uno.h"

#include "common/translate.h"
#include "common/url_encode.h"
#include "office/pipe_socket.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/exc_hlp.hxx>
#include <cppuhelper/implbase1.hxx>
#include <osl/file.hxx>
#include <rtl/bootstrap.hxx>
#include <rtl/textcvt.h>
#include <rtl/textenc.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <csignal>
#include <map>
#include <optional>
#include <mutex>
#include <thread>

namespace pictavo::office {

using automation::AutomationError;

Reference<css::uno::XComponentContext> bootstrapLocalUnoOnce();

std::string toStd(const OUString& text) {
    rtl::OString utf8 = rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8);
    return std::string(utf8.getStr(), utf8.getLength());
}

OUString toOU(std::string_view text) {
    return OUString(text.data(), static_cast<sal_Int32>(text.size()), RTL_TEXTENCODING_UTF8);
}

std::string caughtUnoErrorText(const css::uno::Exception& e) {
    if (!e.Message.isEmpty()) return toStd(e.Message);
    // Some office failures carry no text at all; their type still says what went wrong.
    try {
        return toStd(cppu::getCaughtException().getValueTypeName());
    } catch (...) {
        return "com.sun.star.uno.Exception";
    }
}

namespace {
bool isUtf8(const std::string& text) {
    rtl_uString* converted = nullptr;
    const bool ok = rtl_convertStringToUString(&converted, text.data(), static_cast<sal_Int32>(text.size()),
                                               RTL_TEXTENCODING_UTF8,
                                               RTL_TEXTTOUNICODE_FLAGS_UNDEFINED_ERROR |
                                                   RTL_TEXTTOUNICODE_FLAGS_MBUNDEFINED_ERROR |
                                                   RTL_TEXTTOUNICODE_FLAGS_INVALID_ERROR);
    if (converted) rtl_uString_release(converted);
    return ok;
}
}  // namespace

OUString fileUrl(const std::string& path) {
    if (!path.empty() && path.front() == '/' && !isUtf8(path)) {
        // Made Unicode, the bytes that form no character would be lost; the office reads a file
        // URL's escapes back as the very bytes of the name.
        return OUString::createFromAscii(::pictavo::fileUrl(path).c_str());
    }
    OUString url;
    if (osl::FileBase::getFileURLFromSystemPath(toOU(path), url) != osl::FileBase::E_None)
        throw AutomationError(common::fillText(common::Tr("The path %s cannot be given to the office"), {path}));
    return url;
}

css::beans::PropertyValue property(const char* name, const Any& value) {
    css::beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

css::uno::Sequence<css::beans::PropertyValue> properties(std::initializer_list<css::beans::PropertyValue> list) {
    return css::uno::Sequence<css::beans::PropertyValue>(list.begin(), static_cast<sal_Int32>(list.size()));
}

Reference<css::uno::XComponentContext> bootstrapLocalUno() {
    // The UNO runtime is per process (its bootstrap values and type library are global); a
    // second one beside the first breaks the first's bridges, so every server shares it.
    static const Reference<css::uno::XComponentContext> shared = [] {
        return bootstrapLocalUnoOnce();
    }();
    return shared;
}

Reference<css::uno::XComponentContext> bootstrapLocalUnoOnce() {
    // Only the base services (connector, bridge) are needed here, but every office type must be
    // known so that whatever the office sends over the bridge can be read.
    const OUString program = OUString::createFromAscii("file://" PICTAVO_LO_PROGRAM_DIR);
    rtl::Bootstrap::set("UNO_TYPES", program + "/types.rdb " + program + "/types/offapi.rdb");
    rtl::Bootstrap::set("UNO_SERVICES", program + "/services.rdb");
    try {
        return cppu::defaultBootstrap_InitialComponentContext(program + "/unorc");
    } catch (const css::uno::Exception& e) {
        throw AutomationError(common::fillText(common::Tr("The UNO runtime cannot start: %s"), {caughtUnoErrorText(e)}));
    }
}

namespace {
class BridgeWatch : public cppu::WeakImplHelper1<css::lang::XEventListener> {
public:
    explicit BridgeWatch(std::shared_ptr<std::atomic<bool>> lost) : lost_(std::move(lost)) {}
    void SAL_CALL disposing(const css::lang::EventObject&) override { *lost_ = true; }

private:
    std::shared_ptr<std::atomic<bool>> lost_;
};
}  // namespace

struct OfficeConnection::Watchdog {
    using Clock = std::chrono::steady_clock;
    /// How often a pending call looks for a stop request.
    static constexpr std::chrono::milliseconds StopPoll{200};

    std::mutex mutex;
    std::condition_variable wake;
    int depth = 0;
    std::optional<Clock::time_point> deadline;
    Clock::time_point callStart;
    std::shared_ptr<const StopWatch> stopWatch;
    std::chrono::milliseconds stopGrace{0};
    /// When the stop request was first seen.
    std::optional<Clock::time_point> stoppedAt;
    bool stop = false;
    bool fired = false;
    bool firedAtStop = false;
    int pid = -1;
    Reference<css::lang::XComponent> bridge;
    std::shared_ptr<std::atomic<bool>> lost;
    std::thread thread;

    /// The pending call's own limit, or the end of its grace after a stop request when sooner.
    Clock::time_point effectiveDeadline() const {
        if (!stoppedAt) return *deadline;
        return std::min(*deadline, std::max(*stoppedAt, callStart) + stopGrace);
    }

    void run() {
        std::unique_lock lock(mutex);
        while (!stop) {
            if (!deadline) {
                wake.wait(lock, [&] { return stop || deadline; });
                continue;
            }
            const auto call = *deadline;
            const auto until = effectiveDeadline();
            const bool watching = stopWatch && !stoppedAt;
            const auto next = watching ? std::min(until, Clock::now() + StopPoll) : until;
            if (wake.wait_until(lock, next, [&] { return stop || !deadline || *deadline != call; })) continue;
            if (watching && next < until) {
                // Asked without our lock: the pump may take a lock of its own.
                auto watch = stopWatch;
                lock.unlock();
                const bool stopping = watch->stopping();
                lock.lock();
                if (stopping && !stoppedAt) stoppedAt = Clock::now();
                continue;
            }
            fired = true;
            firedAtStop = until < call;
            deadline.reset();
            *lost = true;
            if (pid > 0) ::kill(-pid, SIGKILL);
            Reference<css::lang::XComponent> b = bridge;
            lock.unlock();
            // Drops the pending call with a failure, also for an office that is not ours to kill.
            try {
                if (b.is()) b->dispose();
            } catch (...) {
            }
            lock.lock();
        }
    }
};

namespace {
/// A process must not hold two bridges to one office: the UNO runtime maps both to the same
/// remote objects, and the second bridge, left without objects of its own, closes at once.
/// Every server and application object of this process therefore shares one per pipe.
struct LiveConnections {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<OfficeConnection>> byPipe;
};
LiveConnections& liveConnections() {
    static LiveConnections live;
    return live;
}
}  // namespace

std::shared_ptr<OfficeConnection> OfficeConnection::existing(const std::string& pipeName) {
    auto& live = liveConnections();
    std::lock_guard lock(live.mutex);
    auto it = live.byPipe.find(pipeName);
    if (it == live.byPipe.end()) return nullptr;
    auto c = it->second.lock();
    return c && !c->lost() ? c : nullptr;
}

std::shared_ptr<OfficeConnection> OfficeConnection::tryConnect(const Reference<css::uno::XComponentContext>& local,
                                                               const std::string& pipeName,
                                                               const std::vector<int>& offices) {
    if (auto c = existing(pipeName)) return c;
    const PipeSocketCheck check = checkPipeSocket(pipeName, offices);
    if (check.state == PipeSocketCheck::State::Refused) throw PipeRefused(check.reason);
    if (check.state != PipeSocketCheck::State::Usable) return nullptr;
    auto& live = liveConnections();
    auto c = connectNew(local, pipeName);
    if (c) {
        std::lock_guard lock(live.mutex);
        live.byPipe[pipeName] = c;
    }
    return c;
}

std::shared_ptr<OfficeConnection> OfficeConnection::connectNew(const Reference<css::uno::XComponentContext>& local,
                                                               const std::string& pipeName) {
    Reference<css::connection::XConnection> link;
    try {
        link = css::connection::Connector::create(local)->connect(toOU("pipe,name=" + pipeName));
    } catch (const css::connection::NoConnectException&) {
        return nullptr;
    } catch (const css::uno::Exception& e) {
        throw AutomationError(common::fillText(common::Tr("Cannot reach the office on pipe %s: %s"), {pipeName, caughtUnoErrorText(e)}));
    }
    std::shared_ptr<OfficeConnection> c(new OfficeConnection);
    c->watchdog_ = std::make_shared<Watchdog>();
    c->watchdog_->lost = c->lost_;
    try {
        auto bridge = css::bridge::BridgeFactory::create(local)->createBridge(OUString(), "urp", link, nullptr);
        c->bridge_.set(bridge, UNO_QUERY_THROW);
        c->watchdog_->bridge = c->bridge_;
        // An office that accepts the pipe but never answers (hung) must not hold us forever.
        c->callLimit = std::chrono::seconds(60);
        CallGuard bounded(*c);
        c->bridge_->addEventListener(new BridgeWatch(c->lost_));
        c->context.set(bridge->getInstance("StarOffice.ComponentContext"), UNO_QUERY);
        if (!c->context.is()) return nullptr;
        c->factory = c->context->getServiceManager();
        c->desktop = css::frame::Desktop::create(c->context);

        css::beans::NamedValue node("nodepath", Any(OUString("/org.openoffice.Setup/Product")));
        Any nodeAny(node);
        c->versionAccess_ = css::configuration::theDefaultProvider::get(c->context)->createInstanceWithArguments(
            "com.sun.star.configuration.ConfigurationAccess", css::uno::Sequence<Any>(&nodeAny, 1));
    } catch (const css::uno::Exception&) {
        // Something listens but is not (yet) an office that answers; the caller may try again.
        return nullptr;
    }
    return c;
}

void OfficeConnection::adopt(std::unique_ptr<OfficeProcess> p) {
    process = std::move(p);
    if (watchdog_ && process) {
        std::lock_guard lock(watchdog_->mutex);
        watchdog_->pid = process->pid();
    }
}

bool OfficeConnection::timedOut() const {
    std::lock_guard lock(watchdog_->mutex);
    return watchdog_->fired;
}

std::string OfficeConnection::whyStopped() const {
    bool fired = false, atStop = false;
    {
        std::lock_guard lock(watchdog_->mutex);
        fired = watchdog_->fired;
        atStop = watchdog_->firedAtStop;
    }
    auto seconds = [](std::chrono::milliseconds span) {
        return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(span).count());
    };
    if (atStop)
        return common::fillText(common::Tr("The run was stopped and the office did not answer within %d s; it was stopped"),
                                {seconds(stopGrace)});
    if (fired) return common::fillText(common::Tr("The office did not answer within %d s and was stopped"), {seconds(callLimit)});
    return {};
}

OfficeConnection::CallGuard::CallGuard(OfficeConnection& c) : c_(c) {
    auto& w = *c_.watchdog_;
    std::lock_guard lock(w.mutex);
    if (w.depth++ == 0) {
        if (!w.thread.joinable()) w.thread = std::thread([&w] { w.run(); });
        w.callStart = std::chrono::steady_clock::now();
        w.deadline = w.callStart + c_.callLimit;
        w.stopWatch = c_.stopWatch;
        w.stopGrace = c_.stopGrace;
        w.wake.notify_one();
    }
}

OfficeConnection::CallGuard::~CallGuard() {
    auto& w = *c_.watchdog_;
    std::lock_guard lock(w.mutex);
    if (--w.depth == 0) {
        w.deadline.reset();
        w.wake.notify_one();
    }
}

OfficeConnection::~OfficeConnection() {
    {
        std::lock_guard lock(watchdog_->mutex);
        watchdog_->stop = true;
        watchdog_->bridge.clear();
        watchdog_->wake.notify_one();
    }
    if (watchdog_->thread.joinable()) watchdog_->thread.join();
    release();
    if (process && !process->hasEnded() && orphans) orphans->push_back(std::move(process));
}

std::string OfficeConnection::version() {
    Reference<css::container::XNameAccess> access(versionAccess_, UNO_QUERY_THROW);
    OUString v;
    access->getByName("ooSetupVersion") >>= v;
    return toStd(v);
}

std::string OfficeConnection::productVersion() {
    Reference<css::container::XNameAccess> access(versionAccess_, UNO_QUERY_THROW);
    OUString name, full;
    access->getByName("ooName") >>= name;
    access->getByName("ooSetupVersionAboutBox") >>= full;
    if (full.isEmpty()) return toStd(name) + " " + version();
    return toStd(name) + " " + toStd(full);
}

void OfficeConnection::release() {
    Reference<css::lang::XComponent> bridge;
    std::swap(bridge, bridge_);
    if (watchdog_) {
        std::lock_guard lock(watchdog_->mutex);
        watchdog_->bridge.clear();
    }
    versionAccess_.clear();
    desktop.clear();
    factory.clear();
    context.clear();
    if (bridge.is()) {
        try {
            bridge->dispose();
        } catch (...) {
        }
    }
}

void OfficeConnection::quit() {
    if (!lost()) {
        // A stopped or hung office never answers terminate(); give it seconds, not the call limit,
        // after which the watchdog kills it and the wait below reaps it.
        CallGuard bounded(*this);
        {
            std::lock_guard lock(watchdog_->mutex);
            const auto soon = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            if (watchdog_->deadline && *watchdog_->deadline > soon) {
                watchdog_->deadline = soon;
                watchdog_->wake.notify_one();
            }
        }
        try {
            desktop->terminate();
        } catch (...) {
            // The office ends while answering; the bridge reports that as a failure.
        }
    }
    // The office shuts down after terminate() has returned. Our own process we wait for and
    // reap; of an office we only attached to we see the pipe close.
    const auto grace = std::chrono::seconds(10);
    if (!process) {
        auto deadline = std::chrono::steady_clock::now() + grace;
        while (!lost() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    markLost();
    release();
    if (process) process->end(grace);
}

std::shared_ptr<Document> Session::activeDocument() const {
    if (auto doc = active.lock(); doc && !doc->closed) return doc;
    for (auto it = documents.rbegin(); it != documents.rend(); ++it)
        if (!(*it)->closed) return *it;
    return nullptr;
}

void Session::forget(const std::shared_ptr<Document>& doc) {
    std::erase(documents, doc);
    releaseSharedOfficeWhenIdle();
}

void Session::claimSharedOffice() {
    if (sharedPipe.empty() || claim) return;
    const auto until = std::chrono::steady_clock::now() + connection->callLimit;
    for (;;) {
        std::string refusal;
        claim = claimPipe(sharedPipe, refusal);
        if (claim) return;
        if (!refusal.empty()) throw AutomationError(common::fillText(common::Tr("The office on pipe %s is not used: %s"), {sharedPipe, refusal}));
        // Another run's document is open there; documents are short, so its turn ends soon.
        if (std::chrono::steady_clock::now() >= until || (connection->stopWatch && connection->stopWatch->stopping()))
            throw AutomationError(common::fillText(common::Tr("The office on pipe %s is in use by another run"), {sharedPipe}));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void Session::releaseSharedOfficeWhenIdle() {
    if (!claim) return;
    for (const auto& d : documents)
        if (!d->closed) return;
    claim.reset();
}

void rethrowAsAutomationError(Session& session) {
    auto& c = *session.connection;
    auto lostText = [&](const OUString& detail) {
        c.markLost();
        if (c.process) {
            // The watchdog has killed a hung office, but its end is not immediate: wait for it,
            // so that it is reaped now and not left as a zombie.
            if (c.timedOut()) c.process->end(std::chrono::seconds(5));
            else c.process->hasEnded();
        }
        std::string text = c.whyStopped();
        if (!text.empty()) return text;
        text = common::Tr("The office stopped responding");
        if (c.process && c.process->hasEnded())
            text = common::fillText(common::Tr("The office ended unexpectedly (%s)"), {c.process->endText()});
        if (!detail.isEmpty()) text += ": " + toStd(detail);
        return text;
    };
    try {
        throw;
    } catch (const css::lang::DisposedException& e) {
        throw AutomationError(lostText(e.Message));
    } catch (const css::uno::RuntimeException& e) {
        // A broken bridge shows up as a plain runtime failure; tell it apart from an office error.
        if (c.lost() || (c.process && c.process->hasEnded())) throw AutomationError(lostText(e.Message));
        throw AutomationError(caughtUnoErrorText(e));
    } catch (const css::uno::Exception& e) {
        throw AutomationError(caughtUnoErrorText(e));
    } catch (const std::exception& e) {
        throw AutomationError(e.what());
    }
}

const automation::Variant* argument(const std::vector<automation::Variant>& args,
                                    const std::vector<automation::NamedArg>& named, size_t index,
                                    std::string_view name) {
    for (const auto& n : named)
        if (automation::sameMember(n.name, name)) return &n.value;
    if (index < args.size()) return &args[index];
    return nullptr;
}

}  // namespace pictavo::office
