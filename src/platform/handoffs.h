#pragma once

#include <QString>

#include <functional>

// What the running player needs of the single-instance channel. The channel is made by the
// launcher before the player's module is loaded; the two meet only through this interface, so that
// the channel's code, its statics and its metaobject exist once in the process.
class HandOffs {
public:
    using RaiseHandler = std::function<void()>;
    using PathHandler = std::function<void(const QString& path)>;

    // Starts taking hand-offs, once the application object exists. For each one, raise runs
    // first, then path with the absolute path when the later start named a file; the later start
    // is answered just before they run, so it ends without waiting for them. Called once, on the
    // GUI thread.
    virtual void receiveHandOffs(RaiseHandler raise, PathHandler path) = 0;

protected:
    // Never destroyed through this interface: the launcher owns the channel.
    ~HandOffs() = default;
};
