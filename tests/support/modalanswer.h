#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <functional>

// Answers the next modal dialog of type Dialog from the event loop of its exec(): answer gets the
// dialog as soon as it is the active modal widget, and must close it.
template <typename Dialog> void answerNextModal(std::function<void(Dialog*)> answer)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer = std::move(answer)] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        answer(dialog);
    });
    timer->start();
}
