/*
 * Maps each message name to one Qt event type, registering a new type on its first request; the
 * lock lets threads ask at once.
 */
#include "platform/Events.h"

#include <map>
#include <mutex>
#include <string>

QEvent::Type RegisteredEventType(std::string_view name)
{
    static std::mutex mutex;
    static std::map<std::string, QEvent::Type, std::less<>> types;
    std::lock_guard lock(mutex);
    auto found = types.find(name);
    if (found == types.end())
        found = types.emplace(std::string(name), QEvent::Type(QEvent::registerEventType())).first;
    return found->second;
}
