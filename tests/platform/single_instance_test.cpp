// The hand-over between two starts over a real local socket. The second start runs on a thread of
// its own, as it would in its own process: its calls block while the first one's event loop answers.
#include "platform/single_instance.h"
#include "support/wait.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace dormelo {
namespace {

using test::waitUntil;

// Runs work on another thread while this thread's event loop keeps serving the first instance.
template <typename Work>
auto elsewhere(Work work) {
    // The launch policy forces a thread of its own. A deferred call would run inside get() on this
    // thread and block the event loop that has to answer it.
    auto running = std::async(std::launch::async, std::move(work));
    // Asks without waiting whether the work is done, while waitUntil keeps this thread's events
    // going. On a timeout the failure is recorded, and get() then still waits for the work to end.
    EXPECT_TRUE(waitUntil(
        [&] { return running.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 15000));
    return running.get();
}

bool handOver(const QString& name, const std::optional<QString>& path) {
    // The second instance is created inside the work, so its sockets belong to the thread that
    // uses them. Name and path are captured by value.
    return elsewhere([name, path] { return SingleInstance(name).handOver(path); });
}

// Writes raw bytes the way a foreign or broken client would; returns what came back before the
// instance closed the connection.
QByteArray sendRaw(const QString& name, const QByteArray& bytes) {
    // Uses a bare QLocalSocket instead of SingleInstance, so that messages can be sent which the
    // class itself would never produce.
    return elsewhere([name, bytes]() -> QByteArray {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (!socket.waitForConnected(2000)) {
            // A text of its own, because an empty answer means "connected but not confirmed", and
            // a failed connection must not pass for that.
            return QByteArrayLiteral("<not connected>");
        }
        socket.write(bytes);
        socket.waitForBytesWritten(2000);
        QByteArray answer;
        // Ends when the other side closes the connection or stays silent for two seconds. The last
        // readAll picks up bytes that arrived together with the closing.
        while (socket.waitForReadyRead(2000)) {
            answer += socket.readAll();
        }
        return answer + socket.readAll();
    });
}

// Puts the length in front of the payload as four bytes, big-endian: "raise" becomes 00 00 00 05
// and the five letters. A value for announced replaces the true length, so framed("raise", 6)
// promises one byte more than it sends. The default of -1 stands for the true length.
QByteArray framed(const QByteArray& payload, qsizetype announced = -1) {
    QByteArray message(4, '\0');
    qToBigEndian(static_cast<quint32>(announced < 0 ? payload.size() : announced), message.data());
    return message + payload;
}

// A first start that listens, with what later starts asked of it.
struct Running {
    explicit Running(const QString& name)
        : instance(name) {
        // Lets the instance take paths from the start. Without it a hand-over would wait for its
        // answer, as a later test shows. Listening is left to the test, which may want to do
        // something before it.
        instance.takeHandOvers();
    }
    // Declared before the two spies, which connect to it while they are built and are destroyed
    // before it.
    SingleInstance instance;
    QSignalSpy opened{&instance, &SingleInstance::openRequested};
    QSignalSpy raised{&instance, &SingleInstance::raiseRequested};
};

class SingleInstanceTest : public ::testing::Test {
protected:
    // Unique per test: a socket in a folder of its own.
    QTemporaryDir m_dir;
    // An absolute path, which QLocalServer uses as it is. The lock file lies beside the socket,
    // and both disappear with the folder.
    QString m_name = m_dir.filePath(QStringLiteral("instance"));
};

TEST_F(SingleInstanceTest, ASecondStartHandsItsPathOrAskForTheWindow) {
    Running first(m_name);
    ASSERT_TRUE(first.instance.listen());

    // A relative path arrives absolute and tidied: "Praxis/.." cancels out and the current folder
    // is put in front. The second start is a thread here and shares the process's current folder,
    // so the expected path can be computed on this side.
    const struct {
        const char* name;
        std::optional<QString> path;
        std::optional<QString> delivered; // absent: a raise
    } cases[] = {
        {"absolute path", QStringLiteral("/daten/Bericht.nocta"), QStringLiteral("/daten/Bericht.nocta")},
        {"relative path, from the second start's folder", QStringLiteral("Praxis/../Müller Tagebuch.nocta"),
         QDir::current().filePath(QStringLiteral("Müller Tagebuch.nocta"))},
        {"no path", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One listener serves all cases, so the signals of the previous case have to be cleared
        // before counting.
        first.opened.clear();
        first.raised.clear();
        EXPECT_TRUE(handOver(m_name, c.path));
        // Waits for either signal, so that a wrong one is reported below by the counts and not as
        // a timeout.
        ASSERT_TRUE(waitUntil([&] { return first.opened.size() + first.raised.size() > 0; }));
        if (c.delivered) {
            // A fatal check, because front() on an empty spy would be undefined.
            ASSERT_EQ(first.opened.size(), 1);
            EXPECT_EQ(first.opened.front().front().toString(), *c.delivered);
            EXPECT_EQ(first.raised.size(), 0);
        } else {
            EXPECT_EQ(first.raised.size(), 1);
            EXPECT_EQ(first.opened.size(), 0);
        }
    }
}

TEST_F(SingleInstanceTest, WithoutARunningInstanceNothingIsHandedOverAndTheNameIsNotTakenTwice) {
    EXPECT_FALSE(SingleInstance(m_name).handOver(QStringLiteral("/daten/Bericht.nocta"), 1000));
    // An empty name means that no place for the socket could be found. Nothing can be handed over
    // or listened on then, and start reports that the tool runs alone.
    EXPECT_FALSE(SingleInstance(QString()).handOver(std::nullopt));
    EXPECT_FALSE(SingleInstance(QString()).listen());
    EXPECT_EQ(SingleInstance(QString()).start(std::nullopt), SingleInstance::Start::alone);

    Running first(m_name);
    ASSERT_TRUE(first.instance.listen());
    // One that started at the same moment finds the name taken and leaves the first one alone.
    EXPECT_FALSE(elsewhere([name = m_name] { return SingleInstance(name).listen(); }));
    // The failed attempt to listen must not have removed the first one's socket, so a hand-over
    // still has to get through.
    EXPECT_TRUE(handOver(m_name, std::nullopt));
    EXPECT_TRUE(waitUntil([&] { return first.raised.size() == 1; }));
}

// A file manager opening a selection of containers starts one process per file, all at once. Each
// process here is a start of the tool without its window.
TEST_F(SingleInstanceTest, StartsAtTheSameMomentMakeOneListenerThatReceivesEveryPath) {
    constexpr int starts = 8;
    // Far enough ahead that every process is up and waiting when the moment comes.
    const QString moment = QString::number(QDateTime::currentMSecsSinceEpoch() + 2000);
    QStringList paths;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < starts; ++i) {
        paths << m_dir.filePath(QStringLiteral("Tagebuch Nr. %1.nocta").arg(i));
        // QProcess can be neither copied nor moved, so the vector holds pointers.
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(QStringLiteral(DORMELO_SINGLE_INSTANCE_START_PATH),
                                {m_name, moment, paths.back()});
    }
    std::vector<QByteArray> outputs(starts);
    // Each read empties the process's buffer, so the pieces are added up per process.
    const auto read = [&] {
        for (int i = 0; i < starts; ++i) {
            outputs[i] += processes[i]->readAllStandardOutput();
        }
    };
    const auto ended = [&] {
        return std::count_if(processes.begin(), processes.end(),
                             [](const auto& process) { return process->state() == QProcess::NotRunning; });
    };
    // Every "open" line of every process, sorted and one per line.
    const auto opened = [&] {
        QStringList all;
        for (const QByteArray& output : outputs) {
            for (const QByteArray& line : output.split('\n')) {
                if (line.startsWith("open ")) {
                    // Cuts off "open " with its five characters and keeps the path.
                    all << QString::fromUtf8(line.mid(5));
                }
            }
        }
        // The order in which the paths arrive is open, so both sides are sorted before they are
        // compared. Joined into one text, a difference is easy to read in the test's output.
        all.sort();
        return all.join(QLatin1Char('\n')).toStdString();
    };
    paths.sort();
    const std::string expected = paths.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(waitUntil(
        [&] {
            read();
            // Waits until seven of the eight have ended and all eight paths were printed: seven
            // that were handed over and the listener's own.
            return ended() == starts - 1 && opened() == expected;
        },
        60000));
    // Reads once more to include output that came after the last check, such as a path delivered
    // twice.
    read();
    EXPECT_EQ(opened(), expected) << "every container reaches the one that listens, once";
    EXPECT_EQ(ended(), starts - 1) << "exactly one start stays";
    int listening = 0;
    for (int i = 0; i < starts; ++i) {
        SCOPED_TRACE(i);
        if (processes[i]->state() == QProcess::NotRunning) {
            EXPECT_EQ(processes[i]->exitCode(), 0) << processes[i]->readAllStandardError().toStdString();
            // The whole output is compared, so a start that handed over must not have opened
            // anything itself.
            EXPECT_EQ(outputs[i].toStdString(), "handed over\n");
        } else {
            ++listening;
            EXPECT_TRUE(outputs[i].startsWith("listening\n")) << outputs[i].toStdString();
        }
    }
    EXPECT_EQ(listening, 1);
    for (const auto& process : processes) {
        // The listener would otherwise run on for up to a minute. Waiting afterwards keeps a
        // QProcess from being destroyed while its program is still running.
        process->kill();
        process->waitForFinished();
    }
}

// A start that found nobody, and then the name taken once it had the lock, hands over instead of
// listening.
TEST_F(SingleInstanceTest, AStartThatLosesTheRaceToListenHandsOverToTheWinner) {
    // The same lock file that start uses. Holding it here stops the late start between finding
    // nobody and beginning to listen.
    QLockFile winnersLock(m_name + QStringLiteral(".lock"));
    ASSERT_TRUE(winnersLock.tryLock(0));
    auto late = std::async(std::launch::async, [name = m_name] {
        return SingleInstance(name).start(QStringLiteral("/daten/Zweiter.nocta"));
    });
    QThread::msleep(300); // it found nobody listening and waits for the lock
    // Plays the start that won: it takes the name while the late one is still waiting for the
    // lock. A plain server shows the bytes as they travel.
    QLocalServer winner;
    ASSERT_TRUE(winner.listen(m_name));
    QByteArray received;
    QObject::connect(&winner, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* socket = winner.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::readyRead, [&received, socket] {
                // A message may arrive in several pieces, so they are collected until the end of
                // the path is there. Only then does "ok" confirm the hand-over.
                received += socket->readAll();
                if (received.endsWith(".nocta")) {
                    socket->write("ok");
                }
            });
        }
    });
    // The late start now gets the lock, finds the name taken and has to turn back to handing over.
    winnersLock.unlock();
    // The winner lives on this thread, so its connection and its answer are handled while
    // waitUntil runs the event loop. A blocking wait would leave the late start without an answer.
    ASSERT_TRUE(waitUntil([&] { return late.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                          25000));
    EXPECT_EQ(late.get(), SingleInstance::Start::handedOver);
    // Skips the four bytes of the length. What remains is the command, a line break and the path.
    EXPECT_EQ(received.mid(4).toStdString(), "open\n/daten/Zweiter.nocta");
}

