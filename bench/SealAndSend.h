#pragma once

#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// The floor of one send: one AES-128-GCM seal of a DTLS 1.2 record that carries a frame of the given
// size, the way the record layer builds it (13 bytes of header as associated data, an explicit 8-byte
// nonce, the ciphertext and a 16-byte tag), and one send() of that datagram on a connected loopback
// UDP socket. Nobody reads the receiving socket; loopback drops what overflows it, at no cost to the
// sender.
class SealAndSend {
public:
    explicit SealAndSend(std::size_t plaintextSize)
        : m_plaintext(plaintextSize, 0x5a), m_record(headerSize + nonceSize + plaintextSize + tagSize)
    {
        m_receiver = socket(AF_INET, SOCK_DGRAM, 0);
        m_sender = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        m_ready = m_receiver >= 0 && m_sender >= 0 &&
                  bind(m_receiver, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  getsockname(m_receiver, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
                  connect(m_sender, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        const std::array<unsigned char, 16> key{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        m_ready = m_ready && m_context &&
                  EVP_EncryptInit_ex(m_context.get(), EVP_aes_128_gcm(), nullptr, key.data(), nullptr) == 1;
        // Content type application data, DTLS 1.2, epoch 1; the sequence and length follow.
        const unsigned char header[] = {23, 0xfe, 0xfd, 0, 1};
        std::memcpy(m_record.data(), header, sizeof header);
    }
    ~SealAndSend()
    {
        if (m_receiver >= 0)
            close(m_receiver);
        if (m_sender >= 0)
            close(m_sender);
    }
    SealAndSend(const SealAndSend&) = delete;
    SealAndSend& operator=(const SealAndSend&) = delete;

    bool ready() const { return m_ready; }

    // Seals and sends the plaintext given at construction.
    void operator()() { sealAndSend(m_plaintext.data()); }
    // Seals and sends these bytes, of the size given at construction, in its place.
    void operator()(const QByteArray& plaintext)
    {
        sealAndSend(reinterpret_cast<const unsigned char*>(plaintext.constData()));
    }

private:
    void sealAndSend(const unsigned char* plaintext)
    {
        ++m_sequence;
        unsigned char* record = m_record.data();
        for (int i = 0; i < 6; ++i)
            record[5 + i] = static_cast<unsigned char>(m_sequence >> (8 * (5 - i)));
        const auto length = static_cast<std::uint16_t>(m_record.size() - headerSize);
        record[11] = static_cast<unsigned char>(length >> 8);
        record[12] = static_cast<unsigned char>(length);

        // The nonce is the implicit salt and the explicit part, which is the record's sequence.
        std::array<unsigned char, 12> nonce{9, 9, 9, 9};
        for (int i = 0; i < nonceSize; ++i)
            nonce[4 + i] = record[headerSize + i] = static_cast<unsigned char>(m_sequence >> (8 * (7 - i)));

        // The associated data holds the plaintext's length in place of the record's.
        std::array<unsigned char, headerSize> associated;
        std::memcpy(associated.data(), record, headerSize);
        associated[11] = static_cast<unsigned char>(m_plaintext.size() >> 8);
        associated[12] = static_cast<unsigned char>(m_plaintext.size());

        EVP_CIPHER_CTX* context = m_context.get();
        unsigned char* out = record + headerSize + nonceSize;
        int written = 0;
        EVP_EncryptInit_ex(context, nullptr, nullptr, nullptr, nonce.data());
        EVP_EncryptUpdate(context, nullptr, &written, associated.data(), headerSize);
        EVP_EncryptUpdate(context, out, &written, plaintext, static_cast<int>(m_plaintext.size()));
        int final = 0;
        EVP_EncryptFinal_ex(context, out + written, &final);
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, tagSize, out + written + final);
        benchmark::DoNotOptimize(send(m_sender, record, m_record.size(), MSG_DONTWAIT));
    }

    static constexpr int headerSize = 13;
    static constexpr int nonceSize = 8;
    static constexpr int tagSize = 16;

    struct ContextDeleter {
        void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
    };

    std::vector<unsigned char> m_plaintext;
    std::vector<unsigned char> m_record;
    std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter> m_context{EVP_CIPHER_CTX_new()};
    int m_receiver = -1;
    int m_sender = -1;
    std::uint64_t m_sequence = 0;
    bool m_ready = false;
};
