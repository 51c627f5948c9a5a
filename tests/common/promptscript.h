#pragma once

#include "ui/prompt.h"

#include <QList>
#include <QQueue>

// Answers the program's dialogs in tests. Every request is recorded; answers
// are taken from a queue, and when the queue is empty the default answer is
// given (Ok/No for boxes, cancel for file and colour dialogs).
class PromptScript
{
public:
    PromptScript()
    {
        Prompt::setResponder([this](const Prompt::Request &r) {
            requests.append(r);
            if (!answers.isEmpty())
                return answers.dequeue();
            Prompt::Answer a;
            a.button = r.kind == Prompt::Kind::Question ? QMessageBox::No : QMessageBox::Ok;
            return a;
        });
    }
    ~PromptScript() { Prompt::setResponder({}); }
    PromptScript(const PromptScript &) = delete;
    PromptScript &operator=(const PromptScript &) = delete;

    void answerButton(QMessageBox::StandardButton b)
    {
        Prompt::Answer a;
        a.button = b;
        answers.enqueue(a);
    }
    void answerPath(const QString &path)
    {
        Prompt::Answer a;
        a.path = path;
        answers.enqueue(a);
    }
    void answerColor(const QColor &c)
    {
        Prompt::Answer a;
        a.color = c;
        answers.enqueue(a);
    }

    QList<Prompt::Request> requests;
    QQueue<Prompt::Answer> answers;
};
