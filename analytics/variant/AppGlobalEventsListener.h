/*
 * Passes a JSON property object from the code that reports a foreground or background change to
 * the subscribed handlers. The Call functions raise the same event objects that the On functions
 * hand out for subscribing.
 */
#pragma once
// Foreground/background hub of a self-sending variant (no caller here).
#include "platform/base/Json.h"
#include "platform/base/Event.h"

namespace Quorvel::Analytics {

class AppGlobalEventsListener {
public:
    // The static local is one object for the whole program, made on first use.
    static platform::Event<const platform::OrderedJson&>& OnEnterForeground() {
        static platform::Event<const platform::OrderedJson&> event;
        return event;
    }
    static platform::Event<const platform::OrderedJson&>& OnEnterBackground() {
        static platform::Event<const platform::OrderedJson&> event;
        return event;
    }
    static void CallEnterForeground(const platform::OrderedJson& prop) {
        // Without handlers the call does nothing, and the properties are not kept for later
        // subscribers.
        if (OnEnterForeground().HasHandlers())
            OnEnterForeground().Raise(prop);
    }
    static void CallEnterBackground(const platform::OrderedJson& prop) {
        if (OnEnterBackground().HasHandlers())
            OnEnterBackground().Raise(prop);
    }
};

}  // namespace Quorvel::Analytics
