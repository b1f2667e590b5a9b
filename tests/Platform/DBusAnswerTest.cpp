/*
 * Feeds a coroutine D-Bus calls that have already finished, one with a reply and one with an
 * error, and checks that it hears each answer only once the event loop runs.
 */
#include "Platform/DBusAnswer.h"

#include <QCoroTask>
#include <QDBusMessage>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The caller drops the returned task, and the coroutine still runs to its end; `heard` is a
// reference, so it must live until then.
QCoro::Task<> listen(QDBusPendingCall pending, std::optional<QString>& heard)
{
    const QDBusPendingReply<> reply = co_await DBusAnswer<>(pending);
    heard = reply.isError() ? QStringLiteral("error: ") + reply.error().name() : QStringLiteral("answered");
}

// A reader asks in its constructor and its owner connects afterwards: an answer handled inside the call
// would be told to nobody.
TEST(DBusAnswer, AnAnswerAlreadyInIsHandledFromTheEventLoop)
{
    // This call is never sent: it only serves to build the two replies, so the test needs no bus.
    const QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.example.Service"), QStringLiteral("/"),
                                       QStringLiteral("org.example.Service"), QStringLiteral("Ask"));
    const std::pair<QDBusMessage, QString> answers[] = {
        {call.createReply(), QStringLiteral("answered")},
        {call.createErrorReply(QStringLiteral("org.example.Error.Refused"), QStringLiteral("no")),
         QStringLiteral("error: org.example.Error.Refused")},
    };
    for (const auto& [message, expected] : answers) {
        const QDBusPendingCall done = QDBusPendingCall::fromCompletedCall(message);
        ASSERT_TRUE(done.isFinished());
        std::optional<QString> heard;
        listen(done, heard);
        // No event loop has run since listen() was called, so a value here could only have been
        // set inside that call.
        EXPECT_FALSE(heard) << "handled inside the call that asked";
        EXPECT_TRUE(QTest::qWaitFor([&] { return heard.has_value(); }, 5000));
        EXPECT_EQ(heard.value_or(QString()).toStdString(), expected.toStdString());
    }
}

} // namespace
