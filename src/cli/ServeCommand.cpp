/*
 * Parses serve's options, starts a remote server whose host is a ServeHost over one
 * DeviceSession's panel logic, then runs a Qt event loop until a stop signal. A timer calls the
 * tend lambda every 50 ms; tend connects the session whenever it is not connected, waiting longer
 * after each failed try, and reports on stderr when the processor goes away or is reached. SIGINT
 * and SIGTERM only set g_stop and call Interrupt, and tend quits the loop when it sees the flag.
 * tend writes ServeHost's two flags and ConnectionState reads them, so the state reported reflects
 * the latest attempt. After the loop ends, the server stops and the session disconnects.
 */
#include "cli/ServeCommand.h"

#include "cli/DeviceSession.h"
#include "cli/Interrupt.h"
#include "cli/Vrkctl.h"
#include "remote/RemoteHost.h"
#include "remote/RemoteServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace Vrkctl {
namespace {

// The waits between reconnects double from the first to the last.
constexpr int kFirstRetryMs = 1000;
// With these values the waits go 1000, 2000, 4000, 8000 and 16000 ms, and then stay at 30000,
// because doubling 16000 gives 32000 and the min caps it.
constexpr int kLongestRetryMs = 30000;
// How often tend runs. A wait is only checked on these ticks, so the real gap between tries can
// exceed retryMs by up to one tick.
constexpr int kLookEveryMs = 50;

// Each named option given, keyed by its flag; a repeated option keeps its last value.
struct ServeOptions
{
    std::map<std::string, std::string> named;
    bool quiet = false;
};

// args[0] is the command and is skipped. Every other argument must be -q, --quiet or a known
// option followed by its value, so a stray word is refused. --port is required, and the TLS pair
// must be both given or both absent: "--tls-cert c.pem" alone gives counts 1 and 0 and is refused.
std::optional<ServeOptions> Parse(const std::vector<std::string>& args, std::ostream& err)
{
    static const std::set<std::string> kNamed = {
        "--port", "--id", "--model", "--listen", "--token-file", "--tls-cert", "--tls-key"};
    ServeOptions options;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-q" || arg == "--quiet") {
            options.quiet = true;
        } else if (kNamed.count(arg) && i + 1 < args.size()) {
            options.named[arg] = args[++i];
        } else if (kNamed.count(arg)) {
            err << "vrkctl: " << arg << " needs a value\n";
            return std::nullopt;
        } else {
            err << "vrkctl: serve takes no " << arg << '\n';
            return std::nullopt;
        }
    }
    if (!options.named.count("--port")) {
        err << "vrkctl: serve needs --port\n";
        return std::nullopt;
    }
    if (options.named.count("--tls-cert") != options.named.count("--tls-key")) {
        err << "vrkctl: --tls-cert and --tls-key go together\n";
        return std::nullopt;
    }
    return options;
}

// Empty when the option was not given, so callers can pass the result straight to the choosers or
// use value_or.
std::optional<std::string> Named(const ServeOptions& options, const std::string& key)
{
    const auto it = options.named.find(key);
    if (it == options.named.end()) return std::nullopt;
    return it->second;
}

// --listen ADDR:PORT ([ADDR]:PORT for IPv6); 127.0.0.1:8480 when not given.
bool ParseListen(const std::optional<std::string>& given, CRemoteServer::Options& options,
                 std::ostream& err)
{
    // The defaults are set first, so a missing --listen leaves localhost and the server's default
    // port in place.
    options.address = QHostAddress::LocalHost;
    options.port = CRemoteServer::kDefaultPort;
    if (!given) return true;
    const QString text = QString::fromStdString(*given);
    // The last colon is used so that an IPv6 address keeps its own colons: "[::1]:8480" splits
    // into "[::1]" and "8480", and the brackets are then stripped to "::1".
    const int colon = text.lastIndexOf(':');
    bool number = false;
    // Without a colon, number stays false, so the text is refused below.
    const uint port = colon < 0 ? 0 : text.mid(colon + 1).toUInt(&number);
    QString host = colon < 0 ? QString() : text.left(colon);
    if (host.startsWith('[') && host.endsWith(']')) host = host.mid(1, host.size() - 2);
    const QHostAddress address(host);
    // This refuses a text with no colon, a port that is not a number or is above 65535, and a host
    // QHostAddress cannot parse as an address, such as the empty host of ":8480".
    if (!number || port > 65535 || address.isNull()) {
        err << "vrkctl: --listen is ADDR:PORT (127.0.0.1:8480, 0.0.0.0:8480, [::1]:8480)\n";
        return false;
    }
    options.address = address;
    options.port = static_cast<quint16>(port);
    return true;
}

// Written from the signal handler, hence atomic. It is reset before the handlers are installed, so
// an earlier stop in the same process does not end a new run.
std::atomic<bool> g_stop{false};

void OnStopSignal(int)
{
    // tend reads this flag on its next tick and quits the event loop.
    g_stop.store(true, std::memory_order_relaxed);
    // A connect or transfer under way stops after the message on the line.
    Interrupt();
}

