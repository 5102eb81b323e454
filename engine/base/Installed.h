#pragma once

namespace ostrel {

// The one object of the process that serves an interface of a lower layer, for
// that layer's code that is not handed one. The interface derives from
// Installed<Interface>; the upper layer that implements it installs its object
// when the object is made and removes it when it goes.
//
// Thread: main thread only.
template <class Interface>
class Installed {
public:
    // The installed object, or null.
    [[nodiscard]] static Interface* current() { return s_current; }
    static void setCurrent(Interface* object) { s_current = object; }
    // Removes `object` when it is the one installed.
    static void removeIfCurrent(const Interface* object)
    {
        if (s_current == object)
            s_current = nullptr;
    }

protected:
    Installed() = default;
    ~Installed() = default;

private:
    static inline Interface* s_current = nullptr;
};

} // namespace ostrel
