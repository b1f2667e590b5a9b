#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A promise of the code under test that the input broke: said on stderr, then abort(), so that
// libFuzzer and the corpus replay both stop on it with the input that did it.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, #condition);                       \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

// The fuzzer's bytes without a copy, so that a read past their end is a read past the allocation.
inline QByteArray rawBytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Takes an input apart for targets that need several values: leading fields, then the rest.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_size == 0; }
    std::uint8_t byte()
    {
        if (m_size == 0)
            return 0;
        --m_size;
        return *m_data++;
    }
    double number()
    {
        double value = 0;
        std::uint8_t bytes[sizeof value] = {};
        for (std::uint8_t& b : bytes)
            b = byte();
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    // Up to `limit` bytes, as a view into the input.
    QByteArrayView take(std::size_t limit)
    {
        const std::size_t n = limit < m_size ? limit : m_size;
        const QByteArrayView taken(reinterpret_cast<const char*>(m_data), qsizetype(n));
        m_data += n;
        m_size -= n;
        return taken;
    }
    // Bytes up to the next `separator` (dropped) or the end.
    QByteArrayView field(char separator)
    {
        std::size_t n = 0;
        while (n < m_size && m_data[n] != std::uint8_t(separator))
            ++n;
        const QByteArrayView taken = take(n);
        if (m_size > 0)
            byte();
        return taken;
    }
    QByteArrayView rest() { return take(m_size); }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};
