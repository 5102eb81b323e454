#pragma once

#include <AL/al.h>

#include <utility>

namespace ostrel {

// Owner of one OpenAL buffer name: deleted with the owner. The context that
// made it must be current when it is generated, reset or destroyed.
// Thread: the thread that uses the context (the main thread, or a voice's
// stream thread for the voice's own buffers).
class ALBuffer {
public:
    ALBuffer() = default;
    ~ALBuffer() { reset(); }
    ALBuffer(ALBuffer&& other) noexcept : m_id(std::exchange(other.m_id, 0)) { }
    ALBuffer& operator=(ALBuffer&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    ALBuffer(const ALBuffer&) = delete;
    ALBuffer& operator=(const ALBuffer&) = delete;

    // Replaces the buffer by a new one. False (and no buffer) when OpenAL
    // reports an error; the error is consumed.
    bool generate()
    {
        reset();
        alGetError();
        ALuint id = 0;
        alGenBuffers(1, &id);
        if (alGetError() != AL_NO_ERROR)
            return false;
        m_id = id;
        return true;
    }
    void reset()
    {
        if (m_id)
            alDeleteBuffers(1, &m_id);
        m_id = 0;
    }

    [[nodiscard]] ALuint id() const { return m_id; }
    explicit operator bool() const { return m_id != 0; }

private:
    ALuint m_id = 0;
};

} // namespace ostrel
