// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QVector>

// Splits a text into tokens with the user's token definition.
//
// The definition is used as written: its own groups do not shift the token
// (the whole match is the token), and empty matches are skipped, so that
// separators and tokens always alternate and joining them gives the text back.
class Tokenizer
{
public:
    struct Span
    {
        int start;
        int length;
    };

    explicit Tokenizer(const QString &definition);

    bool isValid() const { return m_error.isEmpty(); }
    // A sentence quoting the definition and the engine's complaint.
    QString errorText() const { return m_error; }

    // Why the definition cannot serve as one: empty, not a valid regular
    // expression, or matching the empty text anywhere in a short probe of
    // words, accents, digits, punctuation and blanks (which finds no word at
    // all, or none where it matters). An empty text when it can. The settings
    // window and the batch program both refuse a definition with this one test.
    static QString definitionProblem(const QString &definition);

    // The token spans of the text, in order, never empty, never overlapping.
    QVector<Span> tokens(const QString &text) const;

    // The same spans one at a time, found as they are asked for.
    class Matches
    {
    public:
        bool next(Span &span);
        // After next() gave false: the engine gave up on the text (its match
        // limit), so the spans found before are not all of them.
        bool gaveUp() const { return !m_letters && !m_it.isValid(); }

    private:
        friend class Tokenizer;
        explicit Matches(QRegularExpressionMatchIterator it)
            : m_it(std::move(it))
        { }
        // Runs of letters in the text, for the default definition.
        Matches(const QChar *text, int size)
            : m_letters(true)
            , m_text(reinterpret_cast<const ushort *>(text))
            , m_size(size)
        { }
        bool nextLetters(Span &span);
        // Whether the character at m_position is a letter; `units` is its
        // length in UTF-16.
        bool letterAt(int &units) const;

        QRegularExpressionMatchIterator m_it;
        const bool m_letters = false;
        const ushort *m_text = nullptr;
        const int m_size = 0;
        int m_position = 0;
    };
    // The text must outlive the matches.
    Matches matches(const QString &text) const;

private:
    QRegularExpression m_regex;
    QString m_error;
    // The definition is the default one, maximal runs of letters, whose
    // tokens are found without the engine (see Tokenizer.cpp).
    bool m_letters = false;
};
