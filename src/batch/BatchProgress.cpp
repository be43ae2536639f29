// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchProgress.h"

namespace {

// Adding 0.5 before the cut to whole seconds rounds to the nearest one. Minutes are not carried
// into hours: 3725.4 gives "62:05".
QString clockText(double seconds)
{
    const qint64 s = qint64(seconds + 0.5);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// Only a reference to the streams is kept, so they must outlive this object.
BatchProgress::BatchProgress(Mode mode, const BatchStreams &streams)
    : m_mode(mode)
    , m_streams(streams)
{
    m_clock.start();
    // Unlike m_clock, this one is not restarted by startTexts(), so step times count from
    // construction.
    m_sinceStart.start();
}

BatchProgress::Mode BatchProgress::modeFor(bool quiet, const BatchStreams &streams)
{
    if (quiet)
        return Mode::Quiet;
    return streams.errIsTerminal() ? Mode::Bar : Mode::Lines;
}

void BatchProgress::step(const QString &text)
{
    // In a log, the time of each step shows where a long run spends it.
    if (m_mode == Mode::Lines)
        print(QStringLiteral("[%1 s] %2\n")
                  .arg(m_sinceStart.nsecsElapsed() / 1e9, 6, 'f', 1)
                  .arg(text));
    else if (m_mode == Mode::Bar)
        print(text + QLatin1Char('\n'));
}

void BatchProgress::startTexts(int total)
{
    m_total = total;
    m_clock.restart();
    // -1 means textDone() has not drawn yet, which lets its first call draw without waiting out
    // the interval.
    m_lastDraw = -1;
    if (m_mode == Mode::Lines)
        step(QStringLiteral("Profiling %1 texts").arg(total));
    else if (m_mode == Mode::Bar)
        drawBar(0, 0);
}

void BatchProgress::textDone(int done, qint64 tokens)
{
    if (m_mode != Mode::Bar)
        return;
    // A few redraws a second are enough to read, and cost nothing.
    const qint64 now = m_clock.elapsed();
    // The last text is drawn however soon it comes; otherwise the bar could stop short of the
    // total.
    if (done < m_total && m_lastDraw >= 0 && now - m_lastDraw < 200)
        return;
    m_lastDraw = now;
    drawBar(done, tokens);
}

void BatchProgress::finishTexts(qint64 tokens)
{
    const double seconds = m_clock.nsecsElapsed() / 1e9;
    if (m_mode == Mode::Bar) {
        drawBar(m_total, tokens);
        // The bar ends without a newline, so later output would run on behind it.
        print(QStringLiteral("\n"));
    } else if (m_mode == Mode::Lines) {
        step(QStringLiteral("Profiled %1 texts, %2 tokens, in %3 s")
                 .arg(m_total)
                 .arg(tokens)
                 .arg(seconds, 0, 'f', 1));
    }
}

void BatchProgress::drawBar(int done, qint64 tokens)
{
    constexpr int width = 30;
    const double seconds = m_clock.nsecsElapsed() / 1e9;
    // The product is 64-bit so that a large count cannot overflow it. 7 of 20 texts gives 210 / 20
    // = 10 marks and 20 dashes; no texts gives a full bar instead of a division by zero.
    const int filled = m_total > 0 ? int(qint64(width) * done / m_total) : width;
    const QString bar
        = QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('-'));
    QString rate = QStringLiteral("-");
    QString left = QStringLiteral("-:--");
    // Until then the placeholders stay, as both divisors could be zero or too small to mean much.
    if (seconds > 0.05 && done > 0) {
        rate = QString::number(qint64(tokens / seconds));
        // The mean time per text so far, times the texts left: 5 of 20 in 10 s gives 2 * 15, shown
        // as "0:30".
        left = clockText(seconds / done * (m_total - done));
    }
    // "\r" and a clear to the end of the line redraw it in place.
    print(QStringLiteral("\r[%1] %2/%3 texts  %4 tokens/s  %5 left\x1b[K")
              .arg(bar)
              .arg(done)
              .arg(m_total)
              .arg(rate, left));
}
