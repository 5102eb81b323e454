#pragma once

namespace foundation {

// An open file descriptor, closed with the object. Move-only; -1 is "none".
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : m_descriptor(descriptor) { }
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : m_descriptor(other.release()) { }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    [[nodiscard]] int get() const { return m_descriptor; }
    [[nodiscard]] bool isOpen() const { return m_descriptor >= 0; }
    explicit operator bool() const { return isOpen(); }
    // Hands the descriptor to the caller, who closes it.
    [[nodiscard]] int release()
    {
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        return descriptor;
    }
    // Closes the descriptor held (keeping errno as it was) and holds the new one.
    void reset(int descriptor = -1);

private:
    int m_descriptor = -1;
};

} // namespace foundation
