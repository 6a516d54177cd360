#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

namespace vestra::db {

// An event of a dataset or field that several listeners may hold. Each
// listener names a context object and is dropped when that object is
// destroyed or detached (DataSet::detach), so a window's handlers never run
// while the window is being torn down. A null context means the listener
// lives as long as the event's owner (for handlers that capture nothing that
// dies sooner). Listeners run in the order they were connected; one that
// throws stops the rest and the exception goes on to the caller.
template <typename... Args> class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;

    void connect(const QObject *context, Handler handler)
    {
        if (!handler)
            return;
        prune();
        m_listeners.push_back(std::make_shared<Listener>(Listener{context, context != nullptr, std::move(handler), true}));
    }

    // Drops the listeners of one context (null: those without a context).
    void disconnect(const QObject *context)
    {
        for (const auto &listener : m_listeners)
            if (listener->context.data() == context && listener->contextual == (context != nullptr))
                listener->alive = false;
        prune();
    }

    void clear()
    {
        for (const auto &listener : m_listeners)
            listener->alive = false;
        m_listeners.clear();
    }

    explicit operator bool() const
    {
        for (const auto &listener : m_listeners)
            if (listener->isLive())
                return true;
        return false;
    }

    void operator()(Args... args) const
    {
        // A listener may connect or disconnect others while it runs.
        const auto listeners = m_listeners;
        for (const auto &listener : listeners)
            if (listener->isLive())
                listener->handler(args...);
    }

private:
    struct Listener {
        QPointer<const QObject> context;
        bool contextual;
        Handler handler;
        bool alive;
        bool isLive() const { return alive && (!contextual || !context.isNull()); }
    };

    void prune()
    {
        std::erase_if(m_listeners, [](const auto &listener) { return !listener->isLive(); });
    }

    std::vector<std::shared_ptr<Listener>> m_listeners;
};

} // namespace vestra::db
