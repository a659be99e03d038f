// One window per user and session. A second start (a double-click on another container, or the
// tool started again from a command line) hands its path, or only the wish to see the window, to
// the running instance over a local socket and ends without a window of its own. Starts at the same
// moment (a file manager opening several containers at once) settle under a lock file which of them
// listens; every other one hands over to it. A hand-over is answered only once the window has taken
// it: until the running instance takes hand-overs, a later start waits for its answer, and when that
// instance fails instead, the later start opens the window itself.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <optional>

class QDeadlineTimer;
class QLocalServer;
class QLocalSocket;

namespace dormelo {

class SingleInstance final : public QObject {
    Q_OBJECT

public:
    // Larger messages are refused: a Windows long path in UTF-8 with room to spare.
    static constexpr quint32 maxMessageBytes = 128 * 1024;
    // How long a start waits for the running instance; it may itself be starting, on a busy machine.
    static constexpr int startTimeoutMs = 20000;

    enum class Start {
        handedOver, // a running instance took the path: this start ends
        listening,  // this is the one instance; later starts hand over to it
        alone,      // neither was possible: a window of its own, and no hand-overs
    };

    // The socket of this user's session: on Unix in a folder only the user may enter
    // (XDG_RUNTIME_DIR, or a folder of the user's own in the temp folder); on Windows a pipe named
    // after the user and the Windows session. Empty when no such place can be had.
    [[nodiscard]] static QString defaultName();

    // An empty name makes an instance that neither hands over nor listens.
    explicit SingleInstance(QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Hands the path (or the wish to see the window) to the running instance, or becomes the one
    // that later starts hand over to. A start that loses the race to listen hands over to the winner.
    [[nodiscard]] Start start(const std::optional<QString>& path, int timeoutMs = startTimeoutMs);

    // Gives a running instance the path (made absolute, since that instance has another working
    // folder), or asks it to come to the front when there is no path. True once that instance has
    // confirmed; false when none answers in time.
    bool handOver(const std::optional<QString>& path, int timeoutMs = 5000);

    // Waits for later starts. A socket left behind by a crashed run is removed first; false when
    // another running instance answers on the name or the socket cannot be made.
    bool listen(int timeoutMs = startTimeoutMs);

    // From now on every hand-over is emitted and, once its receivers have returned, answered; the
    // ones that arrived before are emitted now, in their order. Called once the window is connected
    // to openRequested and raiseRequested. Until then hand-overs wait, unanswered.
    void takeHandOvers();
    // For a start that fails: stops listening and drops the waiting hand-overs unanswered, so that
    // their starts go on by themselves (one of them listens and opens its window).
    void close();

    [[nodiscard]] const QString& name() const { return m_name; }

signals:
    // One for every container handed over, in the order they arrived.
    void openRequested(const QString& path);
    void raiseRequested();

private:
    enum class Claim { listening, taken, failed };
    // Probe, removal of a stale socket and listen, under the lock file that every start takes.
    [[nodiscard]] Claim claim(const QDeadlineTimer& deadline);
    [[nodiscard]] QString lockFilePath() const;
    struct HandOver {
        QPointer<QLocalSocket> socket;
        std::optional<QString> path; // none: a raise
    };
    void accept();
    void receive(QLocalSocket* socket);
    [[nodiscard]] bool isWaiting(const QLocalSocket* socket) const;
    void pass(const HandOver& handOver);

    QString m_name;
    QLocalServer* m_server = nullptr;
    bool m_taking = false;
    std::deque<HandOver> m_waiting;
};

} // namespace dormelo