// A crashed run leaves its socket file behind; nobody answers on it.
TEST_F(SingleInstanceTest, TheSocketOfACrashedRunIsReplaced) {
    // Made with system calls because QLocalServer removes its file when it closes. Closing a raw
    // descriptor leaves the file behind, as a crash does.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(m_name);
    // Strictly less, so that at least one byte of the zeroed address remains as the end of the
    // path.
    ASSERT_LT(path.size(), qsizetype(sizeof(address.sun_path)));
    std::copy(path.begin(), path.end(), address.sun_path);
    // bind creates the file, but listen is never called, so a connection to it is refused.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(m_name));

    Running restarted(m_name);
    // The file exists and yet nobody is there, so the hand-over must fail instead of being taken
    // as delivered.
    EXPECT_FALSE(restarted.instance.handOver(QStringLiteral("/daten/Bericht.nocta"), 1000));
    ASSERT_TRUE(restarted.instance.listen());
    EXPECT_TRUE(handOver(m_name, QStringLiteral("/daten/Bericht.nocta")));
    ASSERT_TRUE(waitUntil([&] { return restarted.opened.size() == 1; }));
    EXPECT_EQ(restarted.opened.front().front().toString(), "/daten/Bericht.nocta");
}

TEST_F(SingleInstanceTest, MalformedMessagesAreIgnoredAndTheInstanceKeepsListening) {
    Running first(m_name);
    ASSERT_TRUE(first.instance.listen());

    // The path with the NUL is given its size of 21 by hand, 5 for the command and its line break,
    // 7 for "/daten/" and 9 for the rest, because the literal would otherwise end at the NUL. The
    // two excessive lengths come without any payload, so the announced number alone is at issue.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty message", framed({})},
        {"length beyond the limit", framed({}, SingleInstance::maxMessageBytes + 1)},
        {"length of four gigabytes", framed({}, 0xffffffffLL)},
        {"unknown command", framed("hello")},
        {"raise in other letters", framed("RAISE")},
        {"open without a path", framed("open\n")},
        {"relative path", framed("open\nBericht.nocta")},
        {"not UTF-8", framed("open\n/daten/\xff\xfe.nocta")},
        {"NUL in the path", framed(QByteArray("open\n/daten/a\0b.nocta", 21))},
        {"bytes after the message", framed("raise") + "x"},
        {"shorter than announced", framed("raise", 6)},
        {"no length at all", QByteArrayLiteral("ra")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sendRaw(m_name, c.bytes), QByteArray()) << "no confirmation";
        // Delivers signals that are still queued, so that the two counts below would notice a late
        // one.
        QCoreApplication::processEvents();
        EXPECT_EQ(first.opened.size(), 0);
        EXPECT_EQ(first.raised.size(), 0);
    }
    // After all the broken messages a proper one must still get through.
    EXPECT_TRUE(handOver(m_name, std::nullopt));
    EXPECT_TRUE(waitUntil([&] { return first.raised.size() == 1; }));
}

