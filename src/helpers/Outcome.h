// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <utility>

// What an operation gives back beside its value: why it failed (empty when
// it did not), whether the user stopped it, and the warnings met on the way,
// which the caller shows (the window) or prints (the batch). A text is the
// outcome that text describes: empty is success.
struct Outcome
{
    Outcome(const QString &error = QString()) // NOLINT: a reason is an outcome
        : error(error)
    { }

    static Outcome stopped()
    {
        Outcome outcome;
        outcome.cancelled = true;
        return outcome;
    }

    bool succeeded() const { return error.isEmpty() && !cancelled; }
    // So that steps chain as `a() && b()` and a failure reads `if (!done)`.
    explicit operator bool() const { return succeeded(); }

    QString error;
    bool cancelled = false;
    QStringList warnings;
};

// A value together with the outcome of making it. Made from an Outcome, it
// holds no value (a failure passes on as `return failed;`); made from a value,
// it succeeded. What the value holds after a failure is the operation's to say.
template <typename T> struct Result : Outcome
{
    Result(const Outcome &outcome = Outcome()) // NOLINT: a failure is a result
        : Outcome(outcome)
    { }
    Result(T value, const Outcome &outcome = Outcome()) // NOLINT: so is a value
        : Outcome(outcome)
        , value(std::move(value))
    { }

    T value {};
};