void CatchStopSignals()
{
    struct sigaction action
    {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls cut by the signal resume instead of failing with EINTR. The
    // empty mask blocks no extra signals while the handler runs.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

// The session's panel logic behind the remote, with the reconnects' state.
class ServeHost : public IRemoteHost
{
public:
    explicit ServeHost(DeviceSession& session) : m_session(session) {}
    CPanelLogic& Logic() override { return m_session.Logic(); }
    // It keeps trying: not connected is connecting, or reconnecting once it has been.
    std::string ConnectionState() override
    {
        // While an attempt is running, this reports connecting or reconnecting even if the logic
        // already says connected, so "connected" appears only once Connect has returned.
        if (Logic().IsConnected() && !m_bConnecting) return "connected";
        return m_bEverConnected ? "reconnecting" : "connecting";
    }
    // The next connect reads the processor's values over anything edited meanwhile.
    bool EditsWhileDisconnected() override { return false; }

    // Set by tend around session.Connect. tend also returns early while it is set, so only one
    // attempt runs at a time.
    bool m_bConnecting = false;
    // Set on the first successful connect and never cleared, which turns every later outage into
    // "reconnecting".
    bool m_bEverConnected = false;

private:
    // A reference, so the session must outlive the host. RunServeCommand declares both as locals,
    // the session first.
    DeviceSession& m_session;
};

} // namespace

bool IsServeCommand(const std::string& command)
{
    return command == "serve";
}

// Returns usage for bad options, model, id, port name or listen address; fileError or
// deviceFailure when the server cannot start; otherwise ok once a stop signal ends the loop.
int RunServeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const std::optional<ServeOptions> options = Parse(args, err);
    if (!options) return usage;
    const PanelFamily* family = ChooseFamily(Named(*options, "--model"), "", err);
    const std::optional<int> id =
        family ? ChooseDeviceId(Named(*options, "--id"), err) : std::nullopt;
    // Parse refuses any arguments without --port, so this optional always holds a value here.
    const std::string port = *Named(*options, "--port");
    if (!family || !id || !CheckPortName(port, err)) return usage;
    CRemoteServer::Options serverOptions;
    if (!ParseListen(Named(*options, "--listen"), serverOptions, err)) return usage;
    // An option that was not given becomes an empty string.
    serverOptions.tokenFile = QString::fromStdString(Named(*options, "--token-file").value_or(""));
    serverOptions.tlsCert = QString::fromStdString(Named(*options, "--tls-cert").value_or(""));
    serverOptions.tlsKey = QString::fromStdString(Named(*options, "--tls-key").value_or(""));

    // Messages of the panel (a processor gone away) go to stderr as they come.
    DeviceSession session(*family, out, err, false);
    ServeHost host(session);
    CRemoteServer server(host);
    QString problem;
    if (!server.Start(serverOptions, &problem)) {
        err << "vrkctl: cannot serve on " << Named(*options, "--listen").value_or("127.0.0.1:8480")
            << ": " << problem.toStdString() << '\n';
        // The status is chosen from the problem text: one mentioning "token" or holding a '/'
        // counts as a file error, and anything else counts as a device failure.
        return problem.contains("token") || problem.contains('/') ? fileError : deviceFailure;
    }
    // std::endl flushes, so a program reading standard output sees the URL line at once.
    out << "serving " << server.Url().toStdString() << std::endl;
    if (!options->quiet)
        out << "open " << server.Url().toStdString() << "#token=" << server.Token().toStdString()
            << std::endl;
    g_stop.store(false);
    CatchStopSignals();

    QEventLoop loop;
    QTimer look;
    QElapsedTimer sinceAttempt;
    int retryMs = 0;
    bool wasConnected = false;
    // Connects when not connected, with growing waits between failed tries; tells what happened.
    const auto tend = [&] {
        if (g_stop.load()) {
            loop.quit();
            return;
        }
        CPanelLogic& logic = session.Logic();
        // If tend is entered again while session.Connect is still running, it returns here instead
        // of starting a second attempt.
        if (host.m_bConnecting) return;
        if (logic.IsConnected()) {
            wasConnected = true;
            return;
        }
        // After a drop the back-off restarts: retryMs 0 and an invalid timer let the next line try
        // at once.
        if (wasConnected) {
            err << "vrkctl: the processor went away; connecting again\n";
            wasConnected = false;
            retryMs = 0;
            sinceAttempt.invalidate();
        }
        // The timer is invalid before the first attempt and after a drop, so those tries are never
        // delayed.
        if (sinceAttempt.isValid() && sinceAttempt.elapsed() < retryMs) return;
        host.m_bConnecting = true;
        const int status = session.Connect(port, *id);
        host.m_bConnecting = false;
        // Started after the attempt, so the wait counts from the end of a failed try, not from its
        // start.
        sinceAttempt.start();
        // A stop during Connect skips the messages and the back-off; the next tick sees the flag
        // and quits.
        if (g_stop.load()) return;
        if (status == ok && logic.IsConnected()) {
            host.m_bEverConnected = true;
            wasConnected = true;
            retryMs = 0;
            if (!options->quiet) err << "vrkctl: connected to " << port << " id " << *id << '\n';
            return;
        }
        ClearInterrupt();
        // The first failure waits 1000 ms, and each later failure doubles the wait up to
        // kLongestRetryMs.
        retryMs = retryMs == 0 ? kFirstRetryMs : std::min(kLongestRetryMs, retryMs * 2);
    };
    QObject::connect(&look, &QTimer::timeout, &loop, tend);
    look.start(kLookEveryMs);
    // Runs the first attempt as soon as the loop starts instead of one tick later.
    QTimer::singleShot(0, &loop, tend);
    loop.exec();

    server.Stop();
    if (session.Logic().IsConnected()) session.Logic().Disconnect();
    // A stopped serve always exits ok, whether or not a processor was ever reached.
    return ok;
}

} // namespace Vrkctl