// A path handed over is answered only once the first start's window took it: while that window is
// still being built the second start waits for it, and when the first start fails instead, the
// second one opens its window itself. Both starts are processes of their own.
TEST_F(SingleInstanceTest, AHandOverIsAnsweredOnlyOnceTheWindowTookIt) {
    const QString own = m_dir.filePath(QStringLiteral("Erster.nocta"));
    const QString handed = m_dir.filePath(QStringLiteral("Zweiter.nocta"));
    // Starts the helper program with the current time as its moment, so it does not wait. A
    // variable of nullptr leaves the environment as it is, which means that hand-overs are taken
    // as soon as the event loop runs.
    const auto launch = [&](QProcess& process, const QString& path, const char* variable, const char* value) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (variable != nullptr) {
            environment.insert(QString::fromLatin1(variable), QString::fromLatin1(value));
        }
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(DORMELO_SINGLE_INSTANCE_START_PATH),
                      {m_name, QString::number(QDateTime::currentMSecsSinceEpoch()), path});
    };
    // In the first case the handed path shows up in the first start's output and the second one
    // reports "handed over". In the second case the first start never prints that path, and the
    // second start becomes the listener and opens the path itself.
    const struct {
        const char* name;
        const char* variable;
        // What each start has printed once the second one settled.
        std::string first;
        std::string second;
    } cases[] = {
        {"the window is still being built", "DORMELO_TAKE_AFTER_MS",
         "listening\nopen " + own.toStdString() + "\ntaking\nopen " + handed.toStdString() + "\n",
         "handed over\n"},
        {"the first start fails", "DORMELO_FAIL_AFTER_MS",
         "listening\nopen " + own.toStdString() + "\nfailed\n",
         "listening\nopen " + handed.toStdString() + "\ntaking\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess first;
        // The 1500 ms leave time for the second start to connect while the first one is listening
        // but not yet taking anything.
        launch(first, own, c.variable, "1500");
        QByteArray firstOutput;
        ASSERT_TRUE(waitUntil([&] {
            firstOutput += first.readAllStandardOutput();
            return firstOutput.contains("listening");
        }));
        QProcess second;
        launch(second, handed, nullptr, nullptr);
        QByteArray secondOutput;
        ASSERT_TRUE(waitUntil(
            [&] {
                secondOutput += second.readAllStandardOutput();
                // These are the two ways in which the second start can settle: it handed its path
                // over, or it listens itself and has begun to take paths.
                return secondOutput == "handed over\n" || secondOutput.endsWith("taking\n");
            },
            15000))
            << secondOutput.toStdString();
        // Read only now: what the first one printed before the second one settled.
        firstOutput += first.readAllStandardOutput();
        // In the first case the handed path must already be here, so the confirmation cannot have
        // been sent before the path was delivered.
        EXPECT_EQ(firstOutput.toStdString(), c.first);
        EXPECT_EQ(secondOutput.toStdString(), c.second);
        if (c.second == "handed over\n") {
            EXPECT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }));
            EXPECT_EQ(second.exitCode(), 0);
        } else {
            // The first start ends three seconds after its failure. Being still alive shows that
            // closing the socket was enough to free the second one.
            EXPECT_EQ(first.state(), QProcess::Running) << "it went on while the first one still reported";
        }
        for (QProcess* process : {&first, &second}) {
            // Both cases use the same name, so the processes of one have to be gone before the
            // next begins. A socket file left by a killed listener is replaced by the next start.
            process->kill();
            process->waitForFinished();
        }
    }
}

