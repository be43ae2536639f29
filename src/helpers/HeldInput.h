// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <memory>
#include <vector>

class QEvent;
class QTextEdit;

// Keys typed into the editor while its text is about to be replaced by
// another (a file opened, before its start is on view): held, and sent to
// the editor again once the new text is there, so that they go into it
// instead of being lost with the old one. A drop is refused meanwhile, since
// what is dragged cannot wait.
class HeldInput : public QObject
{
    Q_OBJECT
public:
    explicit HeldInput(QTextEdit *edit);
    ~HeldInput() override;

    void hold();
    // Sends what was held to the editor, in the order typed, and holds no
    // more.
    void release();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTextEdit *m_edit;
    QObject *m_viewport;
    bool m_holding = false;
    std::vector<std::unique_ptr<QEvent>> m_held;
};
