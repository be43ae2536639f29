// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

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

    QString error;
    bool cancelled = false;
    QStringList warnings;
};