// A restore of environment variables when the test ends.
class Environment {
public:
    // Remembers the old value before overwriting it, and keeps a variable that was not set apart
    // from one that was empty. Only the pointer to the name is stored, so the name has to outlive
    // this object; the tests pass literals.
    void set(const char* name, const QByteArray& value) {
        m_saved.emplace_back(name,
                             qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, value);
    }
    ~Environment() {
        // Goes backwards so that a variable set twice ends on its first value. With XDG_SESSION_ID
        // set to 3 and then to 4, the 3 is put back first and the original after it.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second) {
                qputenv(it->first, *it->second);
            } else {
                qunsetenv(it->first);
            }
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

bool onlyForTheUser(const QString& folder) {
    struct stat info {};
    // lstat does not follow links, so a link to a folder does not count as one. The mask 077
    // covers all rights of group and others: 0700 passes, 0705 leaves 5 and fails.
    return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

TEST(SingleInstanceName, LiesInAFolderOnlyTheUserMayEnterAndDiffersBySession) {
    QTemporaryDir runtime;
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner));
    QTemporaryDir open;
    // Gives others the right to read and enter, mode 0705, which is enough to rule the folder out.
    ASSERT_TRUE(QFile::setPermissions(open.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                       QFileDevice::ExeOther));
    // In the last three cases the name has to lie somewhere else, in a folder that meets the same
    // condition of belonging to the user alone.
    const struct {
        const char* name;
        QByteArray runtimeDir;
        bool inRuntimeDir;
    } cases[] = {
        {"the session's runtime folder", QFile::encodeName(runtime.path()), true},
        {"a runtime folder others may enter", QFile::encodeName(open.path()), false},
        {"a runtime folder that is not there", "/nicht/vorhanden", false},
        {"no runtime folder", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew in each round, so the variables are restored before the next case sets its
        // own.
        Environment environment;
        environment.set("XDG_RUNTIME_DIR", c.runtimeDir);
        environment.set("XDG_SESSION_ID", "3");
        const QString name = SingleInstance::defaultName();
        ASSERT_FALSE(name.isEmpty());
        // The name is a full path; the folder around it is what keeps other users away from the
        // socket.
        const QString folder = QFileInfo(name).absolutePath();
        EXPECT_EQ(folder == runtime.path(), c.inRuntimeDir) << name.toStdString();
        EXPECT_TRUE(onlyForTheUser(folder)) << folder.toStdString();
        // Two starts in the same session can only meet if the name comes out the same each time,
        // so it must not contain anything random.
        EXPECT_EQ(SingleInstance::defaultName(), name) << "the next start finds the same name";
        environment.set("XDG_SESSION_ID", "4");
        EXPECT_NE(SingleInstance::defaultName(), name) << "another session has its own window";
    }
}

} // namespace
} // namespace dormelo
