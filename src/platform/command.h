// Commands as Qt calls them: a menu entry, a button, a key, a close event.
// A command handler lets the platform's errors pass; the wrapper made here
// runs it and shows what it raises in the application's error box, so that
// no exception ever unwinds through Qt's own frames (which are built without
// cleanup for it). Connect every handler through it:
//
//     connect(Save1, &QAction::triggered, this, platform::command(this, &TEditForm::Save1Click, Save1));
#pragma once

#include <QAction>
#include <QMenu>

#include <functional>
#include <type_traits>
#include <utility>

namespace platform {

// Runs `handler`. A platform::Error (or any other std::exception) it raises
// ends it and is shown in the error box; whatever it changed before stays
// changed. True where it ran to its end.
bool runCommand(const std::function<void()> &handler);

// A callable for connect(): runs `handler` through runCommand, ignoring the
// signal's arguments.
template <class Handler, std::enable_if_t<std::is_invocable_v<Handler &>, int> = 0>
auto command(Handler handler)
{
    return [handler = std::move(handler)]() mutable { runCommand(handler); };
}

// A handler that takes the sending control, as the program's handlers do.
template <class T>
auto command(T *receiver, void (T::*handler)(QObject *), QObject *sender)
{
    return [receiver, handler, sender] { runCommand([&] { (receiver->*handler)(sender); }); };
}

// A handler that takes the signal's own argument (the size box's text).
template <class T, class Arg>
auto command(T *receiver, void (T::*handler)(Arg))
{
    return [receiver, handler](Arg arg) { runCommand([&] { (receiver->*handler)(arg); }); };
}

// Appends a menu entry whose command is `handler`, given the entry as sender.
template <class T>
QAction *addCommand(QMenu *menu, const QString &caption, T *receiver, void (T::*handler)(QObject *))
{
    QAction *entry = menu->addAction(caption);
    QObject::connect(entry, &QAction::triggered, receiver, command(receiver, handler, entry));
    return entry;
}

} // namespace platform
