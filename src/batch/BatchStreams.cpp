// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchStreams.h"

#include <cstdio>
#include <unistd.h>

namespace {

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    // Flushed each time, so that a text without a line end, such as a redrawn bar, shows at once.
    std::fflush(stream);
}

} // namespace

void BatchStreams::out(const QString &text) const
{
    if (m_out)
        *m_out += text;
    else
        print(stdout, text);
}

void BatchStreams::err(const QString &text) const
{
    if (m_err)
        *m_err += text;
    else
        print(stderr, text);
}

void BatchStreams::error(const QString &text) const
{
    err(QStringLiteral("lexoria-batch: ") + text + QLatin1Char('\n'));
}

bool BatchStreams::errIsTerminal() const
{
    // With a text of the caller's own, the answer is false even if the process's standard error is
    // a terminal.
    return !m_err && isatty(STDERR_FILENO);
}
