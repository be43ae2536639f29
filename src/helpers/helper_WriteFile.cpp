// SPDX-License-Identifier: GPL-3.0-or-later
#include "helper_WriteFile.h"

#include <QDir>
#include <QSaveFile>

namespace WriteFile {

namespace {

QString failure(const QString &path, const QString &reason)
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
}

QString write(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | mode))
        return failure(path, file.errorString());
    if (!writeFully(file, bytes)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failure(path, reason);
    }
    if (!file.commit())
        return failure(path, file.errorString());
    return QString();
}

} // namespace

bool writeFully(QFileDevice &file, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        // After a short write the next one fails and sets the reason.
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return file.flush();
}

Outcome writeBytes(const QString &path, const QByteArray &bytes)
{
    return write(path, bytes, {});
}

Outcome writeText(const QString &path, const QString &text)
{
    // Text mode turns "\n" into CR LF on Windows and leaves it alone elsewhere.
    return write(path, text.toUtf8(), QIODevice::Text);
}

} // namespace WriteFile
